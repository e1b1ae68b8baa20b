#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/task.h"
#include "model/value.h"
#include "services/experiments/experiment_helper.h"
#include "services/experiments/plonket_files.h"
#include "services/experiments/static_data_helper.h"

namespace MERAK::LQ {

// The app's side of the experiments: at start-up and whenever an app link forces variants, chooses
// the variants for the per-install key "persist.ab_testing.key" and writes the cells of the base
// data and the patches into the sheet variables, remembering what each cell held before, so the
// next application restores it first. Start-up waits for the file store; a refresh while the app
// runs downloads in a task of the frame loop and changes the sheets in one step once every file is
// in, and a newer refresh replaces one still under way. Main thread only, with a frame loop.
class ABTesting {
public:
    static constexpr const char* KEY = "persist.ab_testing.key";

    // Gives the install its key, then refreshes, waiting for the downloads.
    static void Init();
    // Stores the link's forced segments (replacing earlier ones), then applies.
    static void Refresh(Plonket::Wait wait = Plonket::Wait::InBackground);
    static void ApplyABTests(Plonket::Wait wait);
    // True while a refresh waits for the file store.
    static bool Refreshing();

    // The cells' earlier values (none: the cell did not exist), keyed by variable.
    static const std::map<std::string, std::optional<Common::Model::Value>>& originals() {
        return originals_;
    }

private:
    static tavimo::engine::Task Apply(Plonket::Wait wait);
    static void RestoreOriginals();
    static void Write(const Plonket::StaticDataHelper& merged);

    static std::map<std::string, std::optional<Common::Model::Value>> originals_;
    static tavimo::engine::TaskHandle applying_;
};

} // namespace MERAK::LQ
