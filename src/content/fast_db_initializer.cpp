/*
 * Lays out a new store file: a metadata block, then one fixed-width area per column, with the heap
 * left to grow behind them. The block is serialized twice, first to learn its length and then with
 * the real offsets. Only the block is written; ftruncate supplies the column areas.
 */
#include "content/fast_db_initializer.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "nrbf/graph_writer.h"

namespace MERAK::LQ::Content {

bool FastDBInitializer::CreateDB(const std::filesystem::path& filename,
                                 const std::vector<FastDBColumn>& columns, int64_t count,
                                 const std::string& version) {
    if (count < 0) throw std::invalid_argument("a store cannot have a negative row count");
    FastDBMetaData meta{columns, std::vector<int64_t>(columns.size(), 0), count, false, version};
    // Zero offsets serve for measuring because an Int64 takes 8 bytes whatever its value. With a
    // 500-byte block, 10 rows and columns INT and HEAP, the offsets become 500 and 540 and the
    // file 620 bytes long.
    const auto length = static_cast<int64_t>(tavimo::nrbf::WriteGraph(MetaDataToGraph(meta)).size());
    int64_t running = length;
    for (size_t i = 0; i < columns.size(); ++i) {
        meta.offsets[i] = running;
        running += count * columns[i].DataSize();
    }
    const std::string block = tavimo::nrbf::WriteGraph(MetaDataToGraph(meta));

    std::error_code ignored;
    std::filesystem::remove(filename, ignored);
    // The file says "not initialized" from its first byte on, so a crash at any point of the
    // creation or of the filling that follows leaves a file the next open replaces.
    const int fd = ::open(filename.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + filename.string());
    size_t done = 0;
    while (done < block.size()) {
        const ssize_t put = ::write(fd, block.data() + done, block.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            // close may overwrite errno, so it is saved first.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), "cannot write " + filename.string());
        }
        done += static_cast<size_t>(put);
    }
    // Extending fills with zeros, so an unwritten HEAP slot holds address 0, where the metadata
    // record lies.
    if (::ftruncate(fd, running) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "cannot size " + filename.string());
    }
    ::close(fd);
    return true;
}

} // namespace MERAK::LQ::Content
