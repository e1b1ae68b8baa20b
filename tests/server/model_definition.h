#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/acoustic_model.h"
#include "server/tied_mixture_model.h"

namespace tavimo::server::test {

struct TreeNode {
    std::int16_t context;
    std::int16_t children;
    std::int32_t down;
};

// A definition in parts, so each fault case changes one of them before the bytes are written.
struct Definition {
    std::string signature = "BMDF";
    std::int32_t version = 1;
    std::string description = "tiny test model\n";
    std::int32_t states = 3;
    std::vector<std::string> names;
    std::vector<TreeNode> tree;
    std::vector<std::int32_t> sequence_of; // per model phone
    std::vector<std::int32_t> matrix_of;   // per model phone
    std::vector<std::uint8_t> base_of;     // per context phone, after the base phones
    std::int32_t matrices = 0;
    std::vector<AcousticModel::Senones> sequences;
    std::int32_t senones = 0;
    std::int32_t sequence_count = 0;
    std::int32_t sequence_values = 0;

    std::string Bytes() const;
};

constexpr int kSil = 0, kAa = 1, kB = 2;

// SIL, AA and B with senones 3i..3i+2; AA between B and SIL inside words (phone 3) and at word
// beginnings (phone 5); B between AA and SIL only at word ends (phone 4). Every model phone has its
// own sequence, phone p's being senones 3p..3p+2.
Definition TinyDefinition();

// A model of the tiny definition's three phones: one stream of one value, four Gaussians per codebook
// at 0, 1, 2 and 3 (codebook c's shifted by c), weights that favour the senone's own Gaussian.
TiedMixtureModel TinyMixtures();

} // namespace tavimo::server::test
