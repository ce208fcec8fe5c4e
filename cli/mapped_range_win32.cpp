// SPDX-License-Identifier: MIT
// Nothing is mapped on Windows: the copies read and write through user
// space. Only Windows code belongs in this file.
#include "mapped_range.h"

#include <cerrno>

namespace kovra_tool {

MappedRange::~MappedRange() = default;

bool MappedRange::map(const std::string &, uint64_t, uint64_t) {
    return false;
}

bool MappedRange::copy_to(int, uint64_t, uint64_t) {
    errno = ENOSYS;
    return false;
}

bool MappedRange::write_pieces(int, std::span<const Piece>) {
    errno = ENOSYS;
    return false;
}

bool MappedRange::take_back(int, uint64_t) {
    errno = ENOSYS;
    return false;
}

} // namespace kovra_tool
