/*
 * Writes object graphs to bytes, reads them back and expects the same graph. Objects and arrays
 * are held by pointer, so content is compared through a JSON dump, and pointers are compared only
 * where sharing itself is tested. Further tests map graphs to the application's own structures and
 * back, and check how mapping and writing refuse values of the wrong type.
 */
#include <gtest/gtest.h>

#include "nrbf/collections.h"
#include "nrbf/graph_json.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "nrbf/mapping.h"
#include "stored_graph_samples.h"

namespace tavimo::nrbf {
namespace {

// The byte string ends with this call while the returned graph lives on, so the graph must hold
// copies and not views into the bytes.
Value RoundTrip(const Value& value) {
    const std::string bytes = WriteGraph(value);
    return ReadGraph(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string Json(const Value& value) {
    return GraphToJson(value).dump();
}

// Many of the values sit at an edge: a Char beyond 16 bits, a Decimal whose last zero must
// survive, the smallest Int16 and the largest UInt16 and UInt64. The TimeSpan of -36,000,000,000
// ticks is minus one hour.
std::vector<std::pair<PrimitiveType, Value>> EveryPrimitive() {
    return {{PrimitiveType::Boolean, true},
            {PrimitiveType::Byte, uint8_t{200}},
            {PrimitiveType::SByte, int8_t{-100}},
            {PrimitiveType::Char, char32_t{0x1F600}},
            {PrimitiveType::Decimal, Decimal{"-12.50"}},
            {PrimitiveType::Double, -1.0 / 3},
            {PrimitiveType::Int16, int16_t{-32768}},
            {PrimitiveType::Int32, int32_t{-7}},
            {PrimitiveType::Int64, int64_t{1} << 62},
            {PrimitiveType::Single, 0.4f},
            {PrimitiveType::TimeSpan, TimeSpan{-36000000000}},
            {PrimitiveType::DateTime, DateTime{samples::kTicks, DateTimeKind::Local}},
            {PrimitiveType::UInt16, uint16_t{65535}},
            {PrimitiveType::UInt32, uint32_t{4000000000u}},
            {PrimitiveType::UInt64, ~uint64_t{0}}};
}

TEST(GraphRoundTrip, EveryPrimitiveAsTypedMemberAndAsBoxedValue) {
    std::vector<std::pair<std::string, MemberType>> members;
    std::vector<Value> values;
    // Members and values are matched by position, so each pass adds to both in the same order:
    // first under the primitive's own type, then boxed in a member that takes any object.
    for (const auto& [type, value] : EveryPrimitive()) {
        members.emplace_back(PrimitiveTypeName(type), MemberType::Of(type));
        values.push_back(value);
        members.emplace_back(std::string("boxed") + PrimitiveTypeName(type), MemberType::AnyObject());
        values.push_back(value);
    }
    const Value graph = MakeObject(MakeClass("Sample", "Lib", std::move(members)), std::move(values));
    const Value read = RoundTrip(graph);
    EXPECT_EQ(Json(read), Json(graph));
    // The JSON text can look alike for different number types; comparing the values also compares
    // the type they hold.
    for (const auto& [type, value] : EveryPrimitive()) {
        EXPECT_EQ(*AsObject(read).Find(PrimitiveTypeName(type)), value) << PrimitiveTypeName(type);
    }
}

TEST(GraphRoundTrip, DateTimeKeepsTicksAndKind) {
    for (int kind = 0; kind < 4; ++kind) {
        // 0x3FFFFFFFFFFFFFFF fills 62 bits, and the kinds 0 to 3 use the two bits that remain of
        // 64. A tick bit spilling into the kind, or the reverse, would show up here.
        const DateTime time{0x3FFFFFFFFFFFFFFF - kind, static_cast<DateTimeKind>(kind)};
        const Value graph =
            MakeObject(MakeClass("T", "", {{"t", MemberType::Of(PrimitiveType::DateTime)}}), {time});
        EXPECT_EQ(AsDateTime(*AsObject(RoundTrip(graph)).Find("t")), time);
    }
}

TEST(GraphRoundTrip, ArraysOfEveryShape) {
    std::vector<Value> sparse{std::string("a")};
    // 300 nulls do not fit into the one-byte count of a short null run, which ends at 255, so the
    // longer form is needed; the four nulls at the end fit the short one.
    for (int i = 0; i < 300; ++i)
        sparse.push_back(Null{});
    sparse.push_back(std::string("b"));
    sparse.push_back(Null{});
    sparse.push_back(Null{});
    sparse.push_back(Null{});
    sparse.push_back(Null{});
    // Beside plain arrays there are an empty one, one of mixed boxed values, a rectangular one of
    // 2 by 3 whose second index starts at 5, and an array of arrays with a null in it. The last
    // case has a bare text as its root.
    const std::vector<Value> cases{
        MakeArray(TypeArgument::String(), sparse),
        MakeArray(TypeArgument::Of(PrimitiveType::Double), {1.5, -2.0}),
        MakeArray(TypeArgument::Of(PrimitiveType::Int64), {}),
        std::make_shared<Array>(MemberType::AnyObject(),
                                std::vector<Value>{int32_t{1}, std::string("x"), Null{}}),
        std::make_shared<Array>(MemberType::Of(PrimitiveType::Int32), std::vector<int32_t>{2, 3},
                                std::vector<int32_t>{0, 5}, std::vector<Value>{int32_t{1}, 2, 3, 4, 5, 6}),
        std::make_shared<Array>(
            MemberType::ArrayOf(PrimitiveType::Byte),
            std::vector<Value>{MakeArray(TypeArgument::Of(PrimitiveType::Byte), {uint8_t{1}}), Null{}}),
        std::string("just a text"),
    };
    for (const Value& graph : cases) {
        EXPECT_EQ(Json(RoundTrip(graph)), Json(graph));
        // The JSON form is lossless: rebuilt from it, the graph serializes to the same bytes.
        EXPECT_EQ(WriteGraph(GraphFromJson(GraphToJson(graph))), WriteGraph(graph));
    }
}

TEST(GraphRoundTrip, SharedObjectsStaySharedAndMetadataIsReused) {
    auto leaf_class = MakeClass("Leaf", "Lib", {{"n", MemberType::Of(PrimitiveType::Int32)}});
    const Value leaf = MakeObject(leaf_class, {int32_t{1}});
    auto pair_class = MakeClass("Pair", "Lib",
                                {{"a", MemberType::Class("Leaf", "Lib")},
                                 {"b", MemberType::Class("Leaf", "Lib")},
                                 {"c", MemberType::Class("Leaf", "Lib")}});
    // The first two members refer to one and the same leaf; the third is a separate object of the
    // same class.
    const Value graph = MakeObject(pair_class, {leaf, leaf, MakeObject(leaf_class, {int32_t{2}})});
    const Value read_graph = RoundTrip(graph);
    const Object& read = AsObject(read_graph);
    // Identity is compared, not content: the reader must build the shared leaf once and use it for
    // both members.
    EXPECT_EQ(std::get<ObjectPtr>(read.values()[0]), std::get<ObjectPtr>(read.values()[1]));
    EXPECT_NE(std::get<ObjectPtr>(read.values()[0]), std::get<ObjectPtr>(read.values()[2]));
    EXPECT_EQ(AsInt32(*AsObject(read.values()[2]).Find("n")), 2);
    // Three objects of two classes: the class "Leaf" is described once, then referred to.
    const std::string bytes = WriteGraph(graph);
    size_t descriptions = 0;
    for (size_t at = bytes.find("Leaf"); at != std::string::npos; at = bytes.find("Leaf", at + 1))
        ++descriptions;
    EXPECT_EQ(descriptions, 4u); // the class record, once, and the three member declarations
}

TEST(GraphRoundTrip, StoredGraphsMapBackToTheirValues) {
    using namespace samples;
    // The generated samples are compared by value after the whole way: structure to graph, bytes,
    // graph and back to the structure.
    EXPECT_EQ(AccentsFromGraph(RoundTrip(AccentsToGraph(Accents()))), Accents());
    EXPECT_EQ(VoiceFromGraph(RoundTrip(VoiceToGraph(Voice()))), Voice());
    EXPECT_EQ(CacheFromGraph(RoundTrip(CacheToGraph(Cache()))), Cache());
}

TEST(GraphRoundTrip, MappingNamesWhatIsWrong) {
    using namespace samples;
    const Value voice = VoiceToGraph(Voice());
    try {
        // The voice graph has a list at its root, and the error has to say what was expected
        // instead.
        AccentsFromGraph(voice);
        FAIL() << "a list is not a dictionary";
    } catch (const FormatError& error) {
        EXPECT_NE(std::string(error.what()).find("expected a Dictionary"), std::string::npos) << error.what();
    }
    try {
        // The stored value is a Single; reading it as Int32 fails, with no silent conversion.
        RecordView(ListItems(voice)[0]).Int32("accuracy");
        FAIL() << "accuracy is a float";
    } catch (const FormatError& error) {
        EXPECT_STREQ(error.what(), "expected Int32, found Single");
    }
}

TEST(GraphWriter, RejectsValuesThatDoNotFitTheirMemberType) {
    // The member is declared Int32 but gets a float; the writer checks each value against the
    // declared type.
    const Value graph = MakeObject(MakeClass("C", "", {{"n", MemberType::Of(PrimitiveType::Int32)}}), {0.5f});
    EXPECT_THROW(WriteGraph(graph), std::invalid_argument);
    // A bare number cannot be the root of a graph, although a bare text can, as the array test
    // shows.
    EXPECT_THROW(WriteGraph(int32_t{5}), std::invalid_argument);
}

} // namespace
} // namespace tavimo::nrbf
