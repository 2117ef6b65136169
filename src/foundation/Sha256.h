#pragma once
// SHA-256 digests (OpenSSL libcrypto) of what we copy and write, so that copies and exports can be
// checked with `sha256sum -c`.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

struct evp_md_ctx_st;

namespace orvanto::foundation {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const uint8_t> bytes);
  // The digest of everything given, as 64 lower-case hex digits; empty when the library failed. Ends the
  // stream.
  std::string HexDigest();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> context_;
  bool failed_ = false;
};

// The digest of the file's bytes, read through a read-only descriptor; nothing when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::string& path);

// One line of a SHA256SUMS file as `sha256sum -c` reads it: "<digest>  <name>\n".
std::string Sha256SumsLine(const std::string& hexDigest, const std::string& name);

}  // namespace orvanto::foundation
