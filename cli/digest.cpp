// Message digests through OpenSSL's libcrypto.
#include "digest.h"

#include "command_line.h"
#include "text.h"

namespace kovra_tool {

Digest::Digest(std::string_view name) : name_(name) {
    const EVP_MD *algorithm = name == "MD5"    ? EVP_md5()
                              : name == "SHA1" ? EVP_sha1()
                                               : EVP_sha256();
    context_ = EVP_MD_CTX_new();
    if (context_ != nullptr && EVP_DigestInit_ex(context_, algorithm, nullptr) != 1) {
        EVP_MD_CTX_free(context_);
        context_ = nullptr;
    }
}

Digest::~Digest() {
    EVP_MD_CTX_free(context_);
}

void Digest::update(const void *data, size_t size) {
    failed_ = failed_ || EVP_DigestUpdate(context_, data, size) != 1;
}

std::string Digest::hex() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (failed_ || EVP_DigestFinal_ex(context_, value, &size) != 1) {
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
