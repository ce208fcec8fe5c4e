// SPDX-License-Identifier: MIT
// A data file's bytes mapped with mmap(2) and copied with
// copy_file_range(2), as cp does, falling back to write(2) from the mapping
// where the kernel cannot copy between the two files. Only POSIX code
// belongs in this file.
#include "data_file_range.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "output.h"
#include "output_file.h"

namespace kovra_tool {

namespace {

// One call of the kernel's copy at most; large enough that the calls cost
// nothing beside the bytes.
constexpr size_t largest_copy = size_t{1} << 30;

uint64_t page_size() {
    return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// The failures of copy_file_range that say only that it cannot copy between
// these files (another file system, an old kernel, a file that is not a
// regular one, an output opened for appending): the bytes are then written
// from the mapping.
bool copying_refused(int number) {
    return number == EXDEV || number == ENOSYS || number == EINVAL || number == EOPNOTSUPP ||
           number == EBADF;
}

// A read of a mapped page that the file no longer holds, because another
// program cut the file short while it was copied, raises SIGBUS: the tool
// says so, removes its unfinished output and ends, instead of being killed.
extern "C" void end_on_cut_file(int) {
    remove_watched_temporary();
    static constexpr char message[] =
        "kovra: a data file was cut short while it was copied; the unfinished output was "
        "removed\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof(message) - 1);
    _exit(1);
}

void watch_cut_files() {
    struct sigaction action {};
    action.sa_handler = end_on_cut_file;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, nullptr);
}

} // namespace

DataFileRange::~DataFileRange() {
    if (mapping_ != nullptr) munmap(mapping_, mapping_size_);
    if (file_ >= 0) close(file_);
}

bool DataFileRange::open(const std::string &path, const FileIdentity &identity, uint64_t offset,
                         uint64_t size) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    const uint64_t start = offset - offset % page_size();
    const auto opened = descriptor_identity(file);
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || !opened ||
        !(*opened == identity) || size == 0 || static_cast<uint64_t>(status.st_size) < offset ||
        static_cast<uint64_t>(status.st_size) - offset < size || offset + size - start > SIZE_MAX) {
        close(file);
        return false;
    }
    const auto length = static_cast<size_t>(offset + size - start);
    void *mapping = mmap(nullptr, length, PROT_READ, MAP_SHARED, file, static_cast<off_t>(start));
    if (mapping == MAP_FAILED) {
        close(file);
        return false;
    }
    // Read well ahead when the file is not in the page cache.
    madvise(mapping, length, MADV_SEQUENTIAL);
    static std::once_flag watching;
    std::call_once(watching, watch_cut_files);
    file_ = file;
    mapping_ = mapping;
    mapping_size_ = length;
    data_ = static_cast<const unsigned char *>(mapping) + (offset - start);
    offset_ = offset;
    return true;
}

void DataFileRange::release(uint64_t at, uint64_t size) const {
    const uint64_t page = page_size();
    const uint64_t lead = offset_ % page; // bytes of the first page before the range
    const uint64_t begin = (lead + at + page - 1) / page * page;
    const uint64_t end = (lead + at + size) / page * page;
    if (end > begin) {
        // The page cache keeps the bytes: only this mapping of them goes.
        madvise(static_cast<unsigned char *>(mapping_) + begin, static_cast<size_t>(end - begin),
                MADV_DONTNEED);
    }
}

bool DataFileRange::copy_to(int descriptor, uint64_t at, uint64_t size) {
    auto from = static_cast<off_t>(offset_ + at);
    while (kernel_copy_ && size > 0) {
        const ssize_t copied = copy_file_range(file_, &from, descriptor, nullptr,
                                               std::min<uint64_t>(size, largest_copy), 0);
        if (copied > 0) {
            size -= static_cast<uint64_t>(copied);
            at += static_cast<uint64_t>(copied);
            continue;
        }
        if (copied == 0) {
            // The file ended before the range: it was cut short after it was opened.
            cut_short_ = true;
            errno = EIO;
            return false;
        }
        if (errno == EINTR) continue;
        if (!copying_refused(errno)) return false;
        kernel_copy_ = false;
    }
    return write_all(descriptor, data_ + at, static_cast<size_t>(size));
}

bool DataFileRange::write_pieces(int descriptor, std::span<const Piece> pieces) {
    std::array<iovec, IOV_MAX> vectors{};
    size_t done = 0;    // pieces written whole
    size_t partial = 0; // bytes of pieces[done] written
    while (done < pieces.size()) {
        const size_t count = std::min(vectors.size(), pieces.size() - done);
        for (size_t index = 0; index < count; index++) {
            const Piece &piece = pieces[done + index];
            const size_t skip = index == 0 ? partial : 0;
            vectors[index] = {const_cast<unsigned char *>(piece.data + skip), piece.size - skip};
        }
        ssize_t written = writev(descriptor, vectors.data(), static_cast<int>(count));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Step over what was written: whole pieces, then part of one.
        auto left = static_cast<size_t>(written);
        while (done < pieces.size() && left >= pieces[done].size - partial) {
            left -= pieces[done].size - partial;
            partial = 0;
            done++;
        }
        partial += left;
    }
    return true;
}

bool DataFileRange::take_back(int descriptor, uint64_t size) {
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    if (end < 0) return false;
    const off_t kept =
        end - static_cast<off_t>(std::min<uint64_t>(size, static_cast<uint64_t>(end)));
    return ftruncate(descriptor, kept) == 0 && lseek(descriptor, kept, SEEK_SET) == kept;
}

} // namespace kovra_tool
