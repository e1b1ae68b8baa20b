/*
 * Tests the decoder that handles just three graph shapes, a text, a text array and a text list,
 * and its three outcomes. Graphs are written with WriteGraph or by the peer, then decoded whole,
 * patched at chosen bytes, or cut short. Decoded means shape, texts and length can be read; Other
 * hands the bytes to ReadGraph, which may accept or reject them; Truncated means more bytes are
 * needed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nrbf/collections.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "nrbf/text_graph_decoder.h"
#include "peer_program.h"
#include "support/test_folders.h"

namespace tavimo::nrbf {
namespace {

using Result = TextGraphDecoder::Result;
using Shape = TextGraphDecoder::Shape;

// Only a view: the string has to outlive the span, so callers pass named strings rather than
// temporaries.
std::span<const uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// Copies the decoder's texts into plain strings, so they can be compared with the expected vector.
std::vector<std::string> Texts(const TextGraphDecoder& decoder) {
    return {decoder.texts().begin(), decoder.texts().end()};
}

Value TextArray(std::vector<Value> items) {
    return MakeArray(TypeArgument::String(), std::move(items));
}

TEST(TextGraphDecoder, DecodesTheTextGraphsBothWritersProduce) {
    // A list's item array is longer than the list when it has spare capacity.
    Value spare = MakeList(TypeArgument::String(), {std::string("one"), std::string("two"), Null{}, Null{}});
    // Value 1 of a list object is its size. Four items with a size of 2 leave two spare places,
    // and the decoder must return two texts. The object is changed here, before the case table
    // takes it.
    std::get<int32_t>(std::get<ObjectPtr>(spare)->values()[1]) = 2;
    std::vector<Value> gappy{std::string("a")};
    gappy.insert(gappy.end(), 300, Null{}); // a run of nulls longer than one length byte counts
    gappy.push_back(std::string("b"));
    gappy.push_back(Null{});
    // With the null above this makes a short run of three, so the array holds 1 + 300 + 1 + 3 =
    // 305 items.
    gappy.insert(gappy.end(), 2, Null{});
    // Lengths are stored seven bits to a byte, low bits first, so 200 becomes C8 01; up to 127 one
    // byte is enough.
    const std::string long_text(200, 'x'); // its length takes two bytes

    const struct {
        const char* name;
        Value graph;
        Shape shape;
        // Nulls are expected as empty texts, so a null and an empty string look the same in the
        // result.
        std::vector<std::string> texts;
    } cases[] = {
        {"text", std::string("héllo"), Shape::Text, {"héllo"}},
        {"empty text", std::string(), Shape::Text, {""}},
        {"array",
         TextArray({std::string("a"), Null{}, std::string("ccc")}),
         Shape::TextArray,
         {"a", "", "ccc"}},
        {"empty array", TextArray({}), Shape::TextArray, {}},
        {"null runs", TextArray(gappy), Shape::TextArray,
         [] {
             std::vector<std::string> texts{"a"};
             texts.insert(texts.end(), 300, "");
             texts.insert(texts.end(), {"b", "", "", ""});
             return texts;
         }()},
        {"list",
         MakeList(TypeArgument::String(), {std::string("HELLO"), std::string(long_text)}),
         Shape::TextList,
         {"HELLO", long_text}},
        {"list with spare capacity", spare, Shape::TextList, {"one", "two"}},
        {"empty list", MakeList(TypeArgument::String(), {}), Shape::TextList, {}},
    };
    // One decoder serves all cases, so texts or a shape left over from the case before would show
    // up as a failure.
    TextGraphDecoder decoder;
    for (const auto& c : cases) {
        // The extra bytes show that decoding stops at the end of the graph instead of at the end
        // of the input.
        const std::string bytes = WriteGraph(c.graph) + "trailing bytes";
        ASSERT_EQ(decoder.Decode(Span(bytes)), Result::Decoded) << c.name;
        EXPECT_EQ(decoder.shape(), c.shape) << c.name;
        EXPECT_EQ(Texts(decoder), c.texts) << c.name;
        // The suffix has 14 characters, so the length must be exactly that of the written graph.
        EXPECT_EQ(decoder.length(), bytes.size() - 14) << c.name;
    }
}

TEST(TextGraphDecoder, DecodesWhatThePeerWrote) {
    if (!test::PeerAvailable()) GTEST_SKIP() << "mono is not installed";
    const struct {
        const char* file;
        Shape shape;
        std::vector<std::string> texts;
    } cases[] = {
        {"heap_text", Shape::Text, {"héllo wörld"}},
        {"heap_array", Shape::TextArray, {"a", "", "ccc"}},
        {"heap_list", Shape::TextList, {"HELLO", "WORLD"}},
    };
    TextGraphDecoder decoder;
    for (const auto& c : cases) {
        const std::string bytes = test::ReadFile(test::PeerWrittenFiles() / c.file);
        // Stops the test on failure, because the shape and texts below are only meaningful after a
        // successful decode.
        ASSERT_EQ(decoder.Decode(Span(bytes)), Result::Decoded) << c.file;
        EXPECT_EQ(decoder.shape(), c.shape) << c.file;
        EXPECT_EQ(Texts(decoder), c.texts) << c.file;
    }
}

// Replaces the first occurrence of `from` in `bytes`.
std::string Patched(std::string bytes, const std::string& from, const std::string& to) {
    // Only the first match is replaced, so a pattern must be long enough to hit the intended
    // place. If there is none, the failure is recorded and replace() then throws
    // std::out_of_range.
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "nothing to patch";
    return bytes.replace(at, from.size(), to);
}

std::string Int32Bytes(int32_t value) {
    std::string raw(4, '\0');
    // Copies the host's byte order, which matches the format on little-endian machines: 3 becomes
    // 03 00 00 00.
    std::memcpy(raw.data(), &value, 4);
    return raw;
}

TEST(TextGraphDecoder, LeavesEveryOtherFormToTheGeneralReader) {
    const std::string list =
        WriteGraph(MakeList(TypeArgument::String(), {std::string("AB"), std::string("CD")}));
    // Ids: the list is 1, its items 2, the texts 3 and 4.
    const std::string second_text = std::string("\x06") + Int32Bytes(4) +
                                    "\x02"
                                    "CD";
    // Each patch changes one thing. Record 09 refers back to text 3, so the second item becomes AB
    // again. The longer list has its size raised from 2 to 3 while the item array, which starts at
    // 11, still holds two. In the length case, 80 80 80 80 10 puts 16 at bit 28, which is 2 to the
    // power 32.
    const struct {
        const char* name;
        std::string bytes;
        bool readable; // whether ReadGraph accepts it
    } cases[] = {
        {"a text met before, referenced again",
         Patched(list, second_text, std::string("\x09") + Int32Bytes(3)), true},
        {"a list of numbers", WriteGraph(MakeList(TypeArgument::Of(PrimitiveType::Int32), {int32_t{7}})),
         true},
        {"an array of objects",
         WriteGraph(std::make_shared<Array>(MemberType::AnyObject(), std::vector<Value>{std::string("x")})),
         true},
        {"some other record", WriteGraph(MakeDictionary(TypeArgument::String(), TypeArgument::String(), {})),
         true},
        {"a list longer than its items",
         Patched(list, Int32Bytes(2) + Int32Bytes(2) + "\x11", Int32Bytes(3) + Int32Bytes(2) + "\x11"), true},
        {"an object id used twice",
         Patched(list, second_text,
                 std::string("\x06") + Int32Bytes(3) +
                     "\x02"
                     "CD"),
         false},
        {"a string length past 31 bits",
         Patched(list,
                 std::string("\x02"
                             "CD"),
                 std::string("\x80\x80\x80\x80\x10", 5)),
         false},
        {"not a graph", "plain text", false},
    };
    TextGraphDecoder decoder;
    for (const auto& c : cases) {
        // The decoder answers Other for valid and broken input alike; ReadGraph below is what
        // tells them apart.
        EXPECT_EQ(decoder.Decode(Span(c.bytes)), Result::Other) << c.name;
        if (c.readable) {
            EXPECT_NO_THROW(ReadGraph(Span(c.bytes))) << c.name;
        } else {
            EXPECT_THROW(ReadGraph(Span(c.bytes)), FormatError) << c.name;
        }
    }
}

TEST(TextGraphDecoder, EveryCutShortGraphIsTruncated) {
    TextGraphDecoder decoder;
    for (const Value& graph :
         {Value(std::string("text")), TextArray({std::string("a"), Null{}, Null{}}),
          MakeList(TypeArgument::String(), {std::string("HELLO"), std::string("WORLD")})}) {
        const std::string bytes = WriteGraph(graph);
        // Runs from empty input to one byte short of the whole. Even with the texts complete, a
        // missing end record must give Truncated and not Decoded.
        for (size_t length = 0; length < bytes.size(); ++length) {
            EXPECT_EQ(decoder.Decode(Span(bytes).first(length)), Result::Truncated)
                << length << " of " << bytes.size();
        }
    }
}

} // namespace
} // namespace tavimo::nrbf
