#include "cli/reading_split.h"

#include <algorithm>

namespace tavimo::cli {

std::optional<double> Split(const Readings& readings, const SplitRule& rule) {
    struct Point {
        double value;
        bool accented;
    };
    std::vector<Point> points;
    for (const double value : readings.correct)
        points.push_back({value, false});
    for (const double value : readings.accented)
        points.push_back({value, true});
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.value < b.value; });
    // The cut starts below every point (every correct reading flagged) and walks upwards.
    double correct_past = rule.flag_weight * static_cast<double>(readings.correct.size());
    double accented_short = 0.0;
    std::optional<double> best;
    double best_errors = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].accented)
            accented_short += 1.0;
        else
            correct_past -= rule.flag_weight;
        // Past the last point is no cut; between two equal values is none either.
        if (i + 1 == points.size() || points[i + 1].value == points[i].value) continue;
        const double errors = correct_past + accented_short;
        if (!best || errors <= best_errors) {
            best_errors = errors;
            best = points[i].value + rule.gap_share * (points[i + 1].value - points[i].value);
        }
    }
    // No cut misses every accented reading and flags nothing.
    if (best && best_errors >= static_cast<double>(readings.accented.size())) return std::nullopt;
    return best;
}

} // namespace tavimo::cli
