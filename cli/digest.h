// SPDX-License-Identifier: MIT
// Message digests of the data that a command reads, computed by the host's
// cryptography: OpenSSL's libcrypto on POSIX hosts (digest_posix.cpp), loaded
// when the first digest is set up, so that commands without a digest start
// without it; the CNG functions of bcrypt.dll on Windows (digest_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra_tool {

class Digest {
  public:
    // name is "SHA256", "SHA1" or "MD5", as the digest lines print it.
    explicit Digest(std::string_view name);
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;
    ~Digest();

    // False when the host could not set the digest up.
    bool valid() const { return context_ != nullptr; }
    // The message for a digest that is not valid, with the reason when the
    // host's cryptography library could not be loaded.
    std::string setup_failure() const;
    const std::string &name() const { return name_; }
    void update(const void *data, size_t size);
    // The digest in lower-case hexadecimal; empty when the host failed at any
    // step.
    std::string hex();

  private:
    static constexpr size_t maximum_size = 64;
    struct Context; // the host's state of the digest
    // Stores the digest's bytes in value; false when the host failed.
    bool finish(unsigned char (&value)[maximum_size], size_t &size);
    // Why the host's cryptography library could not be loaded; empty when it
    // was, or needs no loading.
    static const std::string &load_failure();

    std::string name_;
    std::unique_ptr<Context> context_;
    bool failed_ = false;
};

// "NAME (OUTPUT) = DIGEST" for each digest, once everything was read.
// Returns the exit status: a failure when a digest cannot be computed.
int print_digest_lines(FILE *stream, const std::vector<std::unique_ptr<Digest>> &digests,
                       const std::string &output_name);

} // namespace kovra_tool
