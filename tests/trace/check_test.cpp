// What check makes of recordings that are put together here, record by record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/trace/check/breaches.h"
#include "apps/trace/check/pace.h"
#include "trace/ring.h"
#include "vexa_mse_engine.h"

namespace {

using trace::Encoder;
using trace::Phase;
using trace::pointNumber;
using trace::Ring;

constexpr uint64_t kPlayer = 0x1000;
constexpr uint64_t kHandle = 0x10;

class CheckTest : public testing::Test {
 protected:
  CheckTest() {
    std::filesystem::remove(path_);
    ring_ = Ring::create(path_, Ring::Settings());
    thread_ = ring_->addThread();
    other_thread_ = ring_->addThread();
  }
  ~CheckTest() override { std::filesystem::remove(path_); }

  template <typename... Values>
  void add(uint32_t thread, const char* point, Phase phase, Values... values) {
    Encoder encoder(ring_.get());
    (values(encoder), ...);
    ring_->append(thread, pointNumber(point), phase, encoder);
  }

  static auto number(int64_t value) {
    return [value](Encoder& to) { to.integer(value); };
  }
  static auto address(uint64_t value) {
    return [value](Encoder& to) { to.address(value); };
  }
  static auto text(const char* value) {
    return [value](Encoder& to) { to.text(value); };
  }

  void create(uint32_t thread, const char* point, uint64_t handle) {
    add(thread, point, Phase::kEnter, number(1));
    add(thread, point, Phase::kLeave, number(0), address(handle));
  }
  void createDrm(uint64_t handle) {
    constexpr const char* kPoint = "vexa_drm_create_drm_system";
    add(thread_, kPoint, Phase::kEnter, text("com.example"), address(kPlayer), number(1),
        number(1));
    add(thread_, kPoint, Phase::kLeave, number(0), address(handle));
  }
  void call(const char* point, uint64_t handle) {
    add(thread_, point, Phase::kEnter, address(handle));
    add(thread_, point, Phase::kLeave, number(0));
  }

  std::vector<std::string> rules() {
    const trace::Trace read = trace::Trace::load(path_);
    const trace::Account account(read);
    std::vector<std::string> names;
    for (const trace::Breach& breach : trace::findBreaches(account)) {
      names.emplace_back(breach.rule);
    }
    return names;
  }

  using Names = std::vector<std::string>;

  const std::string path_ = testing::TempDir() + "check-" + std::to_string(getpid());
  std::unique_ptr<Ring> ring_;
  uint32_t thread_ = 0, other_thread_ = 0;
};

// The engines count their handles each for itself.
TEST_F(CheckTest, AHandleIsThatOfItsEngine) {
  create(thread_, "vexa_media_player_create", kHandle);
  createDrm(kHandle);
  call("vexa_media_player_destroy", kHandle);
  call("vexa_drm_destroy_drm_system", kHandle);
  EXPECT_EQ(rules(), Names());
  call("vexa_drm_destroy_drm_system", kHandle);
  create(thread_, "vexa_media_player_create", kHandle);
  EXPECT_EQ(rules(), Names{"drm-destroyed-handle"});
}

// The memory of a player is free before its destruction has returned.
TEST_F(CheckTest, AHandleThatComesAgainWhileItEndsIsTheNewPlayers) {
  create(thread_, "vexa_media_player_create", kHandle);
  add(thread_, "vexa_media_player_destroy", Phase::kEnter, address(kHandle));
  create(other_thread_, "vexa_media_player_create", kHandle);
  add(thread_, "vexa_media_player_destroy", Phase::kLeave, number(0));
  call("vexa_media_player_stop", kHandle);
  EXPECT_EQ(rules(), Names());
  call("vexa_media_player_destroy", kHandle);
  call("vexa_media_player_stop", kHandle);
  EXPECT_EQ(rules(), Names{"url-destroyed-handle"});
}

// A busy machine leaves time for many requests of the position at the target of a seek.
TEST_F(CheckTest, APositionThatStandsAtASeeksTargetIsNotCutToSeconds) {
  create(thread_, "vexa_mse_player_create", kHandle);
  add(thread_, "vexa_mse_player_register_callback", Phase::kEnter, address(kHandle),
      [](Encoder& to) {
        to.group(2);
        to.integer(31);
        to.address(kPlayer);
      });
  add(thread_, "vexa_mse_player_append_frame", Phase::kEnter, address(kHandle), text(nullptr));
  add(thread_, "vexa_mse_player_append_frame", Phase::kLeave, number(0));
  add(other_thread_, "VexaMsePlayerCallbacks::state_changed", Phase::kEnter, address(kPlayer),
      number(VEXA_MSE_PLAYER_STATE_PLAYING));
  const auto positions = [this](double seconds, int count) {
    for (int i = 0; i < count; ++i) {
      add(thread_, "vexa_mse_player_get_position", Phase::kEnter, address(kHandle), number(1));
      add(thread_, "vexa_mse_player_get_position", Phase::kLeave, number(0),
          [seconds](Encoder& to) { to.real(seconds); });
    }
  };
  positions(0, 10);
  add(thread_, "vexa_mse_player_seek", Phase::kEnter, address(kHandle), number(5000));
  add(thread_, "vexa_mse_player_seek", Phase::kLeave, number(0));
  positions(5, 10);
  EXPECT_EQ(rules(), Names());
  positions(6, 1);
  EXPECT_EQ(rules(), Names{"mse-position"});
}

TEST_F(CheckTest, AListenerThatIsGoneIsTheBrowsersBreach) {
  constexpr const char* kEvent = "IMediaPlayerListener::onLoaded";
  add(thread_, kEvent, Phase::kEnter, address(0x2000), number(kPlayer));
  EXPECT_EQ(rules(), Names()) << "the process may have been killed";
  add(thread_, "listener lost", Phase::kSingle, text("gone"));
  EXPECT_EQ(rules(), Names{"browser-listener"});
}

struct Moment {
  double now, position;
};

TEST(Pace, IsOffWhenTwoSecondsAreWrongInTheSameDirection) {
  const struct {
    const char* name;
    std::vector<Moment> moments;
    bool may_stand, is_off;
  } cases[] = {
      {"right", {{0, 5}, {0.5, 5.5}, {1, 6}, {2.1, 7.1}, {3.2, 8.2}}, false, false},
      {"too slow", {{0, 5}, {1, 5.7}, {2, 6.4}}, false, true},
      {"too fast", {{0, 5}, {1, 6.3}, {2, 7.6}}, false, true},
      {"one that is old", {{0, 5}, {1, 5.2}, {2, 7}, {3, 8}, {4, 8.3}, {5, 10}}, false, false},
      {"slow once in a while", {{0, 5}, {1, 5.5}, {2, 6.5}, {3, 7}, {4, 8}}, false, false},
      {"stands", {{0, 5}, {1, 5}, {2, 5}}, false, true},
      {"waits", {{0, 5}, {1, 5}, {2, 5}}, true, false},
      {"goes back", {{0, 5}, {1, 5.7}, {2, 0}, {3, 0.7}}, false, false},
  };
  for (const auto& c : cases) {
    trace::Pace pace;
    bool is_off = false;
    for (const Moment& moment : c.moments) {
      is_off = pace.isOff(moment.now, moment.position, c.may_stand) || is_off;
    }
    EXPECT_EQ(is_off, c.is_off) << c.name;
  }
}

}  // namespace
