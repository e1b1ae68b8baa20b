// Feeds arbitrary bytes, as downloaded experiment, base-data, patch and settings files, to their
// readers, and the chosen variants of what was read to the choice.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/log.h"
#include "services/experiments/experiment_helper.h"
#include "services/experiments/plonket_settings.h"
#include "services/experiments/static_data_helper.h"
#include "services/experiments/tsv_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (tavimo::engine::SetStderrThreshold(tavimo::engine::LogType::Exception), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto model = Plonket::TSVParser::parse(text)) {
        for (const auto& [experiment, variants] : model->idString) {
            (void)Plonket::ExperimentHelper::getABTestSegment(model->Test(experiment), "fuzz-key");
        }
    }
    Plonket::StaticDataHelper::Entries entries;
    (void)Plonket::StaticDataHelper::ParseBase(text, entries);
    (void)Plonket::StaticDataHelper::ParsePatch(text, entries);
    (void)Plonket::PlonketSettings::Parse(text);
    (void)Plonket::ExperimentHelper::FromSegmentText(text);
    return 0;
}
