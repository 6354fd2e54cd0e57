#include "platform/gstreamer/drm/drm_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using vexa_gst::ContentKey;
using vexa_gst::decryptSample;
using vexa_gst::SampleProtection;
using vexa_gst::Subsample;
using Bytes = std::vector<uint8_t>;

Bytes fromHex(const std::string& text) {
  Bytes bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

constexpr auto kCenc = SampleProtection::Scheme::kCenc;
constexpr auto kCbcs = SampleProtection::Scheme::kCbcs;

// NIST SP 800-38A: F.5.1 CTR-AES128 and F.2.1 CBC-AES128, the first two blocks.
const Bytes kKey = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kPlain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
const Bytes kCounter = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
const Bytes kCtr = fromHex("874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff");
const Bytes kCbcIv = fromHex("000102030405060708090a0b0c0d0e0f");
const Bytes kCbc = fromHex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");

template <typename Array>
Array arrayOf(const Bytes& bytes) {
  Array array{};
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

SampleProtection protectionOf(SampleProtection::Scheme scheme, std::vector<Subsample> subsamples) {
  SampleProtection protection;
  protection.scheme = scheme;
  protection.iv = arrayOf<std::array<uint8_t, 16>>(
      scheme == SampleProtection::Scheme::kCenc ? kCounter : kCbcIv);
  protection.subsamples = std::move(subsamples);
  return protection;
}

// Parts one after the other.
Bytes joined(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

Bytes cut(const Bytes& bytes, size_t first, size_t last) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(first),
          bytes.begin() + static_cast<std::ptrdiff_t>(last)};
}

TEST(DrmCipher, DecryptsTheProtectedPartsOnly) {
  const Bytes clear(5, 0xEE);
  struct Case {
    const char* name;
    SampleProtection protection;
    Bytes sample;
    Bytes decrypted;
  };
  SampleProtection pattern = protectionOf(kCbcs, {{0, 64}});
  pattern.crypt_blocks = 1;
  pattern.skip_blocks = 1;
  const Bytes skipped(16, 0x55);
  const Case cases[] = {
      {"cenc, whole", protectionOf(kCenc, {}), kCtr, kPlain},
      {"cenc, one stream through all subsamples", protectionOf(kCenc, {{5, 7}, {5, 25}}),
       joined({clear, cut(kCtr, 0, 7), clear, cut(kCtr, 7, 32)}),
       joined({clear, cut(kPlain, 0, 7), clear, cut(kPlain, 7, 32)})},
      {"cbcs, whole with a part of a block", protectionOf(kCbcs, {}), joined({kCbc, clear}),
       joined({kPlain, clear})},
      {"cbcs, each subsample begins with the IV", protectionOf(kCbcs, {{5, 16}, {0, 16}}),
       joined({clear, cut(kCbc, 0, 16), cut(kCbc, 0, 16)}),
       joined({clear, cut(kPlain, 0, 16), cut(kPlain, 0, 16)})},
      {"cbcs, a pattern", pattern, joined({cut(kCbc, 0, 16), skipped, cut(kCbc, 16, 32), skipped}),
       joined({cut(kPlain, 0, 16), skipped, cut(kPlain, 16, 32), skipped})},
      {"cenc, bytes after the subsamples are clear", protectionOf(kCenc, {{0, 32}}),
       joined({kCtr, clear}), joined({kPlain, clear})},
  };
  for (const Case& c : cases) {
    Bytes sample = c.sample;
    EXPECT_TRUE(
        decryptSample(arrayOf<ContentKey>(kKey), c.protection, sample.data(), sample.size()))
        << c.name;
    EXPECT_EQ(sample, c.decrypted) << c.name;
  }
}

TEST(DrmCipher, RefusesSubsamplesBeyondTheSample) {
  const std::vector<Subsample> cases[] = {{{33, 0}},          {{0, 33}},       {{16, 17}},
                                          {{16, 16}, {0, 1}}, {{1, SIZE_MAX}}, {{SIZE_MAX, 1}}};
  for (const auto& subsamples : cases) {
    Bytes sample = kCtr;
    EXPECT_FALSE(decryptSample(arrayOf<ContentKey>(kKey), protectionOf(kCenc, subsamples),
                               sample.data(), sample.size()))
        << subsamples.front().clear << "," << subsamples.front().encrypted;
  }
}

}  // namespace
