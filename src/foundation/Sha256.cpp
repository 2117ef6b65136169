#include "foundation/Sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <openssl/evp.h>

namespace orvanto::foundation {

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr); }

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const uint8_t> bytes) { EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()); }

std::string Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, digest, &length);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) {
    return std::nullopt;
  }
  Sha256 digest;
  std::vector<uint8_t> buffer(1 << 20);
  ssize_t n = 0;
  while ((n = ::read(descriptor, buffer.data(), buffer.size())) > 0) {
    digest.Update(std::span<const uint8_t>(buffer).first(static_cast<size_t>(n)));
  }
  ::close(descriptor);
  if (n < 0) {
    return std::nullopt;
  }
  return digest.HexDigest();
}

std::string Sha256SumsLine(const std::string& hexDigest, const std::string& name) { return hexDigest + "  " + name + "\n"; }

}  // namespace orvanto::foundation
