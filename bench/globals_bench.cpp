// The variable store against a plain hash map doing the same work in the same run: a typed read of an
// existing key, and a write that one listener observes. Prints each figure as a ratio to its peer.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include "model/globals.h"

namespace {

using MERAK::Common::Model::Globals;
using MERAK::Common::Model::Value;

constexpr int KEYS = 1000;

// Gives sheet.lessons.0.level to sheet.lessons.999.level. Both sides of a comparison use the same
// strings, so hashing and comparing them costs both alike.
std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < KEYS; ++i)
        keys.push_back("sheet.lessons." + std::to_string(i) + ".level");
    return keys;
}

void GlobalsTypedRead(benchmark::State& state) {
    // A store of its own, not the shared instance, so it holds the benchmark's keys alone.
    Globals globals;
    const auto keys = Keys();
    for (int i = 0; i < KEYS; ++i)
        globals.Set(keys[i], i);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(globals.Get<std::int32_t>(keys[i]));
        // Goes round the keys, from 999 back to 0, so that successive reads don't hit one entry.
        i = (i + 1) % KEYS;
    }
}

void PlainMapRead(benchmark::State& state) {
    std::unordered_map<std::string, Value> map;
    const auto keys = Keys();
    for (int i = 0; i < KEYS; ++i)
        map[keys[i]] = i;
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = map.find(keys[i]);
        // If gives a pointer to the value of the asked type. It can be dereferenced here because
        // the map was filled with ints.
        benchmark::DoNotOptimize(it != map.end() ? *it->second.If<std::int32_t>() : 0);
        i = (i + 1) % KEYS;
    }
}

void GlobalsWriteWithListener(benchmark::State& state) {
    Globals globals;
    const auto keys = Keys();
    std::int64_t sum = 0;
    // Its address identifies the listener, so it is static and its value is unimportant.
    static const char tag = 0;
    for (const auto& key : keys) {
        globals.AddListener(key,
                            Globals::OnChange(MERAK::Common::Model::ListenerOwner(),
                                              MERAK::Common::Model::ListenerKey(&tag),
                                              [&sum](const Value& v) { sum += *v.If<std::int32_t>(); }),
                            false);
        // Gives the key an int before the timed writes; a listener call for it adds 0 to the sum.
        globals.Set(key, 0);
    }
    std::size_t i = 0;
    std::int32_t n = 0;
    for (auto _ : state) {
        // The counter goes up with every write, so a key gets a new value each time round: key 0
        // gets 1, then 1001. No write can count as unchanged and pass the listener by.
        globals.Set(keys[i], ++n);
        i = (i + 1) % KEYS;
    }
    benchmark::DoNotOptimize(sum);
}

void PlainMapWriteWithListener(benchmark::State& state) {
    std::unordered_map<std::string, Value> map;
    std::unordered_map<std::string, std::vector<std::function<void(const Value&)>>> listeners;
    const auto keys = Keys();
    std::int64_t sum = 0;
    for (const auto& key : keys) {
        map[key] = 0;
        listeners[key].push_back([&sum](const Value& v) { sum += *v.If<std::int32_t>(); });
    }
    std::size_t i = 0;
    std::int32_t n = 0;
    for (auto _ : state) {
        // The reference stays valid because the loop inserts nothing into the map.
        Value& slot = map.find(keys[i])->second;
        slot = ++n;
        // Looks the key up again in the listener map and calls through std::function, the plain
        // form of notifying one listener.
        for (const auto& listener : listeners.find(keys[i])->second)
            listener(slot);
        i = (i + 1) % KEYS;
    }
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(GlobalsTypedRead);
BENCHMARK(PlainMapRead);
BENCHMARK(GlobalsWriteWithListener);
BENCHMARK(PlainMapWriteWithListener);

} // namespace

int main(int argc, char** argv) {
    // The first name in each entry is the run measured and the second its peer; both must match
    // the registered function names above.
    return tavimo::bench::RunWithRatios(argc, argv, {
        {"GlobalsTypedRead", "PlainMapRead", "goal: within 3x"},
        {"GlobalsWriteWithListener", "PlainMapWriteWithListener", "goal: within 3x"},
    });
}
