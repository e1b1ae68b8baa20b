/*
 * Builds a tiny acoustic model in memory: a definition that can be written out as the bytes of a
 * file, and Gaussian mixtures of matching size. TinyDefinition fills the parts, a test may change
 * one, and Bytes then writes them in a fixed order without checking that they agree, so a wrong
 * part reaches the reader as it is.
 */
#include "model_definition.h"

#include <algorithm>

namespace tavimo::server::test {

std::string Definition::Bytes() const {
    std::string out = signature;
    // Copies the value as it lies in memory, so the argument's type sets the width written and the
    // host sets the byte order. That is why sizes are cast to a fixed width first.
    auto put = [&out](auto value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(version);
    put(static_cast<std::int32_t>(description.size()));
    out += description;
    const std::int32_t counts[10] = {static_cast<std::int32_t>(names.size()),
                                     static_cast<std::int32_t>(sequence_of.size()),
                                     states,
                                     static_cast<std::int32_t>(names.size() * 3),
                                     senones,
                                     matrices,
                                     sequence_count,
                                     3,
                                     static_cast<std::int32_t>(tree.size()),
                                     0};
    for (const std::int32_t count : counts)
        put(count);
    for (const std::string& name : names)
        out.append(name.c_str(), name.size() + 1);
    // Pads to a multiple of four counted from the start of the output. The tiny definition has 77
    // bytes here, so three zeros bring it to 80; an aligned size gets none.
    out.append((4 - out.size() % 4) % 4, '\0');
    for (const TreeNode& node : tree) {
        put(node.context);
        put(node.children);
        put(node.down);
    }
    for (std::size_t p = 0; p < sequence_of.size(); ++p) {
        put(sequence_of[p]);
        put(matrix_of[p]);
        // Index into base_of, which starts after the base phones: with three names, phone 4 reads
        // entry 1, which is B. For a base phone it is 0 and goes unused.
        const std::size_t context = p - std::min(p, names.size());
        const char attributes[4] = {0, p < names.size() ? '\0' : static_cast<char>(base_of.at(context)), 0,
                                    0};
        out.append(attributes, 4);
    }
    put(sequence_values);
    for (const AcousticModel::Senones& sequence : sequences)
        for (const int senone : sequence)
            put(static_cast<std::int16_t>(senone));
    return out;
}

Definition TinyDefinition() {
    Definition d;
    d.names = {"SIL", "AA", "B"};
    // `down` is the index of the first child, or a model phone where a node has no children. AA
    // between B and SIL inside a word goes from node 0 to 4, 7 and 10, which names phone 3.
    d.tree = {
        {0, 1, 4},    {1, 1, 5},    {2, 1, 6},    {3, 0, -1}, // inside, begin, end, single
        {kAa, 1, 7},  {kAa, 1, 8},  {kB, 1, 9},               // base phones
        {kB, 1, 10},  {kB, 1, 11},  {kAa, 1, 12},             // left contexts
        {kSil, 0, 3}, {kSil, 0, 5}, {kSil, 0, 4},             // right contexts -> model phones
    };
    d.sequence_of = {0, 1, 2, 3, 4, 5};
    d.matrix_of = {0, 1, 2, 1, 2, 1};
    d.base_of = {kAa, kB, kAa};
    d.matrices = 3;
    for (int p = 0; p < 6; ++p)
        d.sequences.push_back({3 * p, 3 * p + 1, 3 * p + 2});
    d.senones = 18;
    d.sequence_count = 6;
    d.sequence_values = 18;
    return d;
}

TiedMixtureModel TinyMixtures() {
    TiedMixtureModel model;
    for (GaussianFile* file : {&model.means, &model.variances}) {
        file->codebooks = 3;
        file->streams = 1;
        file->densities = 4;
        file->stream_lengths = {1};
        file->values.assign(12, 1.0f);
    }
    // Four values per codebook: i = 6 is codebook 1, density 2, so its mean is 3.
    for (std::size_t i = 0; i < 12; ++i)
        model.means.values[i] = static_cast<float>(i % 4 + i / 4);
    model.weights.streams = 1;
    model.weights.densities = 4;
    model.weights.senones = 18;
    model.weights.values.assign(4 * 18, 150);
    // Rows are densities, columns senones, and the low value marks the favoured Gaussian: senone 5
    // gets its 10 in row 1, at index 23.
    for (std::size_t senone = 0; senone < 18; ++senone)
        model.weights.values[(senone % 4) * 18 + senone] = 10;
    return model;
}

} // namespace tavimo::server::test
