/*
 * Keeps the table of limits that decide when one phone is heard in place of another, and converts
 * it from and to its text form. Parse validates each line and stores it through the setters; the
 * lookups then answer from a dense phone-by-phone array for general leads and from maps by word
 * for the rest. An absent entry is an empty optional, never a number, so 0 is a real limit.
 * Shipped reads the resource under a lock and hands out one shared table.
 */
#include "server/competitor_offsets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "engine/log.h"
#include "engine/resources.h"
#include "server/phone_decoder.h"
#include "server/table_lines.h"

namespace tavimo::server {
namespace {

// Bounds the magnitude of every number Parse reads, whichever kind of line it stands on; the limit
// itself is allowed.
constexpr double kLargestLead = 10000.0;

std::size_t PhoneCount() {
    return ModelPhones().size();
}

// -1 marks an unknown phone. Parse turns it into a line fault before any setter sees it.
int IndexOf(std::string_view phone) {
    const auto& phones = ModelPhones();
    const auto at = std::find(phones.begin(), phones.end(), phone);
    return at == phones.end() ? -1 : static_cast<int>(at - phones.begin());
}

// Neither spaces nor lower-case letters pass, so a key stays a single field in the text form.
bool IsWordKey(std::string_view word) {
    return !word.empty() && word.size() <= 64 && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c == '_' || c == '-' ||
               c == '.';
    });
}

// Two decimals are kept, so a lead of 1.234 is written as 1.23 and reads back as that.
std::string Decimal(double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", value);
    return number;
}

// The line kinds of an onset, of frame odds and of a said phone's cut; a word key is upper case, so no
// word reads as any of them.
constexpr std::string_view kOnset = "onset";
constexpr std::string_view kFrameOdds = "frames";
constexpr std::string_view kSaidCut = "said";

using WordPairs = std::map<std::string, std::map<std::pair<int, int>, double>, std::less<>>;

// Looks up with find, not operator[], so that asking about an unlisted word adds nothing. The
// maps' std::less<> lets a string_view be searched for without building a string.
std::optional<double> FindIn(const WordPairs& words, std::string_view word, int expected, int other) {
    const auto found = words.find(word);
    if (found == words.end()) return std::nullopt;
    const auto pair = found->second.find({expected, other});
    if (pair == found->second.end()) return std::nullopt;
    return pair->second;
}

// Pairs sort by expected phone, then by the other, and no index is below 0, so the first pair not
// before {expected, 0} belongs to `expected` if one does. With {3, 7} and {5, 2} listed, asking
// for 4 lands on {5, 2} and answers false; asking for 5 answers true.
bool AnyFor(const WordPairs& words, std::string_view word, int expected) {
    const auto found = words.find(word);
    if (found == words.end()) return false;
    const auto pair = found->second.lower_bound({expected, 0});
    return pair != found->second.end() && pair->first.first == expected;
}

void AppendLines(std::string& text, std::string_view kind, const WordPairs& words) {
    const auto& phones = ModelPhones();
    for (const auto& [word, pairs] : words) {
        for (const auto& [pair, value] : pairs) {
            text += std::string(kind) + " " + word + " " + phones[static_cast<std::size_t>(pair.first)] +
                    " " + phones[static_cast<std::size_t>(pair.second)] + " " + Decimal(value) + "\n";
        }
    }
}

// Guards the maps by word: ToText uses their stored indexes on ModelPhones without a further
// check.
void CheckPhones(int expected, int other) {
    if (expected < 0 || other < 0 || static_cast<std::size_t>(expected) >= PhoneCount() ||
        static_cast<std::size_t>(other) >= PhoneCount())
        throw std::out_of_range("competitor offsets: no such phone");
}

} // namespace

// Makes one slot for each ordered pair of phones, all empty. With 40 phones that would be 1600
// slots.
CompetitorOffsets::CompetitorOffsets() : leads_(PhoneCount() * PhoneCount()) {}

