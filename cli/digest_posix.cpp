// Message digests through OpenSSL's libcrypto. Only code for POSIX hosts
// belongs in this file.
#include "digest.h"

#include <openssl/evp.h>

namespace kovra_tool {

struct Digest::Context {
    EVP_MD_CTX *state = EVP_MD_CTX_new();
    Context() = default;
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    ~Context() { EVP_MD_CTX_free(state); }
};

Digest::Digest(std::string_view name) : name_(name) {
    const EVP_MD *algorithm = name == "MD5"    ? EVP_md5()
                              : name == "SHA1" ? EVP_sha1()
                                               : EVP_sha256();
    auto context = std::make_unique<Context>();
    if (context->state != nullptr && EVP_DigestInit_ex(context->state, algorithm, nullptr) == 1) {
        context_ = std::move(context);
    }
}

Digest::~Digest() = default;

void Digest::update(const void *data, size_t size) {
    failed_ = failed_ || EVP_DigestUpdate(context_->state, data, size) != 1;
}

bool Digest::finish(unsigned char (&value)[maximum_size], size_t &size) {
    static_assert(EVP_MAX_MD_SIZE <= maximum_size);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->state, value, &length) != 1) {
        return false;
    }
    size = length;
    return true;
}

} // namespace kovra_tool
