// Writing and reading an accent-statistics graph of 1,000 records (the learner file "accentdata":
// a dictionary of accent records, each with five time records and a set of dialects), next to the
// same data as JSON through nlohmann-json, in the same run. Prints each figure as a ratio to its
// peer.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include <nlohmann/json.hpp>

#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "stored_graph_samples.h"

namespace {

namespace nrbf = tavimo::nrbf;
namespace samples = tavimo::nrbf::samples;
using Json = nlohmann::ordered_json;

// Both read benchmarks compare the size of the map they get back with this. The ids accent_0 to
// accent_999 are distinct, so the map holds one entry for each pass of the loop in Accents.
constexpr int kRecords = 1000;

// Depends on nothing but the loop index, so each call builds the same data and both formats are
// measured on equal input. Record 7, for example, gets percent 0.07, coverage 21, triggered false
// (7 % 4 is 3) and the dialects de, es and fr.
samples::AccentMap Accents() {
    samples::AccentMap accents;
    for (int i = 0; i < kRecords; ++i) {
        samples::AccentRecord record;
        record.id = "accent_" + std::to_string(i);
        record.percent = static_cast<float>(i % 100) / 100.0f;
        record.coverage = i * 3;
        record.triggered = i % 4 == 0;
        samples::TimeRecord* times[] = {&record.lastShown, &record.firstTriggered, &record.lastIgnored,
                                        &record.lastTaught, &record.lastFixed};
        // Record 7 with t = 2 gives lastIgnored the count 9 and the ticks kTicks + 7002. Records
        // lie 1000 ticks apart and t stays below 5, so no two time records share a tick value.
        for (int t = 0; t < 5; ++t) {
            *times[t] = {i + t, {samples::kTicks + i * 1000 + t, nrbf::DateTimeKind::Local}};
        }
        record.dialects = {"es", "fr", i % 2 ? "de" : "pt"};
        accents[record.id] = record;
    }
    return accents;
}

const char* const kTimeNames[] = {"lastShown", "firstTriggered", "lastIgnored", "lastTaught", "lastFixed"};
// Runs parallel to kTimeNames: index t must mean the same field in both tables. Swapping two
// entries in one table alone would still survive a round trip, since both JSON functions use the
// same pairing, but the keys would then name the wrong fields.
samples::TimeRecord samples::AccentRecord::*const kTimeFields[] = {
    &samples::AccentRecord::lastShown, &samples::AccentRecord::firstTriggered,
    &samples::AccentRecord::lastIgnored, &samples::AccentRecord::lastTaught,
    &samples::AccentRecord::lastFixed};

// ordered_json keeps an object's members in insertion order and searches them one after another,
// so adding 1000 ids costs about 500,000 key comparisons (0 + 1 + ... + 999). That is part of the
// measured JSON write time.
Json AccentsToJson(const samples::AccentMap& accents) {
    Json json = Json::object();
    for (const auto& [id, r] : accents) {
        Json record{
            {"id", r.id}, {"percent", r.percent}, {"coverage", r.coverage}, {"triggered", r.triggered}};
        for (int t = 0; t < 5; ++t) {
            const samples::TimeRecord& time = r.*kTimeFields[t];
            record[kTimeNames[t]] = {{"count", time.count},
                                     {"ticks", time.time.ticks},
                                     {"kind", static_cast<int>(time.time.kind)}};
        }
        record["dialects"] = r.dialects;
        json[id] = std::move(record);
    }
    return json;
}

samples::AccentMap AccentsFromJson(const Json& json) {
    samples::AccentMap accents;
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
        const Json& j = entry.value();
        // The initialiser is positional: the five empty braces hold the places of the time records
        // between triggered and dialects, and the loop below fills them. A missing key makes at()
        // throw instead of leaving a default value.
        samples::AccentRecord r{j.at("id").get<std::string>(),
                                j.at("percent").get<float>(),
                                j.at("coverage").get<int32_t>(),
                                j.at("triggered").get<bool>(),
                                {},
                                {},
                                {},
                                {},
                                {},
                                j.at("dialects").get<std::set<std::string>>()};
        for (int t = 0; t < 5; ++t) {
            const Json& time = j.at(kTimeNames[t]);
            r.*kTimeFields[t] = {time.at("count").get<int32_t>(),
                                 {time.at("ticks").get<int64_t>(),
                                  static_cast<nrbf::DateTimeKind>(time.at("kind").get<int>())}};
        }
        accents[entry.key()] = std::move(r);
    }
    return accents;
}

// The records are built once, outside the timing. Each iteration pays for turning them into a
// graph as well as for writing it, just as JsonWrite pays for building its tree before the dump.
void GraphWrite(benchmark::State& state) {
    const samples::AccentMap accents = Accents();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = nrbf::WriteGraph(samples::AccentsToGraph(accents));
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// Both benchmarks of a pair report in the same unit, because RunWithRatios divides the two figures
// without converting them.
BENCHMARK(GraphWrite)->Unit(benchmark::kMicrosecond);

void JsonWrite(benchmark::State& state) {
    const samples::AccentMap accents = Accents();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = AccentsToJson(accents).dump();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(JsonWrite)->Unit(benchmark::kMicrosecond);

// The input bytes are made before the loop. An iteration covers parsing, conversion to an
// AccentMap and the map's destruction, and JsonRead ends in the same type, so the two cover equal
// work.
void GraphRead(benchmark::State& state) {
    const std::string bytes = nrbf::WriteGraph(samples::AccentsToGraph(Accents()));
    for (auto _ : state) {
        samples::AccentMap accents = samples::AccentsFromGraph(
            nrbf::ReadGraph(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        if (accents.size() != kRecords) state.SkipWithError("the graph lost records");
        benchmark::DoNotOptimize(accents);
    }
}
BENCHMARK(GraphRead)->Unit(benchmark::kMicrosecond);

void JsonRead(benchmark::State& state) {
    const std::string text = AccentsToJson(Accents()).dump();
    for (auto _ : state) {
        samples::AccentMap accents = AccentsFromJson(Json::parse(text));
        if (accents.size() != kRecords) state.SkipWithError("the JSON lost records");
        benchmark::DoNotOptimize(accents);
    }
}
BENCHMARK(JsonRead)->Unit(benchmark::kMicrosecond);

} // namespace

// The names must match the registered ones exactly, since a pair with an unknown name is skipped
// without a message. The first time is divided by the second: 2000 us against 4000 us prints
// 0.50x.
int main(int argc, char** argv) {
    return tavimo::bench::RunWithRatios(argc, argv, {
        {"GraphWrite", "JsonWrite", "the time of JSON"},
        {"GraphRead", "JsonRead", "the time of JSON"},
    });
}
