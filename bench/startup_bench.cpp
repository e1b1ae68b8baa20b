// Start-up cost: loading the nine shipped sheets into the store, and the whole start-up up to the end
// of the first frame, each next to the plain read of the same sheet bytes from disk in the same run.
// The assets come from TAVIMO_ASSETS or the folder next to the program, as for the app.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <unistd.h>

#include "app/headless_app.h"
#include "engine/folders.h"
#include "engine/log.h"
#include "engine/safe_file.h"
#include "model/tsv.h"

namespace {

namespace fs = std::filesystem;

const char* const kSheets[] = {"configs", "strings", "lessons", "common_words", "tags",
                               "accents", "intros",  "replacements", "dialects"};

fs::path Assets() { return tavimo::engine::ResolveAssetsFolder(std::nullopt); }

std::vector<std::string> ReadSheets() {
    std::vector<std::string> texts;
    for (const char* sheet : kSheets) {
        auto text = tavimo::engine::ReadWholeFile(Assets() / "Generated" / (std::string(sheet) + ".tsv"), 64u << 20);
        if (!text) {
            std::fprintf(stderr, "startup_bench: the sheet %s is missing under %s\n", sheet, Assets().c_str());
            std::exit(1);
        }
        texts.push_back(std::move(*text));
    }
    return texts;
}

void ReadSheetBytes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadSheets());
}

void LoadNineSheets(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> texts = ReadSheets();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            MERAK::Common::Model::TSV::LoadTSV(std::string("sheet.") + kSheets[i], texts[i]);
        }
    }
}

// Start-up runs once per process, so this is one measured run.
void StartUpToFirstFrame(benchmark::State& state) {
    static fs::path data = fs::temp_directory_path() / ("tavimo-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        MERAK::LQ::HeadlessApp app(MERAK::LQ::AppOptions{Assets(), data, {}, false});
        if (!app.Start()) state.SkipWithError("start-up failed");
        app.RunFrames(1);
        state.PauseTiming();
        app.Quit();
        state.ResumeTiming();
    }
    fs::remove_all(data);
}

}  // namespace

BENCHMARK(ReadSheetBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadNineSheets)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Warning);
    return tavimo::bench::RunWithRatios(argc, argv, {
        {"LoadNineSheets", "ReadSheetBytes", "the time of reading the bytes"},
        {"StartUpToFirstFrame/iterations:1", "ReadSheetBytes", "the time of reading the sheets; goal: start-up under 50 ms"},
    });
}
