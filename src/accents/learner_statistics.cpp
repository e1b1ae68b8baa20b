/*
 * Takes a snapshot of the voice print and accent stores and prints it as JSON or as aligned text
 * tables. Collect copies the values, so both outputs of one object agree even if the stores change
 * later. The helpers at the top settle how times, floats and column widths look.
 */
#include "accents/learner_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "accents/accents.h"
#include "accents/voice_print.h"
#include "model/globals.h"

namespace MERAK::LQ {
namespace {

using nlohmann::ordered_json;

// Either part is enough: something that happened before the first phrase has count 0 but a real
// time.
bool Happened(const AccentData::TimeRecord& when) {
    return when.count != 0 || when.time.ticks != 0;
}

ordered_json When(const AccentData::TimeRecord& when) {
    if (!Happened(when)) return nullptr;
    return {{"count", when.count}, {"time", Common::Model::DateTimeToText(when.time)}};
}

// Floats printed through a double would show float noise (0.45 as 0.449999988).
double Number(float value) {
    char text[32];
    // Six significant digits drop the noise: 0.45f prints as "0.45", which reads back as the
    // double nearest 0.45. Both calls follow the same C locale, so they agree on the decimal sign.
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return std::strtod(text, nullptr);
}

std::string Percent(float share) {
    // Rounds to the nearest whole percent, in the default rounding mode with halves going to the
    // even number: 0.456 gives 46%, 0.125 gives 12%.
    return std::to_string(static_cast<int>(std::nearbyint(share * 100.0f))) + "%";
}

std::string Pad(const std::string& text, std::size_t width) {
    // Column widths count characters, not bytes: IPA symbols are multi-byte.
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. A two-byte symbol
    // padded to 9 therefore gets 8 spaces.
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80;
    // Text that fills or exceeds its column still gets one space, so neighbouring values never run
    // together.
    return text + std::string(width > characters ? width - characters : 1, ' ');
}

std::string WhenText(const AccentData::TimeRecord& when) {
    if (!Happened(when)) return "never";
    // The first 16 characters end at the minutes, as in 2024-05-01T09:30. With the phrase number
    // this fits the 32-wide column up to five digits.
    return Common::Model::DateTimeToText(when.time).substr(0, 16) + " (phrase " + std::to_string(when.count) +
           ")";
}

} // namespace

LearnerStatistics LearnerStatistics::Collect() {
    LearnerStatistics statistics;
    for (const VoicePrint::Entry& entry : VoicePrint::Entries()) {
        // Filled by position, so the order must follow the struct. Accuracy and coverage are both
        // floats, and swapping them would still compile.
        statistics.voicePrint.push_back({entry.key, entry.persisted->attempts, entry.persisted->accuracy,
                                         entry.persisted->coverage, entry.covered});
    }
    statistics.overallRating = VoicePrint::GetPronunciationRating();
    for (const AccentData::AccentRecord& record : AccentData::Records()) {
        statistics.accents.push_back(
            {record.id,
             Common::Model::Globals::Instance().Get<std::string>("sheet.accents." + record.id + ".title"),
             record.percent, record.coverage, record.triggered, record.firstTriggered, record.lastTaught});
    }
    return statistics;
}

ordered_json LearnerStatistics::ToJson() const {
    // Made an array explicitly: with no entries it is written as [], where a default-constructed
    // value would be null.
    ordered_json phonemes = ordered_json::array();
    for (const Phoneme& p : voicePrint) {
        phonemes.push_back(
            {{"ipa", p.ipa},
             {"attempts", p.attempts},
             {"accuracy", p.attempts == 0 ? ordered_json(nullptr) : ordered_json(Number(p.accuracy))},
             {"coverage", Number(p.coverage)},
             {"shown", p.shown}});
    }
    ordered_json accentList = ordered_json::array();
    for (const Accent& a : accents) {
        accentList.push_back({{"id", a.id},
                              {"title", a.title},
                              {"percent", Number(a.percent)},
                              {"coverage", a.coverage},
                              {"triggered", a.triggered},
                              {"first_triggered", When(a.firstTriggered)},
                              {"last_taught", When(a.lastTaught)}});
    }
    return {{"voice_print", {{"overall_rating", overallRating}, {"phonemes", phonemes}}},
            {"accents", accentList}};
}

std::string LearnerStatistics::ToText() const {
    std::ostringstream out;
    out << "Voice print: overall rating " << overallRating << " of 100\n";
    out << "  " << Pad("phoneme", 9) << Pad("attempts", 10) << Pad("accuracy", 19) << Pad("coverage", 10)
        << "shown\n";
    for (const Phoneme& p : voicePrint) {
        out << "  " << Pad(p.ipa, 9) << Pad(std::to_string(p.attempts), 10)
            << Pad(p.attempts == 0 ? "not practised yet" : Percent(p.accuracy), 19)
            << Pad(Percent(p.coverage), 10) << (p.shown ? "yes" : "no") << "\n";
    }
    // The starting widths fit the headings "id" and "title" plus two spaces. Sizes below are in
    // bytes while Pad counts characters, so a non-ASCII title can only make its column wider, not
    // break the alignment.
    std::size_t idWidth = 4;
    std::size_t titleWidth = 7;
    for (const Accent& a : accents) {
        idWidth = std::max(idWidth, a.id.size() + 2);
        titleWidth = std::max(titleWidth, a.title.size() + 2);
    }
    out << "\nAccents\n";
    out << "  " << Pad("id", idWidth) << Pad("title", titleWidth) << Pad("percent", 9) << Pad("coverage", 10)
        << Pad("triggered", 11) << Pad("first triggered", 32) << "last taught\n";
    for (const Accent& a : accents) {
        out << "  " << Pad(a.id, idWidth) << Pad(a.title, titleWidth) << Pad(Percent(a.percent), 9)
            << Pad(std::to_string(a.coverage) + "/" + std::to_string(Accents::coverageRequirement), 10)
            << Pad(a.triggered ? "yes" : "no", 11) << Pad(WhenText(a.firstTriggered), 32)
            << WhenText(a.lastTaught) << "\n";
    }
    return out.str();
}

} // namespace MERAK::LQ
