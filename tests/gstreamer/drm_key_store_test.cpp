#include "platform/gstreamer/drm/drm_key_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;
using vexa_gst::ContentKey;
using vexa_gst::KeyId;
using vexa_gst::KeyStore;
using Wait = KeyStore::Wait;

constexpr KeyId kId = {1};
constexpr KeyId kOtherId = {2};
constexpr milliseconds kLong{10000};

class KeyStoreTest : public testing::Test {
 protected:
  // The first byte of the key, 0 when there is none.
  int keyOf(const KeyId& id) {
    ContentKey key{};
    return store_.await(id, is_cancelled_, milliseconds{0}, &key) == Wait::kFound ? key[0] : 0;
  }
  void put(const int* owner, const KeyId& id, uint8_t key) { store_.put(owner, {{id, {key}}}); }

  KeyStore store_;
  std::atomic<bool> is_cancelled_{false};
  int one_ = 0;
  int other_ = 0;
};

TEST_F(KeyStoreTest, TheLatestKeyOfAnIdCountsAndGoesWithItsOwner) {
  put(&one_, kId, 10);
  put(&other_, kId, 20);
  put(&one_, kOtherId, 30);
  EXPECT_EQ(keyOf(kId), 20);
  store_.removeAllOf(&other_);
  EXPECT_EQ(keyOf(kId), 10);
  put(&one_, kId, 11);
  EXPECT_EQ(keyOf(kId), 11);
  EXPECT_EQ(keyOf(kOtherId), 30);
  store_.removeAllOf(&one_);
  EXPECT_EQ(keyOf(kId), 0);
  EXPECT_EQ(keyOf(kOtherId), 0);
}

TEST_F(KeyStoreTest, AwaitEndsWithTheKeyTheCancellationOrTheLimit) {
  ContentKey key{};
  std::thread provider([this] { put(&one_, kId, 5); });
  EXPECT_EQ(store_.await(kId, is_cancelled_, kLong, &key), Wait::kFound);
  EXPECT_EQ(key[0], 5);
  provider.join();

  EXPECT_EQ(store_.await(kOtherId, is_cancelled_, milliseconds{1}, &key), Wait::kTimedOut);

  std::thread canceller([this] {
    is_cancelled_ = true;
    store_.wake();
  });
  EXPECT_EQ(store_.await(kOtherId, is_cancelled_, kLong, &key), Wait::kCancelled);
  canceller.join();
  EXPECT_EQ(store_.await(kId, is_cancelled_, kLong, &key), Wait::kCancelled);
}

}  // namespace
