#pragma once

#include <map>
#include <optional>
#include <string>

#include "model/value.h"

namespace MERAK::LQ {

// The app's side of the experiments: at start-up and whenever an app link forces variants, chooses
// the variants for the per-install key "persist.ab_testing.key" and writes the cells of the base
// data and the patches into the sheet variables, remembering what each cell held before, so the
// next application restores it first. Main thread only.
class ABTesting {
public:
    static constexpr const char* KEY = "persist.ab_testing.key";

    static void Init();
    // Stores the link's forced segments (replacing earlier ones), then applies.
    static void Refresh();
    static void ApplyABTests();

    // The cells' earlier values (none: the cell did not exist), keyed by variable.
    static const std::map<std::string, std::optional<Common::Model::Value>>& originals() {
        return originals_;
    }

private:
    static void RestoreOriginals();

    static std::map<std::string, std::optional<Common::Model::Value>> originals_;
};

} // namespace MERAK::LQ
