// Message digests of the data that a command reads, computed by OpenSSL's
// libcrypto.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

namespace kovra_tool {

class Digest {
  public:
    // name is "SHA256", "SHA1" or "MD5", as the digest lines print it.
    explicit Digest(std::string_view name);
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;
    ~Digest();

    // False when libcrypto could not set the digest up.
    bool valid() const { return context_ != nullptr; }
    const std::string &name() const { return name_; }
    void update(const void *data, size_t size);
    // The digest in lower-case hexadecimal; empty when libcrypto failed at any
    // step.
    std::string hex();

  private:
    std::string name_;
    EVP_MD_CTX *context_ = nullptr;
    bool failed_ = false;
};

// "NAME (OUTPUT) = DIGEST" for each digest, once everything was read.
// Returns the exit status: a failure when a digest cannot be computed.
int print_digest_lines(FILE *stream, const std::vector<std::unique_ptr<Digest>> &digests,
                       const std::string &output_name);

} // namespace kovra_tool
