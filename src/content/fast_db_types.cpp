/*
 * Converts a store's metadata to and from the object graph at the start of its file, and provides
 * slot sizes and the text forms kept in the heap. MetaDataToGraph and MetaDataFromGraph mirror
 * each other, so a member changed in one has to change in the other. Mismatched metadata throws,
 * while the text readers answer a value of another shape with an empty optional.
 */
#include "content/fast_db_types.h"

#include <functional>

#include "nrbf/collections.h"
#include "nrbf/format_error.h"
#include "nrbf/mapping.h"

namespace MERAK::LQ::Content {

namespace nrbf = tavimo::nrbf;

namespace {

// Written into each store and asked for again on reading, so a change here would break with
// existing files.
const char* const kMetaDataClass = "MERAK.LQ.Content.FastDB+MetaData";
const char* const kColumnClass = "MERAK.LQ.Content.FastDB+Column";
const char* const kDataTypeClass = "MERAK.LQ.Content.FastDB+DataType";

} // namespace

const char* DataTypeName(FastDBDataType type) {
    switch (type) {
    case FastDBDataType::INT:
        return "INT";
    case FastDBDataType::LONG:
        return "LONG";
    case FastDBDataType::FLOAT:
        return "FLOAT";
    case FastDBDataType::HEAP:
        return "HEAP";
    }
    return "UNKNOWN";
}

// Gives the spacing of rows within a column. A HEAP slot takes 8 bytes because it stores an
// int64_t file address, not the value itself.
int64_t DataSize(FastDBDataType type) {
    switch (type) {
    case FastDBDataType::INT:
    case FastDBDataType::FLOAT:
        return 4;
    case FastDBDataType::LONG:
    case FastDBDataType::HEAP:
        return 8;
    }
    // Reached by a type number outside the enum, which MetaDataFromGraph can pass on from a file.
    return 0;
}

size_t FastDBColumnHash::operator()(const FastDBColumn& column) const {
    return std::hash<std::string>{}(column.Name) ^
           std::hash<int32_t>{}(static_cast<int32_t>(column.DataType));
}

// The written length must not depend on the offsets or the initialized flag: CreateDB measures
// with zero offsets, and FinishInitialization rewrites the block in place with the flag changed.
// Fixed-width Int64 and Boolean members ensure this.
nrbf::Value MetaDataToGraph(const FastDBMetaData& meta) {
    const std::string library = nrbf::RecordLibrary();
    auto column_class = nrbf::MakeClass(kColumnClass, library,
                                        {{"Name", nrbf::MemberType::String()},
                                         {"DataType", nrbf::MemberType::Class(kDataTypeClass, library)}});
    const auto column_type = nrbf::TypeArgument::Class(kColumnClass, library);
    const auto long_type = nrbf::TypeArgument::Of(nrbf::PrimitiveType::Int64);
    auto meta_class = nrbf::MakeClass(kMetaDataClass, library,
                                      {{"columns", column_type.array},
                                       {"offsets", long_type.array},
                                       {"count", nrbf::MemberType::Of(nrbf::PrimitiveType::Int64)},
                                       {"initialized", nrbf::MemberType::Of(nrbf::PrimitiveType::Boolean)},
                                       {"version", nrbf::MemberType::String()}});
    std::vector<nrbf::Value> columns, offsets;
    for (const FastDBColumn& column : meta.columns) {
        columns.push_back(nrbf::MakeObject(
            column_class,
            {column.Name, nrbf::MakeEnum(kDataTypeClass, library, static_cast<int32_t>(column.DataType))}));
    }
    for (int64_t offset : meta.offsets)
        offsets.push_back(offset);
    // Values are matched to members by position, so this order follows the member list of
    // meta_class.
    return nrbf::MakeObject(meta_class, {nrbf::MakeArray(column_type, std::move(columns)),
                                         nrbf::MakeArray(long_type, std::move(offsets)), meta.count,
                                         meta.initialized, meta.version});
}

FastDBMetaData MetaDataFromGraph(const nrbf::Value& graph) {
    nrbf::RecordView view(graph, kMetaDataClass);
    FastDBMetaData meta;
    for (const nrbf::Value& item : nrbf::ArrayItems(view["columns"])) {
        nrbf::RecordView column(item, kColumnClass);
        meta.columns.push_back(
            {column.String("Name"), static_cast<FastDBDataType>(nrbf::EnumValue(column["DataType"]))});
    }
    for (const nrbf::Value& item : nrbf::ArrayItems(view["offsets"]))
        meta.offsets.push_back(nrbf::AsInt64(item));
    // LayoutFits indexes the offsets by column position, so the two lists must be equally long.
    if (meta.offsets.size() != meta.columns.size())
        throw nrbf::FormatError("metadata has not one offset per column");
    meta.count = view.Int64("count");
    // Later code casts the count to unsigned, where a negative one would become huge.
    if (meta.count < 0) throw nrbf::FormatError("metadata has a negative row count");
    meta.initialized = view.Bool("initialized");
    meta.version = nrbf::IsNull(view["version"]) ? std::string() : view.String("version");
    return meta;
}

// HeapTexts reads both this form and that of HeapStringList back into a plain vector.
nrbf::Value HeapStringArray(std::vector<std::string> texts) {
    return nrbf::MakeArray(nrbf::TypeArgument::String(), {texts.begin(), texts.end()});
}

nrbf::Value HeapStringList(std::vector<std::string> texts) {
    return nrbf::MakeList(nrbf::TypeArgument::String(), {texts.begin(), texts.end()});
}

// An empty string counts as a text; a null or a value of another kind gives nullopt.
std::optional<std::string> HeapText(const nrbf::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

// Accepts a simple string array or a List. Null items become empty strings so that positions are
// kept: "a", null, "b" gives "a", "", "b". One item of another kind refuses the whole value.
std::optional<std::vector<std::string>> HeapTexts(const nrbf::Value& value) {
    std::vector<nrbf::Value> items;
    if (const auto* array = std::get_if<nrbf::ArrayPtr>(&value)) {
        // The null test comes first because the other two dereference the pointer.
        if (!*array || (*array)->element_type().binary != nrbf::BinaryType::String || !(*array)->IsSimple()) {
            return std::nullopt;
        }
        items = (*array)->elements();
    } else if (nrbf::CollectionKind(value) == "List") {
        try {
            items = nrbf::ListItems(value);
        } catch (const nrbf::FormatError&) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(items.size());
    // The element type of a List has not been tested above, so each item is.
    for (const nrbf::Value& item : items) {
        if (const auto* text = std::get_if<std::string>(&item)) {
            texts.push_back(*text);
        } else if (nrbf::IsNull(item)) {
            texts.emplace_back();
        } else {
            return std::nullopt;
        }
    }
    return texts;
}

} // namespace MERAK::LQ::Content
