/*
 * Checks that an acoustic model definition is read into phones, senones and transition matrices,
 * and that a damaged one is refused. The first two tests build a small valid definition in memory,
 * turn it into bytes and hand those to Parse, the second after spoiling it. The last reads an
 * installed model through Load and is skipped where there is none.
 */
#include "server/acoustic_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "model_definition.h"

namespace tavimo::server {
namespace {

using Senones = AcousticModel::Senones;
using test::Definition;
using test::kAa;
using test::kB;
using test::kSil;
using test::TinyDefinition;

TEST(AcousticModelTest, FindsPhonesAndTheirModelsInContext) {
    const AcousticModel model = AcousticModel::Parse(TinyDefinition().Bytes());
    EXPECT_EQ(model.SenoneCount(), 18);
    EXPECT_EQ(model.PhoneId("SIL"), kSil);
    EXPECT_EQ(model.PhoneId("B"), kB);
    EXPECT_EQ(model.PhoneId("ZH"), -1);
    EXPECT_EQ(model.PhoneName(kAa), "AA");
    // The three phones' own senones take ids 0 to 8 and the context models 9 to 17, which makes
    // the 18 counted above.
    EXPECT_EQ(model.CiSenones(kB), (Senones{6, 7, 8}));
    EXPECT_EQ(model.TransitionMatrixCount(), 3);
    EXPECT_EQ(model.TransitionMatrix(kB), 2);
    // Inside a word wins over the word beginning that models the same triple.
    EXPECT_EQ(model.InContext(kAa, kB, kSil), (Senones{9, 10, 11}));
    // Found though only word ends model it.
    EXPECT_EQ(model.InContext(kB, kAa, kSil), (Senones{12, 13, 14}));
    // With no model for the triple, the lookup falls back to the phone's context-independent
    // senones.
    EXPECT_EQ(model.InContext(kAa, kSil, kB), model.CiSenones(kAa));
    EXPECT_EQ(model.InContext(kSil, kSil, kSil), model.CiSenones(kSil));
    // Phone ids run from 0 to 2, so 3 is the first bad one. It throws and does not take the
    // fallback above.
    EXPECT_THROW(model.InContext(kAa, 3, kSil), std::out_of_range);
    EXPECT_THROW(model.CiSenones(-1), std::out_of_range);
    // A context model's senones lead back to its base phone: 10 lies in AA's 9 to 11, and 13 in
    // B's 12 to 14.
    EXPECT_EQ(model.SenoneBasePhone(2), kSil);
    EXPECT_EQ(model.SenoneBasePhone(10), kAa);
    EXPECT_EQ(model.SenoneBasePhone(13), kB);
}

TEST(AcousticModelTest, RefusesEveryCutAndEveryInconsistency) {
    const std::string whole = TinyDefinition().Bytes();
    for (std::size_t size = 0; size < whole.size(); ++size)
        EXPECT_THROW(AcousticModel::Parse(whole.substr(0, size)), std::runtime_error) << "cut at " << size;

    struct Fault {
        const char* name;
        std::function<void(Definition&)> change;
    };
    // Several bad ids sit just past the last good one, to catch a bound that is off by one: 18 for
    // senones 0 to 17, 3 for phones 0 to 2, 6 for sequences 0 to 5.
    const Fault faults[] = {
        {"signature", [](Definition& d) { d.signature = "BMDG"; }},
        {"version", [](Definition& d) { d.version = 2; }},
        {"senone id past the senones", [](Definition& d) { d.sequences[4][1] = 18; }},
        {"negative senone id", [](Definition& d) { d.sequences[0][0] = -1; }},
        {"senone no phone uses", [](Definition& d) { d.senones = 19; }},
        {"context phone of a missing base phone", [](Definition& d) { d.base_of[1] = 3; }},
        {"tree node pointing past the tree", [](Definition& d) { d.tree[7].down = 13; }},
        {"tree range whose end overflows",
         [](Definition& d) { d.tree[4].down = std::numeric_limits<std::int32_t>::max(); }},
        {"context naming a missing phone", [](Definition& d) { d.tree[9].context = 3; }},
        {"leaf naming a missing model phone", [](Definition& d) { d.tree[10].down = 6; }},
        {"phone naming a missing sequence", [](Definition& d) { d.sequence_of[4] = 6; }},
        {"phone naming a missing transition matrix", [](Definition& d) { d.matrix_of[5] = 3; }},
        {"negative transition matrix", [](Definition& d) { d.matrix_of[0] = -1; }},
        {"no transition matrices", [](Definition& d) { d.matrices = 0; }},
        {"sequence values not three per sequence", [](Definition& d) { d.sequence_values = 17; }},
        // 0x55555556 * 3 wraps to 2 in 32 bits.
        {"sequence count whose value count wraps",
         [](Definition& d) {
             // The two fields agree in 32-bit arithmetic: 1431655766 * 3 is 4294967298, which
             // leaves 2. Only a wider product or a bound on the count tells them apart.
             d.sequence_count = 0x55555556;
             d.sequence_values = 2;
         }},
        {"two emitting states", [](Definition& d) { d.states = 2; }},
        {"fewer than four word positions", [](Definition& d) { d.tree.resize(3); }},
        {"unnamed phone", [](Definition& d) { d.names[1].clear(); }},
        // Nodes below two parents would let a small file walk a huge tree.
        {"node below two parents", [](Definition& d) { d.tree[1].down = 4; }},
        {"context leading back to a word position", [](Definition& d) { d.tree[7].down = 0; }},
    };
    for (const Fault& fault : faults) {
        // A fresh copy for each fault, so that a refusal can only come from this one change.
        Definition definition = TinyDefinition();
        fault.change(definition);
        EXPECT_THROW(AcousticModel::Parse(definition.Bytes()), std::runtime_error) << fault.name;
    }
}

TEST(AcousticModelTest, LoadsTheInstalledModel) {
    const std::filesystem::path definition =
        std::filesystem::path(TAVIMO_SPHINX_MODEL_DIR) / "en-us" / "mdef";
    if (!std::filesystem::exists(definition)) GTEST_SKIP() << "no acoustic model at " << definition;
    const AcousticModel model = AcousticModel::Load(definition);
    // ZH at 41 and a throw at 42 fix the phone count at 42, which the loop below relies on.
    EXPECT_EQ(model.PhoneName(41), "ZH");
    EXPECT_THROW(model.PhoneName(42), std::out_of_range);
    ASSERT_GE(model.PhoneId("SIL"), 0);
    std::set<Senones> distinct;
    for (int phone = 0; phone < 42; ++phone) {
        const Senones& senones = model.CiSenones(phone);
        for (const int senone : senones) {
            EXPECT_GE(senone, 0);
            EXPECT_LT(senone, model.SenoneCount());
        }
        distinct.insert(senones);
    }
    EXPECT_EQ(distinct.size(), 42u);
    const int ae = model.PhoneId("AE");
    const Senones& cat = model.InContext(ae, model.PhoneId("K"), model.PhoneId("T"));
    // Equality would mean that AE between K and T was not found and the lookup fell back.
    EXPECT_NE(cat, model.CiSenones(ae));
    for (const int senone : cat)
        EXPECT_LT(senone, model.SenoneCount());
}

} // namespace
} // namespace tavimo::server
