// Decryption of one sample as ISO/IEC 23001-7 (Common Encryption) describes it.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_CIPHER_H_
#define PLATFORM_GSTREAMER_DRM_DRM_CIPHER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gstreamer/drm/drm_key_store.h"

namespace vexa_gst {

// Clear bytes, then encrypted bytes.
struct Subsample {
  size_t clear;
  size_t encrypted;
};

// How a sample is protected, apart from the key.
struct SampleProtection {
  enum class Scheme {
    kCenc,  // AES-128-CTR, one stream through the encrypted bytes of all subsamples
    kCbcs,  // AES-128-CBC, each subsample begins with the IV, a pattern of blocks
  };
  Scheme scheme = Scheme::kCenc;
  std::array<uint8_t, 16> iv{};
  // Of a pattern, in blocks of 16 bytes; all blocks where both are 0.
  size_t crypt_blocks = 0;
  size_t skip_blocks = 0;
  std::vector<Subsample> subsamples;  // none: all of the sample is protected
};

// Decrypts `data` in place. False when the subsamples reach beyond the sample, or the cipher fails.
bool decryptSample(const ContentKey& key, const SampleProtection& protection, uint8_t* data,
                   size_t size);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DRM_CIPHER_H_
