// Expression blocks of scene command lines, expanded against a few fixed variables.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/expressions.h"
#include "model/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace MERAK::Common::Model;
    Globals& globals = Globals::Instance();
    static const bool ready = [&] {
        globals.Set("a", "ADAPTIVE");
        globals.Set("k", "a");
        globals.Set("block", "#[a]#==ADAPTIVE");
        return true;
    }();
    (void)ready;
    Expressions expressions;
    try {
        expressions.Evaluate(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const ModelError&) {
    }
    // Reads create the keys they name; drop those the input made up so the store stays small.
    for (const auto& key : expressions.currentKeys()) {
        if (key != "a" && key != "k" && key != "block") globals.Delete(key);
    }
    return 0;
}
