/*
 * Wraps an OpenSSL EVP SHA-256 context. A constructor failure or any failed call sets failed_, and
 * every later call checks it. HexDigest ends the stream and returns lower-case hex, 64 characters
 * for the 32-byte digest. After a failure, or on a second call, it returns an empty string.
 */
#include "diskbackup/Sha256.h"

#include <openssl/evp.h>

#include <array>

namespace orvanto::diskbackup {

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  // A null context or a failed init leaves failed_ set, so Update does nothing and HexDigest
  // returns empty.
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
    // Each byte gives two characters, high nibble first: 0x3a becomes "3a".
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0xF];
  }
  return text;
}

}  // namespace orvanto::diskbackup
