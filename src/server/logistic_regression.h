#pragma once

#include <vector>

namespace tavimo::server {

// A logistic model fitted by Newton's method with an L2 penalty of `l2` on every weight but the
// intercept (the last weight returned; the others follow the columns of `rows`). Columns should be on
// comparable scales for the penalty to mean the same for each. Throws std::invalid_argument when the
// rows are empty or not all as long, or the labels are not as many as the rows.
std::vector<double> FitLogistic(const std::vector<std::vector<double>>& rows, const std::vector<int>& labels,
                                double l2);

// The model's log-odds for one row.
double LogisticLogOdds(const std::vector<double>& weights, const std::vector<double>& row);

} // namespace tavimo::server