CompetitorOffsets CompetitorOffsets::Parse(std::string_view text) {
    CompetitorOffsets table;
    for (const TableLine& line : TableLines(text, "competitor offsets")) {
        const auto& fields = line.fields;
        auto fault = [&line](const std::string& what) { return line.Fault(what); };
        const bool onset = fields[0] == kOnset;
        const bool odds = fields[0] == kFrameOdds;
        // Handled apart because this kind names one phone, not two. Its four fields would
        // otherwise be taken for "WORD EXPECTED OTHER LEAD", with "said" as the word.
        if (fields[0] == kSaidCut) {
            if (fields.size() != 4) throw fault("expected \"said WORD EXPECTED CUT\"");
            if (!IsWordKey(fields[1])) throw fault("the word is not a word key");
            const int expected = IndexOf(fields[2]);
            if (expected < 0) throw fault("unknown phone");
            double cut = 0.0;
            if (!ReadFiniteNumber(fields[3], cut) || std::abs(cut) > kLargestLead)
                throw fault("the cut is not a number within ±10000");
            // Tests whether an entry exists, not its value, so a cut of 0 listed earlier also
            // counts as a repeat.
            if (table.SaidCutOf(fields[1], expected)) throw fault("the cut is listed twice for the word");
            table.SetSaidCut(std::string(fields[1]), expected, cut);
            continue;
        }
        // The condition chooses between two size rules: a line starting with "onset" or "frames"
        // needs exactly five fields, while another line needs three or four.
        if (onset || odds ? fields.size() != 5 : fields.size() != 3 && fields.size() != 4)
            throw fault("expected \"EXPECTED OTHER LEAD\", \"WORD EXPECTED OTHER LEAD\", \"onset WORD "
                        "EXPECTED OTHER RISE\", \"frames WORD EXPECTED OTHER ODDS\" or \"said WORD "
                        "EXPECTED CUT\"");
        // The last three fields are always the two phones and the number, so `first` is 0 for a
        // general pair, 1 for a pair inside a word and 2 after a keyword. The word, if there is
        // one, stands just before them: field 0 or field 1.
        const std::size_t first = fields.size() - 3;
        const std::string_view word = first > 0 ? fields[first - 1] : std::string_view();
        if (first > 0 && !IsWordKey(word)) throw fault("the word is not a word key");
        const int expected = IndexOf(fields[first]);
        const int other = IndexOf(fields[first + 1]);
        if (expected < 0 || other < 0) throw fault("unknown phone");
        double lead = 0.0;
        if (!ReadFiniteNumber(fields[first + 2], lead) || std::abs(lead) > kLargestLead)
            throw fault(onset  ? "the rise is not a number within ±10000"
                        : odds ? "the odds are not a number within ±10000"
                               : "the lead is not a number within ±10000");
        if (odds) {
            // The setters overwrite silently, so a repeat has to be caught before storing. Each
            // kind looks only in its own table: the same word and pair may have a lead, an onset
            // and frame odds side by side.
            if (table.FrameOddsOf(word, expected, other))
                throw fault("the frame odds are listed twice for the word");
            table.SetFrameOdds(std::string(word), expected, other, lead);
        } else if (onset) {
            if (table.OnsetOf(word, expected, other)) throw fault("the onset is listed twice for the word");
            table.SetOnset(std::string(word), expected, other, lead);
        } else if (first == 1) {
            if (table.OfWord(word, expected, other)) throw fault("the pair is listed twice for the word");
            table.SetForWord(std::string(word), expected, other, lead);
        } else {
            if (table.Of(expected, other)) throw fault("the pair is listed twice");
            table.Set(expected, other, lead);
        }
    }
    return table;
}

const CompetitorOffsets& CompetitorOffsets::Shipped() {
    // Kept once read; a server made before the resources have a root tries again the next time.
    static std::mutex lock;
    static std::unique_ptr<const CompetitorOffsets> shipped;
    // Lets a failed read still return a reference that stays valid. A caller that keeps it goes on
    // seeing an empty table even after a later call succeeds.
    static const CompetitorOffsets none;
    std::lock_guard<std::mutex> hold(lock);
    // Once set, the table is never replaced, so the returned reference can be used after the lock
    // is released.
    if (shipped) return *shipped;
    const auto text = engine::Resources::Instance().LoadText("server/competitor_offsets");
    if (!text) {
        engine::LogWarning("VOICE SERVER: no competitor offsets; every pair uses the default lead");
        return none;
    }
    try {
        // Assigned only after Parse has returned, so a faulty text leaves `shipped` null and the
        // next call reads, and logs, again.
        shipped = std::make_unique<const CompetitorOffsets>(Parse(*text));
    } catch (const std::runtime_error& error) {
        engine::LogError(std::string("VOICE SERVER: ") + error.what());
        return none;
    }
    return *shipped;
}

