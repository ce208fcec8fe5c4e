// SPDX-License-Identifier: MIT
// Message digests through the CNG functions of bcrypt.dll. Only Win32 code
// belongs in this file.
#include "digest.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <climits>

namespace kovra_tool {

// Computes MD5, SHA-1 or SHA-256 through CNG. The constructor opens an algorithm provider and
// creates a hash on it, update feeds bytes into that hash, and finish closes it and stores its
// value. Context owns both handles and releases the hash before the provider it was created from.
struct Digest::Context {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    Context() = default;
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    ~Context() {
        if (hash != nullptr) {
            BCryptDestroyHash(hash);
        }
        if (algorithm != nullptr) {
            BCryptCloseAlgorithmProvider(algorithm, 0);
        }
    }
};

namespace {

// Error and warning codes have the top bit set, which makes them negative as an NTSTATUS.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

} // namespace

Digest::Digest(std::string_view name) : name_(name) {
    // The handles belong to a local Context first: when the provider opens but the hash cannot be
    // created, leaving the constructor still closes the provider, and context_ stays null.
    auto context = std::make_unique<Context>();
    // A name other than "MD5" and "SHA1" selects SHA-256.
    const wchar_t *algorithm = name == "MD5"    ? BCRYPT_MD5_ALGORITHM
                               : name == "SHA1" ? BCRYPT_SHA1_ALGORITHM
                                                : BCRYPT_SHA256_ALGORITHM;
    if (succeeded(BCryptOpenAlgorithmProvider(&context->algorithm, algorithm, nullptr, 0)) &&
        succeeded(
            BCryptCreateHash(context->algorithm, &context->hash, nullptr, 0, nullptr, 0, 0))) {
        context_ = std::move(context);
    }
}

Digest::~Digest() = default;

const std::string &Digest::load_failure() {
    // bcrypt.dll is linked with the tool.
    static const std::string none;
    return none;
}

void Digest::update(const void *data, size_t size) {
    // The hash takes 32-bit sizes.
    auto *bytes = static_cast<unsigned char *>(const_cast<void *>(data));
    // With size 5368709120 (5 GiB) the first chunk is 4294967295 bytes and the second 1073741825.
    // The first failure ends the loop and, as failed_ stays set, turns later calls into no-ops.
    while (!failed_ && size > 0) {
        const auto chunk = static_cast<ULONG>(std::min<size_t>(size, ULONG_MAX));
        failed_ = !succeeded(BCryptHashData(context_->hash, bytes, chunk, 0));
        bytes += chunk;
        size -= chunk;
    }
}

bool Digest::finish(unsigned char (&value)[maximum_size], size_t &size) {
    DWORD length = 0;
    ULONG written = 0;
    // The provider gives the length: 16 bytes for MD5, 20 for SHA-1, 32 for SHA-256. It is checked
    // against the buffer before BCryptFinishHash writes to it.
    if (!succeeded(BCryptGetProperty(context_->algorithm, BCRYPT_HASH_LENGTH,
                                     reinterpret_cast<PUCHAR>(&length), sizeof(length), &written,
                                     0)) ||
        length > maximum_size || !succeeded(BCryptFinishHash(context_->hash, value, length, 0))) {
        return false;
    }
    size = length;
    return true;
}

} // namespace kovra_tool
