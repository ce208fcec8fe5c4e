// SPDX-License-Identifier: MIT
// Nothing is opened on Windows: the copies read and write through the
// library and user space. Only Windows code belongs in this file.
#include "data_file_range.h"

#include <cerrno>

namespace kovra_tool {

DataFileRange::~DataFileRange() = default;

bool DataFileRange::open(const std::string &, const FileIdentity &, uint64_t, uint64_t) {
    return false;
}

void DataFileRange::release(uint64_t, uint64_t) const {}

bool DataFileRange::copy_to(int, uint64_t, uint64_t) {
    errno = ENOSYS;
    return false;
}

bool DataFileRange::write_pieces(int, std::span<const Piece>) {
    errno = ENOSYS;
    return false;
}

bool DataFileRange::take_back(int, uint64_t) {
    errno = ENOSYS;
    return false;
}

} // namespace kovra_tool
