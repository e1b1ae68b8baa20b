// Runs a fuzz target's entry point over files instead of under the fuzzer, so every normal and
// sanitizer build checks that each harness builds and that its seed corpus goes through cleanly.
// Each argument is a file or a folder of files; the empty input is always tried too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target that keeps state across inputs (threads, an app) may define this to tear it down once the
// replay is over, while main still runs and every static is alive.
extern "C" __attribute__((weak)) void FuzzReplayFinished();

namespace {

void RunOne(const std::string& bytes) {
    // A copy of exactly the input's size, so a read past its end is seen by the sanitizers.
    std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

bool RunFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", path.c_str());
        return false;
    }
    RunOne(std::string(std::istreambuf_iterator<char>(in), {}));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    RunOne("");
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (!entry.is_regular_file()) continue;
                if (!RunFile(entry.path())) return 1;
                ++files;
            }
        } else {
            if (!RunFile(path)) return 1;
            ++files;
        }
    }
    if (FuzzReplayFinished != nullptr) FuzzReplayFinished();
    std::printf("fuzz replay: %d inputs and the empty one went through\n", files);
    return 0;
}
