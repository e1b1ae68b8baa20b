/*
 * Builds small model files in memory and checks that sound ones are read and that damaged or
 * mismatched ones throw std::runtime_error. Gaussians and Weights each hold a valid file field by
 * field; a test alters a field, calls Bytes() and hands the result to Parse, or writes it to a
 * temporary folder for TiedMixtureModel::Load. The counts are fields apart from the data they
 * describe, so a test can make the two disagree. The last test reads the installed model and is
 * skipped where there is none.
 */
#include "server/tied_mixture_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_folders.h"

namespace tavimo::server {
namespace {

// Appends the value's bytes in the host's order. The argument's type sets the width of the field,
// so counts and lengths must arrive as 32-bit integers.
template <typename T> void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A means or variances file in parts, so each fault case changes one of them before the bytes are
// written: 2 codebooks, streams of 2 and 1 values, 3 densities.
struct Gaussians {
    std::string header = "s3\nversion 1.0\nchksum0 yes\nendhdr\n";
    std::uint32_t mark = 0x11223344u;
    std::vector<std::int32_t> counts = {2, 2, 3}; // codebooks, streams, densities
    std::vector<std::int32_t> lengths = {2, 1};
    // 2 codebooks x 3 densities x (2 + 1) stream values = 18. Nothing recomputes it, so a test
    // that changes counts or lengths and still wants a consistent file must set this and resize
    // values too.
    std::int32_t value_count = 18;
    std::vector<float> values = std::vector<float>(18, 0.5f);
    // These four bytes stay the same whatever the values are, so the tests parse files whose
    // checksum was never computed.
    std::string trailer = "sum!";

    std::string Bytes() const {
        std::string out = header;
        Put(out, mark);
        for (const std::int32_t count : counts)
            Put(out, count);
        for (const std::int32_t length : lengths)
            Put(out, length);
        Put(out, value_count);
        for (const float value : values)
            Put(out, value);
        return out + trailer;
    }
};

// Mixture weights as the model ships them: texts with their lengths, a 0, the rows and columns, then
// 2 streams of 3 densities of 4 senones.
struct Weights {
    // The explicit lengths keep the closing zero byte: built from the plain literal, "title\0"
    // would stop at 5 bytes instead of 6.
    std::vector<std::string> texts = {std::string("title\0", 6), std::string("cluster_count 0\0", 16),
                                      std::string("feature_count 2\0", 16), "!!!"};
    std::int32_t densities = 3;
    std::int32_t senones = 4;
    // 2 streams x 3 densities x 4 senones = 24 weights of one byte each.
    std::string values = std::string(24, '\x07');

