/*
 * Wraps an OpenSSL digest context: the constructor creates and initialises it, Update feeds bytes,
 * and HexDigest finishes it once and writes the digest as lower-case hex. One flag, failed_,
 * records both a library failure and the end of the stream, so later Update calls are ignored and
 * a second HexDigest returns empty. Sha256OfFile streams a file through it in 1 MiB reads.
 */
#include "foundation/Sha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

namespace orvanto::foundation {

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const uint8_t> bytes) {
  if (!failed_ && EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) {
    failed_ = true;
  }
}

std::string Sha256::HexDigest() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (failed_ || EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) {
    failed_ = true;
    return {};
  }
  failed_ = true;  // the stream has ended
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    // Each byte becomes two digits, the high nibble first: 0xa7 gives "a7".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return std::nullopt;
  }
  Sha256 digest;
  std::vector<uint8_t> buffer(1 << 20);
  ssize_t n = 0;
  // read returns 0 at end of file. An interrupted read is retried; any other error leaves n
  // negative, and then no digest of the bytes read so far is given.
  while ((n = ::read(descriptor, buffer.data(), buffer.size())) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    digest.Update(std::span<const uint8_t>(buffer).first(static_cast<size_t>(n)));
  }
  ::close(descriptor);
  std::string hex = n < 0 ? std::string() : digest.HexDigest();
  if (hex.empty()) {
    return std::nullopt;
  }
  return hex;
}

std::string Sha256SumsLine(const std::string& hexDigest, const std::string& name) { return hexDigest + "  " + name + "\n"; }

}  // namespace orvanto::foundation
