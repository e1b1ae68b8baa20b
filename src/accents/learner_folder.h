#pragma once

#include <filesystem>

namespace MERAK::LQ {

// The app's persistent data folder, where the learner's statistics files live. Set once at start-up,
// before the stores load their files and before any other thread runs; empty until then, which puts
// the files in the working folder.
class LearnerFolder {
public:
    static void Set(std::filesystem::path folder);
    static const std::filesystem::path& Get();
    // The folder followed by `name`.
    static std::filesystem::path File(const char* name);
};

} // namespace MERAK::LQ
