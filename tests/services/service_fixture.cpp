/*
 * Sets up and drives the engine for service tests. The constructor points the data folder and the
 * stores at a temporary folder and starts collecting log lines; RunUntil then advances the manual
 * clock and runs frames until a condition holds, and RunFrames builds on it.
 */
#include "services/service_fixture.h"

#include "engine/data_folder.h"
#include "engine/object_tree.h"
#include "engine/preference_store.h"
#include "engine/resources.h"
#include "engine/secret_store.h"

namespace tavimo::test {

ServiceTest::ServiceTest() : loop(engine::ObjectTree::Instance(), clock) {
    engine::DataFolder::Set(folder.path());
    engine::PreferenceStore::Instance().Open(folder / "preferences");
    engine::SecretStore::Instance().Open(folder / "secrets");
    engine::Resources::Instance().SetRoot(BuiltAssets());
    engine::SetStderrThreshold(engine::LogType::Exception);
    // The receiver captures copies of the shared pointers, not the fixture, so it keeps the list
    // and its mutex alive by itself.
    auto lines = lines_;
    auto lock = linesLock_;
    receiver_ = engine::AddLogReceiver([lines, lock](engine::LogType, const std::string& message) {
        std::lock_guard guard(*lock);
        lines->push_back(message);
    });
}

ServiceTest::~ServiceTest() {
    engine::RemoveLogReceiver(receiver_);
}

bool ServiceTest::RunUntil(const std::function<bool()>& done, int max_frames) {
    for (int frame = 0; frame < max_frames; ++frame) {
        if (done()) return true;
        clock.Advance(0.1);
        loop.RunFrame();
        // Engine time is simulated but network traffic takes real time; without this wait, the
        // frames could run out before a reply arrives.
        if (loop.Http().InFlight() > 0) loop.Http().WaitForActivity(0.2);
    }
    // The last frame may have met the condition, so it is tested once more.
    return done();
}

void ServiceTest::RunFrames(int count) {
    // The condition never holds, so exactly count frames run.
    RunUntil([] { return false; }, count);
}

std::vector<std::string> ServiceTest::LogLinesWith(const std::string& text) const {
    std::lock_guard guard(*linesLock_);
    std::vector<std::string> found;
    for (const std::string& line : *lines_) {
        if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
}

std::string ServiceTest::AllLog() const {
    std::lock_guard guard(*linesLock_);
    std::string all;
    for (const std::string& line : *lines_)
        all += line + "\n";
    return all;
}

} // namespace tavimo::test
