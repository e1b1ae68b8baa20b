// Feeds arbitrary bytes to the shell as a script: line splitting, word splitting, command lookup and
// the typed argument parser with every kind of member.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/log.h"
#include "shells/shell.h"
#include "shells/shell_command.h"

namespace {

using namespace MERAK::Common::Shells;

// The values skip from 1 to 5, so a number such as 3 names no member. The name table in
// Typed::ShellArgs repeats these values and must change with them.
enum class Mode { OFF = 0, ON = 1, AUTO = 5 };

class Typed : public ShellCommand {
public:
    struct MyArgs {
        std::string name;
        bool flag = false;
        std::int32_t count = 0;
        float ratio = 0;
        double precise = 0;
        Mode mode = Mode::OFF;
        std::vector<std::int32_t> rest;
        // The last number in each Arg, or the one after the name in EnumArg, runs from 0 to 6 in
        // member order, and the list member comes last.
        static std::vector<ShellArg<MyArgs>> ShellArgs() {
            return {Arg(&MyArgs::name, "name", 0),
                    Arg(&MyArgs::flag, "flag", 1),
                    Arg(&MyArgs::count, "count", 2),
                    Arg(&MyArgs::ratio, "ratio", 3),
                    Arg(&MyArgs::precise, "precise", 4),
                    EnumArg(&MyArgs::mode, "mode", 5, "Mode", {{"OFF", 0}, {"ON", 1}, {"AUTO", 5}}),
                    Arg(&MyArgs::rest, "rest", 6)};
        }
    };

protected:
    // The parsed struct is dropped: the parse itself is what is under test.
    void Exec(const std::vector<std::string>& args) override { ArgParse<MyArgs>(args); }
};

// Here the list is the sole member and starts at 0, with no scalar before it.
class Words : public ShellCommand {
public:
    struct MyArgs {
        std::vector<std::string> words;
        static std::vector<ShellArg<MyArgs>> ShellArgs() { return {Arg(&MyArgs::words, "words", 0)}; }
    };

protected:
    void Exec(const std::vector<std::string>& args) override { ArgParse<MyArgs>(args); }
};

class Later : public ShellCommand {
protected:
    // Retain is matched by Release before Exec returns, whatever the arguments.
    void Exec(const std::vector<std::string>&) override {
        Retain();
        Release();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The entry point runs once per input in one process, so the static initializer registers the
    // commands on the first call only.
    static bool registered = [] {
        tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Exception);
        Shell::RegisterAll({CommandEntry::Of<Typed>("typed"), CommandEntry::Of<Words>("words"),
                            CommandEntry::Of<Later>("later")});
        return true;
    }();
    (void)registered;
    // The explicit size keeps zero bytes inside the script.
    Shell::RunInNewShell(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