// Each index is checked by itself, because an `other` that is too large would still give a
// position inside the array, in the next phone's row. With 40 phones, expected 2 and other 5 are
// at 2 * 40 + 5 = 85.
std::optional<double> CompetitorOffsets::Of(int expected, int other) const {
    const std::size_t n = PhoneCount();
    if (expected < 0 || other < 0 || static_cast<std::size_t>(expected) >= n ||
        static_cast<std::size_t>(other) >= n)
        return std::nullopt;
    return leads_[static_cast<std::size_t>(expected) * n + static_cast<std::size_t>(other)];
}

void CompetitorOffsets::Set(int expected, int other, double lead) {
    leads_.at(static_cast<std::size_t>(expected) * PhoneCount() + static_cast<std::size_t>(other)) = lead;
}

std::optional<double> CompetitorOffsets::OfWord(std::string_view word, int expected, int other) const {
    return FindIn(words_, word, expected, other);
}

void CompetitorOffsets::SetForWord(const std::string& word, int expected, int other, double lead) {
    // Checked before operator[] creates the word, so a refused pair leaves no empty entry behind
    // to make Empty answer false. The other setters by word keep the same order.
    CheckPhones(expected, other);
    words_[word][{expected, other}] = lead;
}

std::optional<double> CompetitorOffsets::OnsetOf(std::string_view word, int expected, int other) const {
    return FindIn(onsets_, word, expected, other);
}

bool CompetitorOffsets::HasOnsets(std::string_view word, int expected) const {
    return AnyFor(onsets_, word, expected);
}

void CompetitorOffsets::SetOnset(const std::string& word, int expected, int other, double rise) {
    CheckPhones(expected, other);
    onsets_[word][{expected, other}] = rise;
}

std::optional<double> CompetitorOffsets::FrameOddsOf(std::string_view word, int expected, int other) const {
    return FindIn(frame_odds_, word, expected, other);
}

bool CompetitorOffsets::HasFrameOdds(std::string_view word, int expected) const {
    return AnyFor(frame_odds_, word, expected);
}

void CompetitorOffsets::SetFrameOdds(const std::string& word, int expected, int other, double odds) {
    CheckPhones(expected, other);
    frame_odds_[word][{expected, other}] = odds;
}

std::optional<double> CompetitorOffsets::SaidCutOf(std::string_view word, int expected) const {
    const auto found = said_cuts_.find(word);
    if (found == said_cuts_.end()) return std::nullopt;
    const auto cut = found->second.find(expected);
    if (cut == found->second.end()) return std::nullopt;
    return cut->second;
}

void CompetitorOffsets::SetSaidCut(const std::string& word, int expected, double cut) {
    // A cut concerns one phone, which is passed twice to meet the check for pairs.
    CheckPhones(expected, expected);
    said_cuts_[word][expected] = cut;
}

// The array of leads has its full size from construction, so its slots must be looked at one by
// one; the maps are empty until a setter adds to them.
bool CompetitorOffsets::Empty() const {
    return words_.empty() && onsets_.empty() && frame_odds_.empty() && said_cuts_.empty() &&
           std::none_of(leads_.begin(), leads_.end(), [](const auto& lead) { return lead.has_value(); });
}

// Walks the phones by index and the maps in their sorted order, so equal tables give the same text
// whatever order they were filled in.
std::string CompetitorOffsets::ToText() const {
    std::string text;
    const auto& phones = ModelPhones();
    for (std::size_t e = 0; e < phones.size(); ++e) {
        for (std::size_t o = 0; o < phones.size(); ++o) {
            const auto lead = Of(static_cast<int>(e), static_cast<int>(o));
            if (!lead) continue;
            text += phones[e] + " " + phones[o] + " " + Decimal(*lead) + "\n";
        }
    }
    for (const auto& [word, pairs] : words_) {
        for (const auto& [pair, lead] : pairs) {
            text += word + " " + phones[static_cast<std::size_t>(pair.first)] + " " +
                    phones[static_cast<std::size_t>(pair.second)] + " " + Decimal(lead) + "\n";
        }
    }
    AppendLines(text, kOnset, onsets_);
    AppendLines(text, kFrameOdds, frame_odds_);
    // Written here and not by AppendLines, since a cut has a single phone where the other kinds
    // have a pair.
    for (const auto& [word, cuts] : said_cuts_) {
        for (const auto& [expected, cut] : cuts)
            text += std::string(kSaidCut) + " " + word + " " + phones[static_cast<std::size_t>(expected)] +
                    " " + Decimal(cut) + "\n";
    }
    return text;
}

} // namespace tavimo::server
