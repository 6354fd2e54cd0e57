#include "platform/gstreamer/drm/drm_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace vexa_gst {

namespace {

constexpr size_t kBlock = 16;

struct CipherRelease {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherRelease>;

bool begin(EVP_CIPHER_CTX* cipher, const EVP_CIPHER* type, const ContentKey& key,
           const SampleProtection& protection) {
  return EVP_DecryptInit_ex(cipher, type, nullptr, key.data(), protection.iv.data()) == 1 &&
         EVP_CIPHER_CTX_set_padding(cipher, 0) == 1;
}

bool decrypt(EVP_CIPHER_CTX* cipher, uint8_t* data, size_t size) {
  int written = 0;
  if (size == 0) {
    return true;
  }
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  return EVP_DecryptUpdate(cipher, data, &written, data, static_cast<int>(size)) == 1 &&
         written == static_cast<int>(size);
}

// A part of a block at the end stays in the clear, and so does what the pattern skips.
bool decryptPattern(EVP_CIPHER_CTX* cipher, const SampleProtection& protection, uint8_t* data,
                    size_t size) {
  const size_t whole = size - size % kBlock;
  if (protection.crypt_blocks == 0) {
    return decrypt(cipher, data, whole);
  }
  const size_t crypt = protection.crypt_blocks * kBlock;
  const size_t step = crypt + protection.skip_blocks * kBlock;
  for (size_t at = 0; at < whole; at += step) {
    if (!decrypt(cipher, data + at, std::min(crypt, whole - at))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool decryptSample(const ContentKey& key, const SampleProtection& protection, uint8_t* data,
                   size_t size) {
  const bool is_cbcs = protection.scheme == SampleProtection::Scheme::kCbcs;
  const EVP_CIPHER* type = is_cbcs ? EVP_aes_128_cbc() : EVP_aes_128_ctr();
  const Cipher cipher(EVP_CIPHER_CTX_new());
  if (cipher == nullptr || !begin(cipher.get(), type, key, protection)) {
    return false;
  }
  const std::vector<Subsample> whole = {{0, size}};
  for (const Subsample& part : protection.subsamples.empty() ? whole : protection.subsamples) {
    if (part.clear > size || part.encrypted > size - part.clear) {
      return false;
    }
    data += part.clear;
    const bool is_decrypted =
        is_cbcs ? begin(cipher.get(), type, key, protection) &&
                      decryptPattern(cipher.get(), protection, data, part.encrypted)
                : decrypt(cipher.get(), data, part.encrypted);
    if (!is_decrypted) {
      return false;
    }
    data += part.encrypted;
    size -= part.clear + part.encrypted;
  }
  return true;
}

}  // namespace vexa_gst
