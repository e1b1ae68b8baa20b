#include "services/experiments/ab_testing.h"

#include <set>

#include "app/env.h"
#include "engine/log.h"
#include "model/globals.h"
#include "services/deep_links.h"
#include "services/device_identity.h"
#include "services/experiments/experiment_helper.h"
#include "services/experiments/plonket_files.h"
#include "services/experiments/plonket_settings.h"
#include "services/experiments/static_data_helper.h"
#include "services/experiments/tsv_parser.h"

namespace MERAK::LQ {
namespace {

using Common::Model::Globals;
using Plonket::ExperimentHelper;

bool CheckExperiments(std::string_view text, std::string* error) {
    return Plonket::TSVParser::parse(text, error).has_value();
}

Plonket::Model::ExperimentModel ReadExperiments(const Plonket::PlonketSettings& settings) {
    std::string name = Globals::Instance().Get<std::string>(Env::PLONKET_DEF_FILE);
    if (name.empty()) name = "not_deployed";
    std::optional<std::string> text = Plonket::PlonketFiles::Load(
        settings, name + ".tsv", "deployed", &CheckExperiments,
        "TSV Parser.parse Loading deployed remotely: ", "Could't load the file: ");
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

void ABTesting::Init() {
    auto& globals = Globals::Instance();
    if (globals.Get<std::string>(KEY).empty()) globals.Set(KEY, DeviceIdentity::UniqueIdentifier());
    Refresh();
}

void ABTesting::Refresh() {
    // Forced segments come from the link alone: those of an earlier link do not linger.
    ExperimentHelper::clearForcedSegments();
    for (const auto& [experiment, variant] : DeepLinks::GetABTests()) {
        ExperimentHelper::forceABTestSegment(experiment, variant);
    }
    ApplyABTests();
}

void ABTesting::RestoreOriginals() {
    auto& globals = Globals::Instance();
    for (const auto& [key, value] : originals_) {
        if (value) {
            globals.Set(key, *value);
        } else {
            globals.Delete(key);
        }
    }
    originals_.clear();
}

void ABTesting::ApplyABTests() {
    RestoreOriginals();
    std::optional<Plonket::PlonketSettings> settings = Plonket::PlonketSettings::Load();
    if (!settings) return;
    Plonket::Model::ExperimentModel model = ReadExperiments(*settings);
    ExperimentHelper::Segments chosen =
        ExperimentHelper::determineAndCommitPatches(model, Globals::Instance().Get<std::string>(KEY));
    Plonket::StaticDataHelper merged(*settings, chosen, DeviceIdentity::SystemLanguageName());
    auto& globals = Globals::Instance();
    std::vector<std::string> listed = globals.List();
    std::set<std::string> live(listed.begin(), listed.end());
    for (const auto& [key, value] : merged.itemsMap()) {
        std::string variable = "sheet." + key;
        originals_[variable] = live.contains(variable)
                                   ? std::optional<Common::Model::Value>(globals.GetRaw(variable))
                                   : std::nullopt;
    }
    for (const auto& [key, value] : merged.itemsMap())
        globals.Set("sheet." + key, value);
}

} // namespace MERAK::LQ
