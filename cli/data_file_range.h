// SPDX-License-Identifier: MIT
// A range of a data file's stored bytes mapped read-only into memory for the
// copies of split, merge and extract: the bytes reach the output by the
// kernel's copy, the checks read them where the page cache holds them, and
// a gathered write takes user data straight from them
// (data_file_range_posix.cpp). A host without these
// (data_file_range_win32.cpp) opens nothing, and the copies read and write
// through the library and user space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform.h"

namespace kovra_tool {

class DataFileRange {
  public:
    DataFileRange() = default;
    DataFileRange(const DataFileRange &) = delete;
    DataFileRange &operator=(const DataFileRange &) = delete;
    ~DataFileRange();

    // Maps size bytes from byte offset of the file at path (UTF-8), which
    // must be the file of identity; false, with nothing open, where the host
    // offers none of this, the name now leads to another file (the library
    // reads on from the file that it opened), the file cannot be opened or
    // mapped, or it does not hold every byte of the range. A file that
    // another program cuts short while its mapping is read ends the tool
    // with a message, its unfinished output removed.
    bool open(const std::string &path, const FileIdentity &identity, uint64_t offset,
              uint64_t size);
    // The first byte of the range.
    const unsigned char *data() const { return data_; }
    // Gives back the memory of the whole pages within size bytes from byte
    // at, which are not read again: a thread that has read them spares the
    // unmapping that cost. Safe on several threads at once.
    void release(uint64_t at, uint64_t size) const;

    // Writes size bytes from byte at of the range to descriptor at its
    // position, by the kernel's copy where the two files allow it, else
    // from the mapping; false with errno set on failure.
    bool copy_to(int descriptor, uint64_t at, uint64_t size);
    // Whether a copy failed because another program cut the file short.
    bool cut_short() const { return cut_short_; }

    // A run of bytes that a gathered write takes.
    struct Piece {
        const unsigned char *data;
        size_t size;
    };
    // Writes the pieces end to end to descriptor at its position; false with
    // errno set on failure.
    static bool write_pieces(int descriptor, std::span<const Piece> pieces);

    // Takes the last size bytes written back off the end of the file that
    // descriptor writes, leaving its position at the new end; false with
    // errno set on failure.
    static bool take_back(int descriptor, uint64_t size);

  private:
    int file_ = -1;
    void *mapping_ = nullptr;
    size_t mapping_size_ = 0;
    const unsigned char *data_ = nullptr;
    uint64_t offset_ = 0;     // of the range in the file
    bool kernel_copy_ = true; // until the kernel refuses to copy between the files
    bool cut_short_ = false;
};

} // namespace kovra_tool
