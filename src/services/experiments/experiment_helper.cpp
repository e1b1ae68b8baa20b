/*
 * Picks a variant of each experiment for a user and remembers the choices in the preference store.
 * For each experiment in the model, determineAndCommitPatches asks getABTestSegment, which tries
 * the forced variant, then the remembered one if the test may not update, then a weighted draw
 * based on Hash. Forced and remembered choices are stored under separate keys in the same text
 * form, written by ToSegmentText and read by FromSegmentText. Forced segments have to be stored
 * before the determination to count in it.
 */
#include "services/experiments/experiment_helper.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/preference_store.h"
#include "services/experiments/tsv_sections.h"

namespace Plonket {
namespace {

using tavimo::engine::PreferenceStore;

std::optional<std::string> Find(const ExperimentHelper::Segments& segments, const std::string& experiment) {
    for (const auto& [id, variant] : segments) {
        if (id == experiment) return variant;
    }
    return std::nullopt;
}

// Replaces the variant in place when the experiment is known, so a list built through here holds
// an experiment once, with the last variant given.
void Put(ExperimentHelper::Segments& segments, const std::string& experiment, const std::string& variant) {
    for (auto& [id, existing] : segments) {
        if (id == experiment) {
            existing = variant;
            return;
        }
    }
    segments.emplace_back(experiment, variant);
}

// Ids go into the segment text with their separators (and the escape mark itself) escaped, so an
// id holding "-" or "." reads back whole.
std::string EscapeSegmentId(std::string_view id) {
    std::string escaped;
    for (char c : id) {
        // The id "a-b.c%" becomes "a%2Db%2Ec%25". Without this branch an id that really contains
        // "%2D" would read back as "-".
        if (c == '%') {
            escaped += "%25";
        } else if (c == '-') {
            escaped += "%2D";
        } else if (c == '.') {
            escaped += "%2E";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Only the three escapes the writer makes are undone: any other "%" stays as it is, so a list
// written before ids were escaped reads as it did then.
std::string UnescapeSegmentId(std::string_view text) {
    std::string id;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            std::string_view code = text.substr(i + 1, 2);
            char decoded = 0;
            if (code == "25") decoded = '%';
            if (code == "2D" || code == "2d") decoded = '-';
            if (code == "2E" || code == "2e") decoded = '.';
            if (decoded != 0) {
                id += decoded;
                // Skips the two code characters, so decoded text is not examined again: "%252D"
                // reads as "%2D", not as "-".
                i += 2;
                continue;
            }
        }
        id += text[i];
    }
    return id;
}

std::optional<Model::variantsVO> VariantWithId(const Model::ABTestVO& test, const std::string& id) {
    for (const Model::variantsVO& variant : test.variants) {
        if (variant.id == id) return variant;
    }
    return std::nullopt;
}

// The code units of UTF-8 text as UTF-16 would hold them; a malformed byte counts as itself.
std::vector<std::uint16_t> Utf16Units(std::string_view text) {
    std::vector<std::uint16_t> units;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence; a continuation byte standing alone (0x80
        // to 0xBF) counts as one unit.
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // A sequence cut off by the end of the text is taken byte by byte, which also keeps the
        // loop below inside the text.
        if (i + length > text.size()) length = 1;
        // The mask removes the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For C3 A9 that leaves 3, and (3 << 6) | 0x29 is 0xE9.
        std::uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (code >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            code -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(code));
        }
        i += length;
    }
    return units;
}

} // namespace

ExperimentHelper::Segments ExperimentHelper::activeABTests_;

// A polynomial in 37 with the first unit in the lowest place: "ab" gives 97 + 98 * 37 = 3723. Long
// ids wrap modulo 2^64, which is well defined for unsigned numbers. A change to this arithmetic
// would move users to other variants wherever the draw decides.
std::uint64_t ExperimentHelper::Hash(std::string_view userID) {
    std::uint64_t hash = 0;
    std::uint64_t power = 1;
    for (std::uint16_t unit : Utf16Units(userID)) {
        hash += unit * power;
        power *= 37;
    }
    return hash;
}

ExperimentHelper::Segments ExperimentHelper::determineAndCommitPatches(const Model::ExperimentModel& model,
                                                                       const std::string& userID) {
    activeABTests_.clear();
    for (const auto& [experiment, variantIds] : model.idString) {
        std::optional<Model::variantsVO> chosen = getABTestSegment(model.Test(experiment), userID);
        if (chosen) activeABTests_.emplace_back(experiment, chosen->id);
    }
    // Stored after the loop, because getABTestSegment still reads the previous choices from this
    // key while the loop runs. An experiment that got no variant, or is no longer in the model,
    // drops out of the stored text.
    PreferenceStore::Instance().SetString(ABTESTS, ToSegmentText(activeABTests_));
    PreferenceStore::Instance().Save();
    return activeABTests_;
}

std::optional<Model::variantsVO> ExperimentHelper::getABTestSegment(const Model::ABTestVO& test,
                                                                    const std::string& userID) {
    if (test.variants.empty()) {
        tavimo::engine::LogWarning("No variation found for ABTest: " + test.id);
        return std::nullopt;
    }
    auto& preferences = PreferenceStore::Instance();
    // A forced variant goes before the remembered one and the weights. If the test has no variant
    // with that id, a warning is logged and the normal choice follows.
    if (auto forced = Find(FromSegmentText(preferences.GetString(FORCED_ABTESTS)), test.id)) {
        if (auto variant = VariantWithId(test, *forced)) return variant;
        tavimo::engine::LogWarning(
            "======> Attempting to force a test variant that doesn't exist in test. variantID: " + *forced +
            " experimentID: " + test.id);
    }
    if (!test.canUpdate) {
        if (auto remembered = Find(FromSegmentText(preferences.GetString(ABTESTS)), test.id)) {
            // A remembered variant that the test no longer has is ignored, and the user is drawn
            // again below.
            if (auto variant = VariantWithId(test, *remembered)) return variant;
        }
    }
    std::uint64_t total = 0;
    for (const Model::variantsVO& variant : test.variants)
        total += static_cast<std::uint64_t>(variant.weight);
    if (total == 0) {
        tavimo::engine::LogWarning("The weights of the variants of ABTest " + test.id +
                                   " sum to 0; it is skipped");
        return std::nullopt;
    }
    // The remainder is a position from 0 to total - 1, and the same user and weights give the same
    // position. With weights 50, 30 and 20, a hash of 3723 gives 23 and the first variant, while
    // position 50 falls to the second, as 80 is the first running sum to reach 51. A variant of
    // weight 0 adds nothing to the sum and is not drawn.
    std::uint64_t r = Hash(userID) % total;
    std::uint64_t running = 0;
    for (const Model::variantsVO& variant : test.variants) {
        running += static_cast<std::uint64_t>(variant.weight);
        if (running >= r + 1) return variant;
    }
    return test.variants.back();
}

void ExperimentHelper::forceABTestSegment(const std::string& experiment, const std::string& variant) {
    auto& preferences = PreferenceStore::Instance();
    Segments forced = FromSegmentText(preferences.GetString(FORCED_ABTESTS));
    // Ids are trimmed here because FromSegmentText trims what it reads; forcing the same
    // experiment again replaces its variant.
    Put(forced, TsvSections::Trim(experiment), TsvSections::Trim(variant));
    preferences.SetString(FORCED_ABTESTS, ToSegmentText(forced));
}

void ExperimentHelper::clearForcedSegments() {
    // Touches the forced key alone; the remembered choices under ABTESTS stay.
    PreferenceStore::Instance().DeleteKey(FORCED_ABTESTS);
}

std::string ExperimentHelper::ToSegmentText(const Segments& segments) {
    std::string text;
    // A segment starts with "-", so experiment "exp-1" with variant "b" is written as
    // "-exp%2D1.b".
    for (const auto& [experiment, variant] : segments)
        text += "-" + EscapeSegmentId(experiment) + "." + EscapeSegmentId(variant);
    return text;
}

ExperimentHelper::Segments ExperimentHelper::FromSegmentText(std::string_view text) {
    Segments segments;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = std::min(text.find('-', start), text.size());
        std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        std::size_t dot = piece.find('.');
        // The leading "-" makes the first piece empty, and it is skipped here along with pieces
        // that have no ".".
        if (piece.empty() || dot == std::string_view::npos) continue;
        // The split and the trim come before unescaping, so a "." or "-" that belongs to an id is
        // not taken for a separator.
        Put(segments, UnescapeSegmentId(TsvSections::Trim(piece.substr(0, dot))),
            UnescapeSegmentId(TsvSections::Trim(piece.substr(dot + 1))));
    }
    return segments;
}

} // namespace Plonket
