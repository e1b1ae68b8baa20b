#pragma once

#include <filesystem>
#include <string_view>

namespace tavimo::engine {

// The app's private data folder for this run, where the learner's files live. Set once at start-up
// (from the folder rules of folders.h), before the stores load their files and before any other
// thread runs; empty until then, which puts the files in the working folder.
class DataFolder {
public:
    static void Set(std::filesystem::path folder);
    static const std::filesystem::path& Get();
    // The folder followed by `name`.
    static std::filesystem::path File(std::string_view name);
    // Creates `folder` (and its parents) if it is missing and checks that files can be made in it.
    // False, with the reason in `error` ("the data folder X cannot be created: ..."), when it cannot
    // hold the learner's files: progress would be lost without a word.
    static bool Prepare(const std::filesystem::path& folder, std::string& error);
};

}  // namespace tavimo::engine
