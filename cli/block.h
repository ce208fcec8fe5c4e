// SPDX-License-Identifier: MIT
// The buffer through which read and verify take the disc stream from the
// library: one block on a page boundary, where the platform copies file data
// fastest, of a size that keeps what is in flight within the cache.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace kovra_tool {

// Measured with bench/tool-benchmarks.sh.
constexpr size_t block_size = 256 * 1024;

constexpr std::align_val_t block_alignment{4096};

struct BlockBufferDeleter {
    void operator()(unsigned char *block) const { ::operator delete[](block, block_alignment); }
};
using BlockBuffer = std::unique_ptr<unsigned char, BlockBufferDeleter>;

inline BlockBuffer make_block_buffer() {
    return BlockBuffer(static_cast<unsigned char *>(::operator new[](block_size, block_alignment)));
}

} // namespace kovra_tool