    std::string Bytes() const {
        std::string out;
        for (const std::string& text : texts) {
            Put(out, static_cast<std::int32_t>(text.size()));
            out += text;
        }
        // No count of texts is written; a length of 0 ends them, so a text placed before this
        // point must not be empty.
        Put(out, std::int32_t{0});
        Put(out, densities);
        Put(out, senones);
        return out + values;
    }
};

TEST(TiedMixtureModelTest, ReadsGaussiansAndWeights) {
    Gaussians gaussians;
    // This is the last of the 18 values, so reading it back shows that the parser reached the end.
    // A float holds -2.25 exactly, which lets the check below ask for equality.
    gaussians.values[17] = -2.25f;
    const GaussianFile file = GaussianFile::Parse(gaussians.Bytes(), "means");
    EXPECT_EQ(file.codebooks, 2);
    EXPECT_EQ(file.streams, 2);
    EXPECT_EQ(file.densities, 3);
    EXPECT_EQ(file.stream_lengths, (std::vector<int>{2, 1}));
    ASSERT_EQ(file.values.size(), 18u);
    EXPECT_EQ(file.values[17], -2.25f);
    gaussians.trailer.clear();
    EXPECT_EQ(GaussianFile::Parse(gaussians.Bytes(), "means").values.size(), 18u) << "the checksum may go";

    Weights weights;
    // The top bit is set: 0x9e is 158 unsigned but -98 as a signed char, so the check below fails
    // if weights are sign-extended.
    weights.values[23] = '\x9e';
    const MixtureWeights read = MixtureWeights::Parse(weights.Bytes());
    EXPECT_EQ(read.streams, 2);
    EXPECT_EQ(read.densities, 3);
    EXPECT_EQ(read.senones, 4);
    ASSERT_EQ(read.values.size(), 24u);
    EXPECT_EQ(read.values[23], 0x9e);
}

TEST(TiedMixtureModelTest, RefusesEveryCutAndEveryInconsistency) {
    const std::string gaussians = Gaussians().Bytes();
    // The last cut tried is 5 bytes short. Taking off exactly the 4 checksum bytes leaves a file
    // that parses, as the test above expects.
    for (std::size_t size = 0; size + 4 < gaussians.size(); ++size)
        EXPECT_THROW(GaussianFile::Parse(gaussians.substr(0, size), "means"), std::runtime_error)
            << "cut at " << size;
    const std::string weights = Weights().Bytes();
    // Weights have no optional tail, so here each shorter length must be refused.
    for (std::size_t size = 0; size < weights.size(); ++size)
        EXPECT_THROW(MixtureWeights::Parse(weights.substr(0, size)), std::runtime_error) << "cut at " << size;

    struct GaussianFault {
        const char* name;
        std::function<void(Gaussians&)> change;
    };
    const GaussianFault gaussian_faults[] = {
        {"another byte order", [](Gaussians& g) { g.mark = 0x44332211u; }},
        {"no codebooks", [](Gaussians& g) { g.counts[0] = 0; }},
        {"more codebooks than a byte names", [](Gaussians& g) { g.counts[0] = 257; }},
        {"negative densities", [](Gaussians& g) { g.counts[2] = -3; }},
        {"stream of no values", [](Gaussians& g) { g.lengths[1] = 0; }},
        {"count that is not the product", [](Gaussians& g) { g.value_count = 17; }},
        {"more bytes than a checksum", [](Gaussians& g) { g.trailer = "checksum"; }},
        {"not a number", [](Gaussians& g) { g.values[4] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite", [](Gaussians& g) { g.values[0] = std::numeric_limits<float>::infinity(); }},
    };
    // Each fault is applied to a fresh valid file, so a refusal can only come from that one
    // change.
    for (const GaussianFault& fault : gaussian_faults) {
        Gaussians g;
        fault.change(g);
        EXPECT_THROW(GaussianFile::Parse(g.Bytes(), "means"), std::runtime_error) << fault.name;
    }

    struct WeightFault {
        const char* name;
        std::function<void(Weights&)> change;
    };
    const WeightFault weight_faults[] = {
        {"clustered weights", [](Weights& w) { w.texts[1] = std::string("cluster_count 16\0", 17); }},
        {"no feature count", [](Weights& w) { w.texts.erase(w.texts.begin() + 2); }},
        {"feature count that is no number", [](Weights& w) { w.texts[2] = "feature_count two"; }},
        {"text longer than the format allows", [](Weights& w) { w.texts[3] = std::string(1000, 'x'); }},
        {"no densities", [](Weights& w) { w.densities = 0; }},
        {"more senones than scores hold", [](Weights& w) { w.senones = 40000; }},
        {"bytes after the weights", [](Weights& w) { w.values += "x"; }},
    };
    for (const WeightFault& fault : weight_faults) {
        Weights w;
        fault.change(w);
        EXPECT_THROW(MixtureWeights::Parse(w.Bytes()), std::runtime_error) << fault.name;
    }
    std::string swapped = weights;
    // On a little-endian host the length 6 is stored as 06 00 00 00; swapped, it reads as
    // 100663296, far more than the file holds.
    std::swap(swapped[0], swapped[3]); // the title's length in the other byte order
    EXPECT_THROW(MixtureWeights::Parse(swapped), std::runtime_error);
}

// A model folder whose files describe different models is refused, naming what does not fit.
TEST(TiedMixtureModelTest, RefusesFilesOfDifferentModels) {
    const test::TempFolder folder;
    test::WriteFile(folder / "means", Gaussians().Bytes());
    Gaussians wider;
    wider.counts[2] = 4;
    // 2 x 4 x 3 = 24, so this file is valid by itself and only a comparison with the means can
    // refuse it.
    wider.value_count = 24;
    wider.values.resize(24, 1.0f);
    test::WriteFile(folder / "variances", wider.Bytes());
    Weights weights;
    test::WriteFile(folder / "sendump", weights.Bytes());
    EXPECT_THROW(TiedMixtureModel::Load(folder.path()), std::runtime_error);
    test::WriteFile(folder / "variances", Gaussians().Bytes());
    // Replacing the variances alone makes the folder load, which shows that they caused the
    // refusal above and that these weights fit.
    EXPECT_NO_THROW(TiedMixtureModel::Load(folder.path()));
    weights.texts[2] = std::string("feature_count 3\0", 16);
    // The third stream adds 3 densities x 4 senones = 12 bytes, so the weights agree with their
    // own counts and differ only from the Gaussians.
    weights.values += std::string(12, '\x07');
    test::WriteFile(folder / "sendump", weights.Bytes());
    try {
        TiedMixtureModel::Load(folder.path());
        ADD_FAILURE() << "weights of 3 streams were taken for Gaussians of 2";
    } catch (const std::runtime_error& fault) {
        // The type of the exception is not enough here: another fault in the folder would throw
        // the same one, so the message must name the weights.
        EXPECT_NE(std::string(fault.what()).find("mixture weights"), std::string::npos) << fault.what();
    }
    std::filesystem::remove(folder / "means");
    EXPECT_THROW(TiedMixtureModel::Load(folder.path()), std::runtime_error);
}

TEST(TiedMixtureModelTest, ReadsTheInstalledModel) {
    const std::filesystem::path hmm = std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us";
    if (!std::filesystem::exists(hmm / "sendump")) GTEST_SKIP() << "no acoustic model in " << hmm;
    const TiedMixtureModel model = TiedMixtureModel::Load(hmm);
    EXPECT_EQ(model.means.codebooks, 42);
    EXPECT_EQ(model.means.stream_lengths, (std::vector<int>{13, 13, 13}));
    EXPECT_EQ(model.weights.densities, model.means.densities);
    EXPECT_EQ(model.weights.senones, 5126);
}

} // namespace
} // namespace tavimo::server
