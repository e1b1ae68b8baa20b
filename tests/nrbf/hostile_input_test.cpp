/*
 * Feeds the graph reader bytes that are malformed, cut short, damaged or far too large and expects
 * a FormatError instead of a crash or a huge allocation. A small builder puts records together
 * byte by byte, each starting with its type number, and a table pairs such inputs with the reason
 * that must appear in the message. Other tests limit the number of elements and damage a
 * well-formed file at each position. The last one checks that reading stops at the end record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "stored_graph_samples.h"

namespace tavimo::nrbf {
namespace {

Value Read(const std::string& bytes, const ReadLimits& limits = {}) {
    return ReadGraph(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), limits);
}

// Hand-built records.
struct Bytes {
    std::string out;
    Bytes& U8(uint8_t value) {
        out.push_back(static_cast<char>(value));
        return *this;
    }
    // Copies the bytes in the machine's own order, which matches the format's little-endian
    // integers on a little-endian machine.
    Bytes& I32(int32_t value) {
        char raw[4];
        std::memcpy(raw, &value, 4);
        out.append(raw, 4);
        return *this;
    }
    // Writes the length as a single byte, which in the format's 7-bit encoding holds for texts of
    // up to 127 bytes.
    Bytes& Text(const std::string& text) {
        U8(static_cast<uint8_t>(text.size()));
        out += text;
        return *this;
    }
    // Record type 0, then the id of the root object, a header id of -1 and the version 1.0.
    Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    // A system class "C" with one member "m" of type Object; the member's record follows.
    Bytes& ClassWithObjectMember(int32_t id) { return U8(4).I32(id).Text("C").I32(1).Text("m").U8(2); }
    // May name an object that is only defined later, which the cycle case makes use of.
    Bytes& Ref(int32_t id) { return U8(9).I32(id); }
    Bytes& End() { return U8(11); }
};

TEST(HostileInput, MalformedGraphsFailWithTheirReason) {
    std::string deep;
    {
        Bytes b;
        b.Header();
        // Each object's member is the next object, so the records nest 100 deep, well past the
        // limit of 64; the null record closes the innermost one.
        for (int i = 1; i <= 100; ++i)
            b.ClassWithObjectMember(i);
        b.U8(10).End();
        deep = b.out;
    }
    // The reason is part of the expected message, so a case cannot pass by failing for some other
    // cause. In "cycle", object 1 refers ahead to object 2, which reuses the class of 1 and refers
    // back. In "string past end", 0x7F announces 127 bytes and none follow. In "null run too
    // long", a run of three meets an array of two. In "overlong length", five bytes of 0xFF all
    // ask for a further byte.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "unexpected end of data"},
        {"no header", Bytes().U8(1).I32(1).out, "header record is missing"},
        {"wrong version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).End().out,
         "unsupported format version 2.0"},
        {"no end record", Bytes().Header().U8(6).I32(1).Text("x").out, "unexpected end of data"},
        {"root never defined", Bytes().Header(7).End().out, "undefined object id 7"},
        {"dangling reference", Bytes().Header().ClassWithObjectMember(1).Ref(5).End().out,
         "undefined object id 5"},
        {"cycle", Bytes().Header().ClassWithObjectMember(1).Ref(2).U8(1).I32(2).I32(1).Ref(1).End().out,
         "reference cycle"},
        {"self reference", Bytes().Header().ClassWithObjectMember(1).Ref(1).End().out, "reference cycle"},
        {"duplicate id", Bytes().Header().U8(6).I32(1).Text("a").U8(6).I32(1).Text("b").End().out,
         "defined twice"},
        {"string past end", Bytes().Header().U8(6).I32(1).U8(0x7F).out, "runs past the end"},
        {"overlong length", Bytes().Header().U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).out,
         "7-bit encoded"},
        {"huge primitive array", Bytes().Header().U8(15).I32(1).I32(0x7FFFFFFF).U8(8).End().out,
         "runs past the end"},
        {"negative length", Bytes().Header().U8(17).I32(1).I32(-1).End().out, "negative array length"},
        {"null run too long", Bytes().Header().U8(17).I32(1).I32(2).U8(13).U8(3).End().out,
         "null run longer"},
        {"null run in a member", Bytes().Header().ClassWithObjectMember(1).U8(13).U8(2).End().out,
         "null run outside"},
        {"unknown record", Bytes().Header().U8(99).out, "unexpected record type 99"},
        {"unknown primitive", Bytes().Header().U8(15).I32(1).I32(1).U8(4).End().out,
         "unknown primitive type 4"},
        {"unknown library", Bytes().Header().U8(5).I32(1).Text("C").I32(0).I32(3).End().out,
         "undefined library id 3"},
        {"unknown metadata", Bytes().Header().U8(1).I32(1).I32(9).End().out, "undefined class metadata id 9"},
        {"too deep", deep, "nested deeper than 64"},
        {"member count past end", Bytes().Header().U8(4).I32(1).Text("C").I32(1000000).out,
         "runs past the end"},
    };
    for (const auto& c : cases) {
        try {
            Read(c.bytes);
            // Records the failure and goes on, so one run shows each input that was wrongly
            // accepted.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
}

TEST(HostileInput, ElementBudgetBoundsWhatNullRunsCanAllocate) {
    // Ten bytes of null runs would otherwise ask for two billion elements.
    Bytes b;
    b.Header().U8(16).I32(1).I32(0x7FFFFFFF);
    // Three runs of 536,870,912 nulls make 1,610,612,736, still below the declared 2,147,483,647
    // elements. No run is too long for the array, so the refusal has to come from the element
    // budget.
    for (int i = 0; i < 3; ++i)
        b.U8(14).I32(0x20000000);
    const std::string bytes = b.End().out;
    ReadLimits limits;
    limits.max_elements = 1000;
    EXPECT_THROW(Read(bytes, limits), FormatError);
    try {
        // The default limits must refuse the same bytes, and the message must show that the budget
        // was the cause.
        Read(bytes);
        FAIL();
    } catch (const FormatError& error) {
        EXPECT_NE(std::string(error.what()).find("members and elements"), std::string::npos) << error.what();
    }
}

// Every prefix of a real file is cut short somewhere; every single damaged byte either still
// reads or fails cleanly (the sanitizer build turns any overrun into a failure).
TEST(HostileInput, TruncatedAndDamagedFilesFailCleanly) {
    const std::string file = WriteGraph(samples::CacheToGraph(samples::Cache()));
    // The full length is left out, since it would read without error. The longest prefix lacks
    // just one byte and must fail as well.
    for (size_t length = 0; length < file.size(); ++length) {
        EXPECT_THROW(Read(file.substr(0, length)), FormatError) << "prefix of " << length << " bytes";
    }
    for (size_t at = 0; at < file.size(); ++at) {
        // 0x00 clears all the bits of the byte and 0xFF sets them.
        for (uint8_t damage : {uint8_t{0x00}, uint8_t{0xFF}}) {
            std::string damaged = file;
            damaged[at] = static_cast<char>(damage);
            // Both outcomes are accepted, a graph or a FormatError; any other exception leaves the
            // block and fails the test.
            try {
                Read(damaged);
            } catch (const FormatError&) {
            }
        }
    }
}

TEST(HostileInput, ReadingStopsAtTheEndRecord) {
    const std::string value = WriteGraph(std::string("first"));
    const std::string bytes = value + "trailing bytes of a heap";
    SpanInput input(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(std::get<std::string>(ReadGraph(input)), "first");
    // The input stands right behind the graph, so the bytes that follow it were not consumed.
    EXPECT_EQ(input.Position(), value.size());
}

} // namespace
} // namespace tavimo::nrbf
