// SPDX-License-Identifier: MIT
// The digests of a track's file, serially or one thread per digest.
#include "track_digests.h"

#include <cstdio>

#include <zlib.h>

#include "digest.h"

namespace kovra_tool {

TrackDigests::TrackDigests(bool parallel) {
    crc_ = crc32(0L, Z_NULL, 0);
    for (const char *name : {"MD5", "SHA1", "SHA256"}) {
        digests_.push_back(std::make_unique<Digest>(name));
        if (!digests_.back()->valid() && setup_failure_.empty()) {
            setup_failure_ = digests_.back()->setup_failure();
        }
    }
    if (parallel && setup_failure_.empty()) {
        for (size_t index = 0; index < digest_count; index++) {
            threads_.emplace_back([this, index] { work(index); });
        }
    }
}

TrackDigests::~TrackDigests() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void TrackDigests::add(size_t index, const unsigned char *data, size_t size) {
    if (index == 0) {
        // zlib takes at most 4 GiB a call; a block is far smaller.
        crc_ = crc32(crc_, data, static_cast<uInt>(size));
    } else {
        digests_[index - 1]->update(data, size);
    }
}

void TrackDigests::work(size_t index) {
    for (;;) {
        Bytes bytes;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return finishing_ || !queues_[index].empty(); });
            if (queues_[index].empty()) return;
            bytes = queues_[index].front();
        }
        add(index, bytes->data(), bytes->size());
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queues_[index].pop_front();
        }
        changed_.notify_all();
    }
}

void TrackDigests::update(Bytes bytes) {
    if (!setup_failure_.empty() || bytes->empty()) return;
    if (threads_.empty()) {
        for (size_t index = 0; index < digest_count; index++)
            add(index, bytes->data(), bytes->size());
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] {
        for (const auto &queue : queues_) {
            if (queue.size() >= queued_limit) return false;
        }
        return true;
    });
    for (auto &queue : queues_)
        queue.push_back(bytes);
    lock.unlock();
    changed_.notify_all();
}

void TrackDigests::update(const unsigned char *data, size_t size) {
    if (threads_.empty()) {
        if (!setup_failure_.empty()) return;
        for (size_t index = 0; index < digest_count; index++)
            add(index, data, size);
        return;
    }
    update(std::make_shared<const std::vector<unsigned char>>(data, data + size));
}

TrackHashes TrackDigests::finish(uint64_t size) {
    TrackHashes hashes;
    hashes.size = size;
    if (!setup_failure_.empty()) {
        hashes.failure = setup_failure_;
        return hashes;
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            for (const auto &queue : queues_) {
                if (!queue.empty()) return false;
            }
            return true;
        });
    }
    char crc_text[9];
    std::snprintf(crc_text, sizeof(crc_text), "%08lx", crc_ & 0xFFFFFFFFul);
    hashes.crc32 = crc_text;
    hashes.md5 = digests_[0]->hex();
    hashes.sha1 = digests_[1]->hex();
    hashes.sha256 = digests_[2]->hex();
    if (hashes.md5.empty() || hashes.sha1.empty() || hashes.sha256.empty()) {
        hashes.failure = "cannot compute the MD5, SHA-1 and SHA-256 digests";
    }
    return hashes;
}

} // namespace kovra_tool
