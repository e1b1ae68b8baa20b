/*
 * Translates voice print records to and from a serialised object graph held in memory. Write
 * declares the record class once and wraps the objects in a list; Read walks such a list by member
 * name and checks the ranges. File access and the handling of a refused file are left to
 * VoicePrint.
 */
#include "accents/voice_print_file.h"

#include <cstdint>
#include <span>

#include "nrbf/collections.h"
#include "nrbf/format_error.h"
#include "nrbf/graph_reader.h"
#include "nrbf/graph_writer.h"
#include "nrbf/mapping.h"

namespace MERAK::LQ {
namespace {

namespace nrbf = tavimo::nrbf;
// Used for both writing and reading, so a change here makes existing files unreadable. The plus
// sign is the .NET notation for a nested type.
const char* const kEntryClass = "MERAK.LQ.VoicePrint+PersistedEntry";

} // namespace

std::string VoicePrintFile::Write(const std::vector<VoicePrint::PersistedEntry>& entries) {
    const std::string library = nrbf::RecordLibrary();
    const nrbf::MemberType single = nrbf::MemberType::Of(nrbf::PrimitiveType::Single);
    // MakeObject below passes its values by position, so they must follow the order of the members
    // declared here.
    auto entryClass = nrbf::MakeClass(kEntryClass, library,
                                      {{"key", nrbf::MemberType::String()},
                                       {"accuracy", single},
                                       {"attempts", nrbf::MemberType::Of(nrbf::PrimitiveType::Int32)},
                                       {"coverage", single}});
    std::vector<nrbf::Value> items;
    for (const VoicePrint::PersistedEntry& e : entries)
        items.push_back(nrbf::MakeObject(entryClass, {e.key, e.accuracy, e.attempts, e.coverage}));
    return nrbf::WriteGraph(
        nrbf::MakeList(nrbf::TypeArgument::Class(kEntryClass, library), std::move(items)));
}

std::vector<VoicePrint::PersistedEntry> VoicePrintFile::Read(std::string_view bytes) {
    const nrbf::Value root = nrbf::ReadGraph(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::vector<VoicePrint::PersistedEntry> entries;
    for (const nrbf::Value& item : nrbf::ListItems(root)) {
        nrbf::RecordView view(item, kEntryClass);
        // The range checks after this are written as negated comparisons so that NaN, for which
        // each comparison is false, is refused as well. One bad record throws and so rejects the
        // whole file, not just that record.
        VoicePrint::PersistedEntry entry{view.String("key"), view.Float("accuracy"), view.Int32("attempts"),
                                         view.Float("coverage")};
        // The running mean needs a sane count and shares: a record outside them is not ours.
        if (entry.attempts < 0 || !(entry.accuracy >= 0.0f && entry.accuracy <= 1.0f) ||
            !(entry.coverage >= 0.0f && entry.coverage <= 1.0f))
            throw nrbf::FormatError("the voice print record of " + entry.key + " holds values out of range");
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace MERAK::LQ
