#pragma once

// Every benchmark here prints its figure next to a peer measured in the same run. This runs the
// registered benchmarks with the console output and then one line per (ours, peer) pair: both times
// (the median when runs are repeated) and their ratio.

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace tavimo::bench {

struct RatioPair {
    const char* ours;
    const char* peer;
    const char* goal;  // printed after the ratio, e.g. "goal: within 3x"
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Time {
        double value = 0;
        std::string unit;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            Time time{run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit)};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[run.run_name.str()] = time;
            } else if (run.run_type == Run::RT_Iteration) {
                times.emplace(run.run_name.str(), time);
            }
        }
    }

    std::map<std::string, Time> times;
};

// benchmark's main with the ratio lines; returns the process's exit status.
inline int RunWithRatios(int argc, char** argv, std::initializer_list<RatioPair> pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const RatioPair& pair : pairs) {
        auto ours = reporter.times.find(pair.ours);
        auto peer = reporter.times.find(pair.peer);
        if (ours == reporter.times.end() || peer == reporter.times.end() || peer->second.value <= 0) continue;
        std::printf("%s: %.4g %s vs %s %.4g %s: %.2fx (%s)\n", pair.ours, ours->second.value,
                    ours->second.unit.c_str(), pair.peer, peer->second.value, peer->second.unit.c_str(),
                    ours->second.value / peer->second.value, pair.goal);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavimo::bench
