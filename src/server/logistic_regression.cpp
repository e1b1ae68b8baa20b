/*
 * Fits the weights of a yes/no model to labelled rows and evaluates them. Each round of
 * FitLogistic predicts every row through LogisticLogOdds, sums the gradient and Hessian of the
 * penalised loss, and has SolveSymmetric turn them into a Newton step. The intercept sits behind
 * the column weights throughout, as if each row ended in a constant 1.
 */
#include "server/logistic_regression.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tavimo::server {
namespace {

constexpr int kIterations = 25;
constexpr double kConverged = 1e-8;

// Solves a x = b for a symmetric positive definite `a` (n x n, row-major) by Cholesky; `a` is overwritten.
std::vector<double> SolveSymmetric(std::vector<double>& a, std::vector<double> b, std::size_t n) {
    // Factors a into L times its transpose, writing L over the lower triangle. For rows (4, 2) and
    // (2, 5), L has rows (2, 0) and (1, 2).
    for (std::size_t j = 0; j < n; ++j) {
        double diagonal = a[j * n + j];
        for (std::size_t k = 0; k < j; ++k)
            diagonal -= a[j * n + k] * a[j * n + k];
        // Written as a negation so that a NaN pivot throws too, rather than spreading into the
        // weights.
        if (!(diagonal > 0.0)) throw std::runtime_error("logistic fit: the problem is not well posed");
        a[j * n + j] = std::sqrt(diagonal);
        for (std::size_t i = j + 1; i < n; ++i) {
            double value = a[i * n + j];
            for (std::size_t k = 0; k < j; ++k)
                value -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = value / a[j * n + j];
        }
    }
    // Forward substitution: solves L y = b, leaving y in b.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < i; ++k)
            b[i] -= a[i * n + k] * b[k];
        b[i] /= a[i * n + i];
    }
    // Back substitution with the transpose of L, hence the swapped indices. The test decrements i,
    // so the unsigned index stops after 0 without wrapping.
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t k = i + 1; k < n; ++k)
            b[i] -= a[k * n + i] * b[k];
        b[i] /= a[i * n + i];
    }
    return b;
}

} // namespace

// Needs exactly one more weight than the row has values, or the intercept would be taken for a
// column's weight.
double LogisticLogOdds(const std::vector<double>& weights, const std::vector<double>& row) {
    double z = weights.back();
    for (std::size_t i = 0; i < row.size(); ++i)
        z += weights[i] * row[i];
    return z;
}

std::vector<double> FitLogistic(const std::vector<std::vector<double>>& rows, const std::vector<int>& labels,
                                double l2) {
    if (rows.empty() || rows.size() != labels.size())
        throw std::invalid_argument("logistic fit: rows and labels do not match");
    const std::size_t columns = rows.front().size();
    for (const auto& row : rows) {
        if (row.size() != columns) throw std::invalid_argument("logistic fit: rows differ in length");
    }
    const std::size_t n = columns + 1;
    std::vector<double> weights(n, 0.0);
    for (int iteration = 0; iteration < kIterations; ++iteration) {
        std::vector<double> gradient(n, 0.0), hessian(n * n, 0.0);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Labels are 0 or 1, matching the probability p. With all weights 0, p is 0.5, so a
            // label of 1 gives a residual of -0.5 and a curvature of 0.25.
            const double p = 1.0 / (1.0 + std::exp(-LogisticLogOdds(weights, rows[r])));
            const double residual = p - labels[r];
            // The floor keeps a row's curvature above zero when p rounds to 0 or 1.
            const double curvature = std::max(p * (1.0 - p), 1e-12);
            auto value = [&](std::size_t i) { return i < columns ? rows[r][i] : 1.0; };
            for (std::size_t i = 0; i < n; ++i) {
                const double xi = value(i);
                gradient[i] += residual * xi;
                for (std::size_t j = 0; j <= i; ++j)
                    hessian[i * n + j] += curvature * xi * value(j);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < i; ++j)
                hessian[j * n + i] = hessian[i * n + j];
        }
        for (std::size_t i = 0; i < columns; ++i) {
            gradient[i] += l2 * weights[i];
            hessian[i * n + i] += l2;
        }
        hessian[columns * n + columns] += 1e-9;
        // Rows (1) and (-1) with labels 1 and 0 and l2 = 0.5 give the column gradient -1 and
        // Hessian 1, so its weight moves from 0 to 1. The solver overwrites the Hessian, which is
        // rebuilt each round.
        const std::vector<double> step = SolveSymmetric(hessian, gradient, n);
        double largest = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            weights[i] -= step[i];
            largest = std::max(largest, std::abs(step[i]));
        }
        // Without convergence the loop ends after kIterations, and the last weights are returned
        // with no error.
        if (largest < kConverged) break;
    }
    return weights;
}

} // namespace tavimo::server
