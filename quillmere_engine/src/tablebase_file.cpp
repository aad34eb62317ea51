/*
 * Decides whether one file can pass as a table of the wanted kind, giving none on success or the
 * reason for the first check that fails. The cheap checks come first: opening, file type and size,
 * which later steps rely on for their arithmetic. The data is then read chunk by chunk through
 * `read_at`, each chunk adding its hash to a list, and the hash of that list is compared with the
 * file's last 16 bytes. Only then is the header examined, through the same open descriptor.
 */
#include "tablebase_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "city_hash.hpp"
#include "tablebase_header.hpp"

namespace quillmere_engine::tablebase {

namespace {

constexpr std::array<unsigned char, 4> WDL_MAGIC{0x71, 0xE8, 0x23, 0x5D};
constexpr std::array<unsigned char, 4> DTZ_MAGIC{0xD7, 0x66, 0x0C, 0xA5};
constexpr std::uint64_t CHECKSUM_BYTES = 16;

// Closes the descriptor on every way out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads exactly `length` bytes at `offset`; false on an error or an early end.
bool read_at(int fd, unsigned char* into, std::size_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t got = ::pread(fd, into, length, static_cast<off_t>(offset));
        // An interrupted call has moved no bytes, so the same range is asked for again.
        if (got < 0 && errno == EINTR) continue;
        // A return of 0 is the end of the file, reached here if the file shrank after its size was
        // taken.
        if (got <= 0) return false;
        into += got;
        length -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace

std::optional<std::string> check_table_file(const std::string& path, TableKind kind,
                                            std::vector<unsigned char>& buffer) {
    // Non-blocking, so that a pipe given a table's name cannot hang the open.
    const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
    struct stat info{};
    if (::fstat(file.fd, &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return std::string("is not a regular file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size < 64 + CHECKSUM_BYTES) return "has only " + std::to_string(size) + " bytes: the file is incomplete";
    // With 1000 bytes the remainder is 40, so the file is refused; 1040 = 16 * 64 + 16 passes.
    if (size % 64 != CHECKSUM_BYTES) {
        return "has " + std::to_string(size) + " bytes, not 64k + 16: the file is incomplete";
    }

    const std::uint64_t data_size = size - CHECKSUM_BYTES;
    const auto largest_read = static_cast<std::size_t>(std::min<std::uint64_t>(TABLE_CHECK_CHUNK, data_size));
    // The buffer never shrinks, so it can be longer than the chunk and hold an earlier file's
    // bytes; use `length`, not its size.
    if (buffer.size() < largest_read) buffer.resize(largest_read);
    const auto& magic = kind == TableKind::Wdl ? WDL_MAGIC : DTZ_MAGIC;
    std::vector<std::uint64_t> chunk_hashes;
    for (std::uint64_t offset = 0; offset < data_size; offset += TABLE_CHECK_CHUNK) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(TABLE_CHECK_CHUNK, data_size - offset));
        if (!read_at(file.fd, buffer.data(), length, offset)) return std::string("cannot be read to the end");
        // The size checks leave at least 64 data bytes, so the first chunk always holds the whole
        // magic.
        if (offset == 0 && !std::equal(magic.begin(), magic.end(), buffer.begin())) {
            return std::string("does not start like a ") + (kind == TableKind::Wdl ? "WDL" : "DTZ") + " table";
        }
        const auto hash = city_hash::crc256(buffer.data(), length);
        chunk_hashes.insert(chunk_hashes.end(), hash.begin(), hash.end());
    }
    std::array<std::uint64_t, 2> stored{};
    if (!read_at(file.fd, reinterpret_cast<unsigned char*>(stored.data()), CHECKSUM_BYTES, data_size)) {
        return std::string("cannot be read to the end");
    }
    // This hashes the chunk hashes in file order, not the file's bytes, so another chunk size
    // would give another result.
    const auto computed = city_hash::crc128(reinterpret_cast<const unsigned char*>(chunk_hashes.data()),
                                            chunk_hashes.size() * sizeof(std::uint64_t));
    if (computed != stored) return std::string("is damaged: its checksum does not match its contents");
    // The table the library will take it for, by its name.
    return check_table_header(std::filesystem::path(path).stem().string(), kind, data_size,
                              [fd = file.fd](std::uint64_t offset, std::size_t length, unsigned char* into) {
                                  // `file` is closed only after the header check has returned, so
                                  // the copied descriptor stays valid throughout.
                                  return read_at(fd, into, length, offset);
                              });
}

}  // namespace quillmere_engine::tablebase
