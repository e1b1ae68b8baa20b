// Feeds arbitrary bytes, line by line, to the testers' console over one started app, as a console,
// screenshot or window script (--script FILE) would give them: values to set and get, expressions,
// screen verbs (press, tap, type, show) and command lines for the shell. A line may fail (the
// console says why); it must never crash or stall the app. Lines that end or pause the app by design
// are left out (quit, and frames beyond a few): the one app serves every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/console.h"
#include "app/headless_app.h"
#include "engine/log.h"

namespace {

struct FuzzedApp {
    std::filesystem::path data;
    std::unique_ptr<MERAK::LQ::HeadlessApp> app;
    std::ostringstream out;
    std::unique_ptr<MERAK::LQ::Console> console;
};

FuzzedApp* fuzzed = nullptr;

// The app's threads stop and its data folder goes before the process ends. The replay calls it before
// main returns: from the exit handlers alone, the app's threads would still run while statics they
// made after the app started were already destroyed. Under the fuzzer, the exit handler is all there is.
void Finish() {
    if (fuzzed == nullptr) return;
    fuzzed->console.reset();
    fuzzed->app->Quit();
    fuzzed->app.reset();
    std::error_code ignored;
    std::filesystem::remove_all(fuzzed->data, ignored);
    delete fuzzed;
    fuzzed = nullptr;
}

FuzzedApp& App() {
    if (fuzzed != nullptr) return *fuzzed;
    fuzzed = new FuzzedApp;
    fuzzed->data =
        std::filesystem::temp_directory_path() / ("tavimo-console-fuzz-" + std::to_string(::getpid()));
    MERAK::LQ::AppOptions options;
    if (const char* assets = std::getenv("TAVIMO_ASSETS")) options.assets = assets;
    options.dataFolder = fuzzed->data;
    options.pacedFrames = false;
    tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Exception);
    fuzzed->app = std::make_unique<MERAK::LQ::HeadlessApp>(options);
    if (!fuzzed->app->Start()) std::abort();
    fuzzed->console = std::make_unique<MERAK::LQ::Console>(*fuzzed->app, fuzzed->out);
    std::atexit(Finish);
    return *fuzzed;
}

bool LeftOut(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return false;
    line.remove_prefix(start);
    if (line.starts_with("quit")) return true;
    return line.starts_with("frames") && line.size() > std::string_view("frames 9").size();
}

} // namespace

extern "C" void FuzzReplayFinished() {
    Finish();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedApp& app = App();
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        if (!LeftOut(line)) app.console->RunLine(line, ++number);
    }
    app.out.str("");
    return 0;
}
