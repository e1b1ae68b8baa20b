#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavimo::server {

// The Gaussians of a means or a variances file: for each codebook and feature stream, `densities`
// vectors of the stream's length.
struct GaussianFile {
    int codebooks = 0;
    int streams = 0;
    int densities = 0;
    std::vector<int> stream_lengths;
    // [codebook][stream][density][dimension], the streams of a codebook one after another.
    std::vector<float> values;

    // Throws std::runtime_error, its message starting with `what`, when the bytes are cut short, count
    // what they do not hold, or hold a value that is not a finite number.
    static GaussianFile Parse(std::string_view bytes, const std::string& what);
};

// The 8-bit mixture weights of every senone ("sendump"): for each feature stream and density, the
// negated log weight of every senone, in the decoder's log units shifted right by 10 bits.
struct MixtureWeights {
    int streams = 0;
    int densities = 0;
    int senones = 0;
    std::vector<std::uint8_t> values; // [stream][density][senone]

    // Throws std::runtime_error naming the fault when the bytes are cut short, count what they do not
    // hold, or are clustered weights (which this model does not use).
    static MixtureWeights Parse(std::string_view bytes);
};

// A phonetically tied acoustic model's Gaussians and mixture weights, read from its folder and checked
// against each other.
struct TiedMixtureModel {
    GaussianFile means;
    GaussianFile variances;
    MixtureWeights weights;

    // Reads "means", "variances" and "sendump" of `folder`; throws std::runtime_error naming the file
    // and the fault when one cannot be read, or when they describe different models.
    static TiedMixtureModel Load(const std::filesystem::path& folder);
};

} // namespace tavimo::server
