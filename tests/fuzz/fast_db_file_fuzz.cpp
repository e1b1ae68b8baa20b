// Opens arbitrary bytes as a column-store file through the memory-mapped back end, which parses
// the metadata block and checks the layout against the file, then reads every slot it offers; then
// through the stream back end, reading every slot by handle and writing some back.
// Heap values are also decoded from an exact-size copy of the bytes, where the address sanitizer
// sees any read past the end, and the fast text decoder must agree with the general reader.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/fast_db_accessor.h"
#include "content/fast_db_stream_writer.h"
#include "content/fast_db_types.h"
#include "nrbf/format_error.h"
#include "nrbf/graph_reader.h"
#include "nrbf/text_graph_decoder.h"

namespace {

namespace content = MERAK::LQ::Content;
namespace nrbf = tavimo::nrbf;

// This process's scratch file, removed when it ends.
struct ScratchFile {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavimo-fast-db-fuzz-" + std::to_string(getpid()));
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::filesystem::path& File() {
    static const ScratchFile file;
    return file.path;
}

// The general reader's view of a value: its texts, or no value.
std::optional<std::vector<std::string>> GeneralTexts(std::span<const uint8_t> bytes) {
    try {
        return content::HeapTexts(nrbf::ReadGraph(bytes));
    } catch (const nrbf::FormatError&) {
        return std::nullopt;
    }
}

void CheckHeapValue(const std::vector<uint8_t>& copy, int64_t address) {
    if (address < 0 || static_cast<uint64_t>(address) >= copy.size()) return;
    const std::span<const uint8_t> bytes(copy.data() + address, copy.size() - static_cast<size_t>(address));
    nrbf::TextGraphDecoder decoder;
    if (decoder.Decode(bytes) != nrbf::TextGraphDecoder::Result::Decoded) return;
    // Whatever the fast decoder accepts, the general reader reads to the same texts.
    const std::optional<std::vector<std::string>> general = GeneralTexts(bytes);
    if (decoder.shape() == nrbf::TextGraphDecoder::Shape::Text) {
        std::optional<std::string> text;
        try {
            text = content::HeapText(nrbf::ReadGraph(bytes));
        } catch (const nrbf::FormatError&) {
        }
        if (general || text != std::string(decoder.texts().front())) std::abort();
        return;
    }
    if (!general || general->size() != decoder.texts().size()) std::abort();
    for (size_t i = 0; i < general->size(); ++i) {
        if ((*general)[i] != decoder.texts()[i]) std::abort();
    }
}

// The stream back end over the same file: its buffered slot reads, its in-place writes and its
// heap reads.
void ScanThroughTheStream(int64_t most_rows) {
    content::FastDBStreamWriter store(File());
    if (!store.Ready()) return;
    const int64_t rows = std::min<int64_t>(store.Count(), most_rows);
    std::vector<std::string> texts;
    for (const content::FastDBColumn& column : store.Columns()) {
        const content::FastDBColumnHandle handle = store.Handle(column.Name);
        for (int64_t row = 0; row < rows; ++row) {
            switch (column.DataType) {
            case content::FastDBDataType::INT:
                store.Set(handle, row, store.GetInt(handle, row) + 1);
                break;
            case content::FastDBDataType::FLOAT:
                store.Set(handle, row, store.GetFloat(handle, row));
                break;
            case content::FastDBDataType::LONG:
                store.GetLong(handle, row);
                break;
            case content::FastDBDataType::HEAP:
                try {
                    store.GetStrings(handle, row, texts);
                    store.GetTextViews(handle, row);
                } catch (const nrbf::FormatError&) {
                }
                break;
            default:
                break;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<uint8_t> copy(data, data + size);
    // A hostile file may claim millions of rows; the first few show every path.
    constexpr int64_t kMostRows = 64;
    {
        content::FastDBAccessor store(File(), false);
        if (!store.Ready()) return 0;
        const int64_t rows = std::min<int64_t>(store.Count(), kMostRows);
        std::vector<std::string> texts;
        for (const content::FastDBColumn& column : store.Columns()) {
            for (int64_t row = 0; row < rows; ++row) {
                switch (column.DataType) {
                case content::FastDBDataType::INT:
                    store.GetInt(column.Name, row);
                    break;
                case content::FastDBDataType::FLOAT:
                    store.GetFloat(column.Name, row);
                    break;
                case content::FastDBDataType::LONG:
                    store.GetLong(column.Name, row);
                    break;
                case content::FastDBDataType::HEAP:
                    CheckHeapValue(copy, store.GetLong(column.Name, row));
                    try {
                        store.GetStrings(column.Name, row, texts);
                        store.GetString(column.Name, row);
                        store.GetHeap(column.Name, row);
                    } catch (const nrbf::FormatError&) {
                    }
                    break;
                default:
                    break;
                }
            }
        }
    }
    ScanThroughTheStream(kMostRows);
    return 0;
}
