#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/experiments/plonket_model.h"

namespace Plonket {

// Chooses one variant of every experiment for a per-install key: a variant forced by an app link
// ("forced_abtests"), else the remembered one of an experiment that cannot update ("abtests"), else
// the weighted hash of the key. The segment lists live in the device preference store. Main thread
// only.
class ExperimentHelper {
public:
    // Experiment id -> variant id, in choice order.
    using Segments = std::vector<std::pair<std::string, std::string>>;

    static constexpr const char* ABTESTS = "abtests";
    static constexpr const char* FORCED_ABTESTS = "forced_abtests";

    // Chooses for every experiment of `model`, stores the choice in "abtests" and returns it.
    static Segments determineAndCommitPatches(const Model::ExperimentModel& model, const std::string& userID);
    // The chosen variant of one experiment; none when it has no variants or its weights sum to 0.
    static std::optional<Model::variantsVO> getABTestSegment(const Model::ABTestVO& test,
                                                             const std::string& userID);

    // Adds (or replaces) a forced segment in "forced_abtests".
    static void forceABTestSegment(const std::string& experiment, const std::string& variant);
    static void clearForcedSegments();

    // h = sum of code(userID[i]) * 37^i over the key's UTF-16 code units, wrapping in 64 bits.
    static std::uint64_t Hash(std::string_view userID);

    // "-exp.var-exp2.var2" and back (pieces split at "-", then at "."; both parts trimmed; a later
    // entry for an experiment wins). Within an id "%", "-" and "." are written "%25", "%2D" and
    // "%2E"; reading undoes only those, so lists stored before ids were escaped read as before.
    static std::string ToSegmentText(const Segments& segments);
    static Segments FromSegmentText(std::string_view text);

    static const Segments& ActiveABTests() { return activeABTests_; }

private:
    static Segments activeABTests_;
};

} // namespace Plonket
