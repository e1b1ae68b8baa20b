#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "nrbf/value.h"

namespace MERAK::LQ::Content {

// Column types and their stored codes.
enum class FastDBDataType : int32_t { INT = 0, LONG = 1, FLOAT = 2, HEAP = 3 };
const char* DataTypeName(FastDBDataType type);
// Slot width in bytes; 0 for a code outside the four types.
int64_t DataSize(FastDBDataType type);

// A column descriptor. Equal when name (ordinal) and type are equal.
struct FastDBColumn {
    std::string Name;
    FastDBDataType DataType = FastDBDataType::INT;

    int64_t DataSize() const { return MERAK::LQ::Content::DataSize(DataType); }
    std::string ToString() const { return Name + ": " + DataTypeName(DataType); }
    bool operator==(const FastDBColumn&) const = default;
};

struct FastDBColumnHash {
    size_t operator()(const FastDBColumn& column) const;
};

// The metadata block at the start of every store file.
struct FastDBMetaData {
    std::vector<FastDBColumn> columns;
    std::vector<int64_t> offsets;
    int64_t count = 0;
    bool initialized = false;
    std::string version;
};

// An operation the store refuses in its current state.
class FastDBUnsupported : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The metadata as its object graph, and back (FormatError when the graph is no metadata record).
// Its serialized length depends only on the columns and the version.
tavimo::nrbf::Value MetaDataToGraph(const FastDBMetaData& meta);
FastDBMetaData MetaDataFromGraph(const tavimo::nrbf::Value& graph);

// Heap values as the history stores them: a text, an array of texts, a list of texts.
tavimo::nrbf::Value HeapStringArray(std::vector<std::string> texts);
tavimo::nrbf::Value HeapStringList(std::vector<std::string> texts);
// The text of a heap value; no value for anything else.
std::optional<std::string> HeapText(const tavimo::nrbf::Value& value);
// The texts of an array or list of texts (null entries read as empty texts); no value otherwise.
std::optional<std::vector<std::string>> HeapTexts(const tavimo::nrbf::Value& value);

} // namespace MERAK::LQ::Content
