// SPDX-License-Identifier: MIT
// Message digests through OpenSSL's libcrypto, loaded with dlopen(3) when the
// first digest is set up. OpenSSL's own header declares the functions, so
// each pointer has the type of the function it is loaded from. Only code for
// POSIX hosts belongs in this file.
#include "digest.h"

#include <dlfcn.h>

#include <openssl/evp.h>

#include "dynamic_symbol.h"

namespace kovra_tool {

namespace {

struct Crypto {
    decltype(&EVP_MD_CTX_new) context_new = nullptr;
    decltype(&EVP_MD_CTX_free) context_free = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    std::string failure; // the loader's message; empty once every function is loaded
};

// libcrypto, loaded once for the process and kept until it ends.
const Crypto &crypto() {
    static const Crypto functions = [] {
        Crypto loaded;
        void *library = dlopen(KOVRA_TOOL_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr || !load_symbol(library, "EVP_MD_CTX_new", loaded.context_new) ||
            !load_symbol(library, "EVP_MD_CTX_free", loaded.context_free) ||
            !load_symbol(library, "EVP_md5", loaded.md5) ||
            !load_symbol(library, "EVP_sha1", loaded.sha1) ||
            !load_symbol(library, "EVP_sha256", loaded.sha256) ||
            !load_symbol(library, "EVP_DigestInit_ex", loaded.init) ||
            !load_symbol(library, "EVP_DigestUpdate", loaded.update) ||
            !load_symbol(library, "EVP_DigestFinal_ex", loaded.final)) {
            const char *message = dlerror();
            loaded.failure =
                message != nullptr ? message : "cannot load " KOVRA_TOOL_CRYPTO_LIBRARY;
        }
        return loaded;
    }();
    return functions;
}

} // namespace

struct Digest::Context {
    EVP_MD_CTX *state = crypto().context_new();
    Context() = default;
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    ~Context() { crypto().context_free(state); }
};

Digest::Digest(std::string_view name) : name_(name) {
    const Crypto &functions = crypto();
    if (!functions.failure.empty()) {
        return;
    }
    const EVP_MD *algorithm = name == "MD5"    ? functions.md5()
                              : name == "SHA1" ? functions.sha1()
                                               : functions.sha256();
    auto context = std::make_unique<Context>();
    if (context->state != nullptr && functions.init(context->state, algorithm, nullptr) == 1) {
        context_ = std::move(context);
    }
}

Digest::~Digest() = default;

const std::string &Digest::load_failure() {
    return crypto().failure;
}

void Digest::update(const void *data, size_t size) {
    failed_ = failed_ || context_ == nullptr || crypto().update(context_->state, data, size) != 1;
}

bool Digest::finish(unsigned char (&value)[maximum_size], size_t &size) {
    static_assert(EVP_MAX_MD_SIZE <= maximum_size);
    unsigned int length = 0;
    if (context_ == nullptr || crypto().final(context_->state, value, &length) != 1) {
        return false;
    }
    size = length;
    return true;
}

} // namespace kovra_tool
