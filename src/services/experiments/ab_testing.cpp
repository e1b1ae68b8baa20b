/*
 * Chooses experiment variants and writes their data into the sheet variables. Refresh turns the
 * link's segments into forced ones and starts Apply as a task. Apply loads the experiments file,
 * lets ExperimentHelper choose, merges the data files and then swaps the sheets through
 * RestoreOriginals and Write. Between applications, originals_ keeps what Write replaced, and
 * applying_ holds the latest task so that a newer one can cancel it.
 */
#include "services/experiments/ab_testing.h"

#include <set>

#include "app/env.h"
#include "engine/log.h"
#include "model/globals.h"
#include "services/deep_links.h"
#include "services/device_identity.h"
#include "services/experiments/plonket_settings.h"
#include "services/experiments/tsv_parser.h"
#include "services/service_http.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Plonket::ExperimentHelper;

// Runs the full parser and discards the model, so a text passes here exactly when ReadExperiments
// can parse it.
bool CheckExperiments(std::string_view text, std::string* error) {
    return Plonket::TSVParser::parse(text, error).has_value();
}

Plonket::PlonketFiles::Fetch LoadExperiments(const Plonket::PlonketSettings& settings, Plonket::Wait wait) {
    std::string name = Globals::Instance().Get<std::string>(Env::PLONKET_DEF_FILE);
    if (name.empty()) name = "not_deployed";
    return Plonket::PlonketFiles::Load(
        settings, name + ".tsv", "deployed", &CheckExperiments,
        "TSV Parser.parse Loading deployed remotely: ", "Could't load the file: ", wait);
}

// A missing text and an unreadable one both give an empty model, so Apply carries on without
// experiments instead of stopping.
Plonket::Model::ExperimentModel ReadExperiments(const std::optional<std::string>& text) {
    if (!text) return {};
    std::string error;
    std::optional<Plonket::Model::ExperimentModel> model = Plonket::TSVParser::parse(*text, &error);
    if (!model) {
        tavimo::engine::LogError("TSV Parser: the experiments file is unreadable: " + error);
        return {};
    }
    return std::move(*model);
}

} // namespace

std::map<std::string, std::optional<Common::Model::Value>> ABTesting::originals_;
tavimo::engine::TaskHandle ABTesting::applying_;

void ABTesting::Init() {
    auto& globals = Globals::Instance();
    // The key feeds the hash that draws the variants, so it is made only when none is stored; a
    // new key could move the install to other variants.
    if (globals.Get<std::string>(KEY).empty()) globals.Set(KEY, DeviceIdentity::UniqueIdentifier());
    Refresh(Plonket::Wait::Block);
}

void ABTesting::Refresh(Plonket::Wait wait) {
    // Forced segments come from the link alone: those of an earlier link do not linger.
    ExperimentHelper::clearForcedSegments();
    for (const auto& [experiment, variant] : DeepLinks::GetABTests()) {
        ExperimentHelper::forceABTestSegment(experiment, variant);
    }
    ApplyABTests(wait);
}

void ABTesting::ApplyABTests(Plonket::Wait wait) {
    // The newer application decides; one still waiting for its files would only undo it.
    applying_.Cancel();
    applying_ = ServiceHttp::Start(Apply(wait));
}

bool ABTesting::Refreshing() {
    return !applying_.Done();
}

tavimo::engine::Task ABTesting::Apply(Plonket::Wait wait) {
    std::optional<Plonket::PlonketSettings> settings = Plonket::PlonketSettings::Load();
    if (!settings) {
        // Without settings the sheets go back to their values from before the last application.
        RestoreOriginals();
        co_return;
    }
    std::optional<std::string> experiments = co_await LoadExperiments(*settings, wait);
    // The choice has to be made before the next loop, since the names of the files to load depend
    // on the chosen variants.
    ExperimentHelper::Segments chosen = ExperimentHelper::determineAndCommitPatches(
        ReadExperiments(experiments), Globals::Instance().Get<std::string>(KEY));
    // The files gather in this local object, so no sheet variable changes while the task waits for
    // a download. A file that yields no text is passed over and the others are still merged.
    Plonket::StaticDataHelper merged;
    for (const std::string& name :
         Plonket::StaticDataHelper::FileNames(chosen, DeviceIdentity::SystemLanguageName())) {
        std::optional<std::string> text = co_await Plonket::StaticDataHelper::Load(*settings, name, wait);
        if (text) merged.Merge(name, *text);
    }
    // Only now, with every file in, do the sheets change: no frame sees half an application.
    RestoreOriginals();
    // Follows the restore so that the values it records as originals are the unpatched ones, not
    // those of the previous application.
    Write(merged);
}

void ABTesting::RestoreOriginals() {
    auto& globals = Globals::Instance();
    for (const auto& [key, value] : originals_) {
        if (value) {
            globals.Set(key, *value);
        } else {
            // An empty entry marks a cell that the last application created, so undoing it means
            // deleting the variable.
            globals.Delete(key);
        }
    }
    originals_.clear();
}

void ABTesting::Write(const Plonket::StaticDataHelper& merged) {
    auto& globals = Globals::Instance();
    std::vector<std::string> listed = globals.List();
    std::set<std::string> live(listed.begin(), listed.end());
    for (const auto& [key, value] : merged.itemsMap()) {
        std::string variable = "sheet." + key;
        originals_[variable] = live.contains(variable)
                                   ? std::optional<Common::Model::Value>(globals.GetRaw(variable))
                                   : std::nullopt;
    }
    // Writing starts after the loop above has recorded the earlier value of each cell, so nothing
    // set here can end up among the originals.
    for (const auto& [key, value] : merged.itemsMap())
        globals.Set("sheet." + key, value);
}

} // namespace MERAK::LQ
