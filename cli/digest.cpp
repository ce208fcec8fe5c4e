// Message digests through OpenSSL's libcrypto, loaded with dlopen(3) on first
// use. The functions are declared by OpenSSL's own header, so each pointer
// has the type of the function it is loaded from.
#include "digest.h"

#include <dlfcn.h>

#include "command_line.h"
#include "text.h"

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

template <typename Function>
bool load(void *library, const char *symbol, Function &function) {
    function = reinterpret_cast<Function>(dlsym(library, symbol));
    return function != nullptr;
}

// libcrypto, loaded once for the process and kept until it ends.
const Crypto &crypto() {
    static const Crypto functions = [] {
        Crypto loaded;
        void *library = dlopen(KOVRA_TOOL_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr || !load(library, "EVP_MD_CTX_new", loaded.context_new) ||
            !load(library, "EVP_MD_CTX_free", loaded.context_free) ||
            !load(library, "EVP_md5", loaded.md5) || !load(library, "EVP_sha1", loaded.sha1) ||
            !load(library, "EVP_sha256", loaded.sha256) ||
            !load(library, "EVP_DigestInit_ex", loaded.init) ||
            !load(library, "EVP_DigestUpdate", loaded.update) ||
            !load(library, "EVP_DigestFinal_ex", loaded.final)) {
            const char *message = dlerror();
            loaded.failure =
                message != nullptr ? message : "cannot load " KOVRA_TOOL_CRYPTO_LIBRARY;
        }
        return loaded;
    }();
    return functions;
}

} // namespace

Digest::Digest(std::string_view name) : name_(name) {
    const Crypto &functions = crypto();
    if (!functions.failure.empty()) return;
    const EVP_MD *algorithm = name == "MD5"    ? functions.md5()
                              : name == "SHA1" ? functions.sha1()
                                               : functions.sha256();
    context_ = functions.context_new();
    if (context_ != nullptr && functions.init(context_, algorithm, nullptr) != 1) {
        functions.context_free(context_);
        context_ = nullptr;
    }
}

Digest::~Digest() {
    if (context_ != nullptr) crypto().context_free(context_);
}

std::string Digest::setup_failure() const {
    const std::string &reason = crypto().failure;
    return "cannot set up the " + name_ + " digest" + (reason.empty() ? "" : ": " + reason);
}

void Digest::update(const void *data, size_t size) {
    failed_ = failed_ || context_ == nullptr || crypto().update(context_, data, size) != 1;
}

std::string Digest::hex() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (failed_ || context_ == nullptr || crypto().final(context_, value, &size) != 1) {
        return {};
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int index = 0; index < size; index++) {
        text += digits[value[index] >> 4];
        text += digits[value[index] & 0x0F];
    }
    return text;
}

int print_digest_lines(FILE *stream, const std::vector<std::unique_ptr<Digest>> &digests,
                       const std::string &output_name) {
    for (const auto &digest : digests) {
        const std::string hex = digest->hex();
        if (hex.empty()) {
            return report("cannot compute the " + digest->name() + " digest");
        }
        std::fprintf(stream, "%s (%s) = %s\n", digest->name().c_str(),
                     printable(output_name).c_str(), hex.c_str());
    }
    return exit_success;
}

} // namespace kovra_tool
