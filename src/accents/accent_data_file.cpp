/*
 * Turns accent records into the bytes of an accentdata file and back. Write describes the time and
 * record classes, fills one object per record and wraps them in a dictionary graph; Read walks
 * such a graph and rebuilds the records, finding members by name and refusing numbers and times
 * out of range. Both rely on the two class names and the table of time fields below, so a change
 * to the format on one side needs the same change on the other.
 */
#include "accents/accent_data_file.h"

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
using Common::Model::DateTime;
using Common::Model::DateTimeKind;

const char* const kRecordClass = "MERAK.LQ.AccentData+AccentRecord";
const char* const kTimeClass = "MERAK.LQ.AccentData+TimeRecord";
// Runs parallel to kTimeFields: Read uses one index for both, so entry i of each must mean the
// same member. Write walks only kTimeFields, whose order must also match the time members listed
// in recordClass.
const char* const kTimeNames[] = {"lastShown", "firstTriggered", "lastIgnored", "lastTaught", "lastFixed"};
AccentData::TimeRecord AccentData::AccentRecord::*const kTimeFields[] = {
    &AccentData::AccentRecord::lastShown, &AccentData::AccentRecord::firstTriggered,
    &AccentData::AccentRecord::lastIgnored, &AccentData::AccentRecord::lastTaught,
    &AccentData::AccentRecord::lastFixed};

// The kind crosses over by its number, so both enums must number their kinds alike.
nrbf::DateTime ToFile(const DateTime& time) {
    return {time.ticks, static_cast<nrbf::DateTimeKind>(static_cast<std::uint8_t>(time.kind))};
}

// Ticks from 0 to MAX_TICKS inclusive pass; others throw, which ends the whole Read rather than
// dropping one record.
DateTime FromFile(const nrbf::DateTime& time) {
    if (time.ticks < 0 || time.ticks > DateTime::MAX_TICKS) throw nrbf::FormatError("a time is out of range");
    // The format's fourth kind is local time near a daylight-saving change: local all the same.
    DateTimeKind kind = time.kind == nrbf::DateTimeKind::Unspecified ? DateTimeKind::Unspecified
                        : time.kind == nrbf::DateTimeKind::Utc       ? DateTimeKind::Utc
                                                                     : DateTimeKind::Local;
    return {time.ticks, kind};
}

} // namespace

std::string AccentDataFile::Write(const std::vector<AccentData::AccentRecord>& records) {
    const std::string library = nrbf::RecordLibrary();
    const nrbf::MemberType kInt = nrbf::MemberType::Of(nrbf::PrimitiveType::Int32);
    const nrbf::TypeArgument text = nrbf::TypeArgument::String();
    auto timeClass = nrbf::MakeClass(
        kTimeClass, library, {{"count", kInt}, {"time", nrbf::MemberType::Of(nrbf::PrimitiveType::DateTime)}},
        true);
    const nrbf::MemberType time = nrbf::MemberType::Class(kTimeClass, library);
    auto recordClass = nrbf::MakeClass(kRecordClass, library,
                                       {{"id", nrbf::MemberType::String()},
                                        {"percent", nrbf::MemberType::Of(nrbf::PrimitiveType::Single)},
                                        {"coverage", kInt},
                                        {"triggered", nrbf::MemberType::Of(nrbf::PrimitiveType::Boolean)},
                                        {"lastShown", time},
                                        {"firstTriggered", time},
                                        {"lastIgnored", time},
                                        {"lastTaught", time},
                                        {"lastFixed", time},
                                        {"dialects", nrbf::HashSetType(text)}});
    std::vector<std::pair<nrbf::Value, nrbf::Value>> entries;
    for (const AccentData::AccentRecord& record : records) {
        // Values meet the members of recordClass by position: these four, then the times, then
        // dialects. Reordering one list alone would put values under the wrong names.
        std::vector<nrbf::Value> values{record.id, record.percent, record.coverage, record.triggered};
        for (auto field : kTimeFields) {
            const AccentData::TimeRecord& when = record.*field;
            values.push_back(nrbf::MakeObject(timeClass, {when.count, ToFile(when.time)}));
        }
        values.push_back(nrbf::MakeHashSet(text, {record.dialects.begin(), record.dialects.end()}));
        // The id goes out twice, as the dictionary key and as the record's own member, and Read
        // hands both back.
        entries.emplace_back(record.id, nrbf::MakeObject(recordClass, std::move(values)));
    }
    return nrbf::WriteGraph(
        nrbf::MakeDictionary(text, nrbf::TypeArgument::Class(kRecordClass, library), std::move(entries)));
}

std::vector<std::pair<std::string, AccentData::AccentRecord>> AccentDataFile::Read(std::string_view bytes) {
    const nrbf::Value root = nrbf::ReadGraph(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    std::vector<std::pair<std::string, AccentData::AccentRecord>> records;
    for (const auto& [key, value] : nrbf::DictionaryEntries(root)) {
        nrbf::RecordView view(value, kRecordClass);
        AccentData::AccentRecord record;
        record.id = view.String("id");
        record.percent = view.Float("percent");
        record.coverage = view.Int32("coverage");
        record.triggered = view.Bool("triggered");
        for (std::size_t i = 0; i < std::size(kTimeNames); ++i) {
            nrbf::RecordView when = view.Record(kTimeNames[i], kTimeClass);
            record.*kTimeFields[i] = {when.Int32("count"), FromFile(when.Time("time"))};
        }
        // The negated range test also refuses NaN, for which both comparisons are false; testing
        // percent < 0 or percent > 1 instead would let it through. Exactly 0 and 1 pass, and
        // coverage has no upper limit here.
        if (!(record.percent >= 0.0f && record.percent <= 1.0f) || record.coverage < 0)
            throw nrbf::FormatError("the accent record of " + record.id + " holds values out of range");
        // A set the platform wrote may be null when the record never had one.
        if (!nrbf::IsNull(view["dialects"])) {
            // Repeated items collapse into one in the std::set; a null set skips the loop and
            // leaves dialects empty.
            for (const nrbf::Value& dialect : nrbf::HashSetItems(view["dialects"]))
                record.dialects.insert(nrbf::AsString(dialect));
        }
        records.emplace_back(nrbf::AsString(key), std::move(record));
    }
    return records;
}

} // namespace MERAK::LQ
