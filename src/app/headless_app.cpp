/*
 * Connects the process-wide stores and resources to one run's folders, then steps the frame loop
 * on request. The loop's quit flag is the shared state: RunFrames stops on it, and Quit tests it.
 */
#include "app/headless_app.h"

#include "engine/data_folder.h"
#include "engine/log.h"
#include "app/init.h"
#include "engine/object_tree.h"
#include "engine/preference_store.h"
#include "engine/resources.h"
#include "engine/secret_store.h"

namespace MERAK::LQ {

namespace engine = tavimo::engine;

// The loop reads options_, since the parameter has already been moved from. This depends on
// options_ being declared before loop_.
HeadlessApp::HeadlessApp(AppOptions options)
    : options_(std::move(options)), loop_(engine::ObjectTree::Instance(), options_.clock ? *options_.clock : clock_, &backend_) {
    backend_.SetPaced(options_.pacedFrames);
}

HeadlessApp::~HeadlessApp() { Quit(); }

bool HeadlessApp::Start() {
    std::string error;
    // Comes first, so a failure returns before any store is opened.
    if (!tavimo::engine::DataFolder::Prepare(options_.dataFolder, error)) {
        engine::LogError("Init: " + error);
        return false;
    }
    engine::Resources::Instance().SetRoot(options_.assets);
    tavimo::engine::DataFolder::Set(options_.dataFolder);
    engine::PreferenceStore::Instance().Open(options_.dataFolder / kPreferencesFile);
    engine::SecretStore::Instance().Open(options_.dataFolder / kSecretsFile);
    // Overrides must be in place before Initialize runs.
    Init::SetEnvOverrides(options_.env);
    return Init::Initialize();
}

void HeadlessApp::RunFrames(long count) {
    // The flag is tested before each frame, so a quit during frame 3 of 10 skips the other seven.
    for (long i = 0; i < count && !loop_.QuitRequested(); ++i) {
        backend_.WaitForNextFrame(loop_);
        loop_.RunFrame();
    }
}

void HeadlessApp::Pause() { loop_.Pause(); }

void HeadlessApp::Quit() {
    if (!loop_.QuitRequested()) loop_.RequestQuit();
}

}  // namespace MERAK::LQ
