#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace MERAK::LQ {

// The start-up component: runs every initialisation step of the app once, in a fixed order, on the
// main thread. A step that fails (other than reading the environment file) stops the steps after it.
class Init {
public:
    // Entries that replace environment-file values after the file is read (the command line's
    // --env KEY=VALUE); keys are given without the "env." prefix.
    static void SetEnvOverrides(std::vector<std::pair<std::string, std::string>> overrides);

    // Returns false when a step failed (it is logged and the steps after it did not run).
    static bool Initialize();

    static void LoadVersionInformation();
    // Reads the resource "env" into "env." variables; a failure keeps the values read so far and
    // logs "Init could not load env file.".
    static void LoadEnv();
    // Reads an environment text; throws std::runtime_error naming the line that has no value, after
    // setting the values of the lines before it.
    static void ReadEnvText(std::string_view text);
    static void LoadSheets();

    // Developer diagnostics, not run at start-up.
    static void ValidateContent();
    static void ListTags();
};

}  // namespace MERAK::LQ
