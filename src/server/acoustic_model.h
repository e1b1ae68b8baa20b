#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::server {

// The phone inventory of the acoustic model, read from its binary model definition: the
// context-independent phones with their three senones, and the senones of each phone between a left
// and a right neighbour. Scoring judges a phone by comparing these models over the same frames.
// Immutable once read, so any number of threads may share one.
class AcousticModel {
public:
    using Senones = std::array<int, 3>;

    // Throws std::runtime_error naming the fault when `bytes` is not a whole, consistent definition
    // with three emitting states per phone.
    static AcousticModel Parse(std::string_view bytes);
    // Parse of the file; throws std::runtime_error when it cannot be read.
    static AcousticModel Load(const std::filesystem::path& definition);

    int SenoneCount() const { return senone_count_; }
    int PhoneCount() const { return static_cast<int>(names_.size()); }
    // The phone's index, or -1 when the model has no such phone ("SIL" is silence).
    int PhoneId(std::string_view name) const;
    const std::string& PhoneName(int phone) const { return names_.at(static_cast<std::size_t>(phone)); }

    int TransitionMatrixCount() const { return matrix_count_; }
    // The transition matrix of the context-independent phone (see TransitionMatrices).
    int TransitionMatrix(int phone) const { return ci_matrix_.at(static_cast<std::size_t>(phone)); }

    // The senones of the context-independent phone.
    const Senones& CiSenones(int phone) const { return ci_.at(static_cast<std::size_t>(phone)); }
    // The base phone whose models use the senone first: its codebook in a phonetically tied model.
    int SenoneBasePhone(int senone) const { return senone_base_.at(static_cast<std::size_t>(senone)); }

    // The senones of `base` after `left` and before `right`. Models trained inside words are preferred
    // (the most data stands behind them), then those of word beginnings, ends and single-phone words;
    // without any, the context-independent phone's.
    const Senones& InContext(int base, int left, int right) const;

private:
    std::vector<std::string> names_;
    std::vector<Senones> ci_;
    std::vector<std::int32_t> ci_matrix_;
    std::vector<Senones> sequences_; // one per model phone
    // Model phone of (base, left, right) for the preferred word position, -1 when none.
    std::vector<std::int32_t> in_context_;
    std::vector<std::int16_t> senone_base_;
    int senone_count_ = 0;
    int matrix_count_ = 0;
};

} // namespace tavimo::server
