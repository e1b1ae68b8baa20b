#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimo::server {

// Per pair of phones, how far the second phone's fit may lead the first's (per frame) in speech that
// says the first: the point beyond which the second is heard instead. Trained by `tavimo voice-train`
// and shipped as text, one pair a line: "EXPECTED OTHER LEAD" (phones of ModelPhones, the lead a
// decimal number), learnt on speakers' recordings, or "WORD EXPECTED OTHER LEAD" for that pair inside
// one word key, learnt on clear readings of the words the accent catalogue lists and of their accented
// alternates (there the lead is the point itself, with no margin to add); empty lines and lines starting
// with "#" are skipped. A line "onset WORD EXPECTED OTHER RISE" says that inside that word, OTHER (a
// stop) is heard in place of EXPECTED wherever the loudness around EXPECTED's frames rises by more
// than RISE decibels from one frame to the next (its burst), whatever the leads say. A line "frames WORD
// EXPECTED OTHER ODDS" says that inside that word, OTHER is heard in place of EXPECTED wherever the
// accent frame classifier's mean log chance of OTHER over EXPECTED's frames, less its mean log chance of
// EXPECTED, passes ODDS, whatever the leads say. A line "said WORD EXPECTED CUT" says that inside that
// word, EXPECTED (a sound an accent drops) is said exactly where the accent frame classifier's mean log
// chance of it over its frames, less that of the likeliest of the phones either side of it in the word
// and silence (SaidMargin), reaches CUT, whatever its support says.
class CompetitorOffsets {
public:
    CompetitorOffsets();

    // Throws std::runtime_error naming the line when a line does not read, names a phone the model lacks
    // or a word key of other than upper-case letters, digits, "'", "_", "-" and ".", repeats a pair (of a
    // word, or an onset of a word) or a word's cut for a phone, or gives a number outside [-10000, 10000].
    static CompetitorOffsets Parse(std::string_view text);
    // The shipped table, the resource "server/competitor_offsets", read on first success; empty (and
    // logged) while it is missing or does not read. Any thread may call.
    static const CompetitorOffsets& Shipped();

    std::optional<double> Of(int expected, int other) const; // indexes into ModelPhones
    void Set(int expected, int other, double lead);
    // The pair's lead inside `word` (a word key), when the table has one of its own.
    std::optional<double> OfWord(std::string_view word, int expected, int other) const;
    void SetForWord(const std::string& word, int expected, int other, double lead);
    // The rise past which `other` is heard in place of `expected` inside `word`, when the table has one.
    std::optional<double> OnsetOf(std::string_view word, int expected, int other) const;
    // Whether any onset is listed for `expected` inside `word` (so that the loudness need not be read).
    bool HasOnsets(std::string_view word, int expected) const;
    void SetOnset(const std::string& word, int expected, int other, double rise);
    // The log odds past which `other` is heard in place of `expected` inside `word`, when the table has
    // them.
    std::optional<double> FrameOddsOf(std::string_view word, int expected, int other) const;
    // Whether any frame odds are listed for `expected` inside `word` (so that the chances need not be read).
    bool HasFrameOdds(std::string_view word, int expected) const;
    void SetFrameOdds(const std::string& word, int expected, int other, double odds);
    // The margin past which `expected` counts as said inside `word`, when the table has one.
    std::optional<double> SaidCutOf(std::string_view word, int expected) const;
    void SetSaidCut(const std::string& word, int expected, double cut);
    bool Empty() const;
    // The table as Parse reads it: pairs in ModelPhones order, then words in key order, then onsets, frame
    // odds and cuts for said phones in key order.
    std::string ToText() const;

private:
    std::vector<std::optional<double>> leads_; // expected * phones + other
    std::map<std::string, std::map<std::pair<int, int>, double>, std::less<>> words_;
    std::map<std::string, std::map<std::pair<int, int>, double>, std::less<>> onsets_;
    std::map<std::string, std::map<std::pair<int, int>, double>, std::less<>> frame_odds_;
    std::map<std::string, std::map<int, double>, std::less<>> said_cuts_;
};

} // namespace tavimo::server
