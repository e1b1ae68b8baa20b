#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::server {

// Per pair of phones, how far the second phone's fit may lead the first's (per frame) in speech that
// says the first: the point beyond which the second is heard instead. Trained by `tavimo voice-train`
// on speakers' recordings and shipped as text, one pair a line: "EXPECTED OTHER LEAD" (phones of
// ModelPhones, the lead a decimal number); empty lines and lines starting with "#" are skipped.
class CompetitorOffsets {
public:
    CompetitorOffsets();

    // Throws std::runtime_error naming the line when a line does not read, names a phone the model lacks,
    // repeats a pair or gives a lead outside [-10000, 10000].
    static CompetitorOffsets Parse(std::string_view text);
    // The shipped table, the resource "server/competitor_offsets", read on first success; empty (and
    // logged) while it is missing or does not read. Any thread may call.
    static const CompetitorOffsets& Shipped();

    std::optional<double> Of(int expected, int other) const; // indexes into ModelPhones
    void Set(int expected, int other, double lead);
    bool Empty() const;
    // The table as Parse reads it, pairs in ModelPhones order.
    std::string ToText() const;

private:
    std::vector<std::optional<double>> leads_; // expected * phones + other
};

} // namespace tavimo::server
