// What the first player of a process sets up. Each case runs in a child; the parent never makes a
// player.
#include <atomic>
#include <thread>

#include "tests/player_fixture.h"

namespace {

using sim::Store;
using vexa::IMediaPlayer;

TEST(FirstPlayer, SetsTheEngineUpOnceForAll) {
  inChild([] {
    PlayerFixture fixture;
    fixture.player = PlayerFixture::create();
    fixture.call(fixture.player.get(), "P");
    fixture.call(fixture.engine(), "E");
    EXPECT_EQ(fixture.take({"1", "2", "3", "p", "read", "media", "create"}),
              "3 P.VmpImpl: construct Enter\n"
              "read vmp_config_gst_debug_config\nread vmp_config_log_level\n"
              "media_init(null, \"/tmp/output.log\", 4, 2)\n"
              "create() -> p1\np1.register_callback()\n"
              "2 P.VmpImpl: construct success, vmp id:E\nread MediaplayerProxy\n");
    const auto second = PlayerFixture::create();
    fixture.call(second.get(), "S");
    EXPECT_EQ(fixture.take({"3", "p", "read", "media", "create"}),
              "3 S.VmpImpl: construct Enter\ncreate() -> p2\np2.register_callback()\n"
              "read MediaplayerProxy\n");
  });
}

TEST(FirstPlayer, HandsOnWhatIsConfigured) {
  const struct {
    const char* name;
    std::string debug, proxy;
    sim::TextFault fault;
  } cases[] = {
      {"short", "3,foo:5", "http://proxy:80", sim::TextFault::kProper},
      {"as long as it may be", std::string(128, 'd'), std::string(512, 'p'),
       sim::TextFault::kProper},
      {"longer", std::string(300, 'd'), std::string(900, 'p'), sim::TextFault::kLengthTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    inChild([&c] {
      PlayerFixture fixture;
      sim::setText(Store::kBrowser, "vmp_config_gst_debug_config", c.debug, c.fault);
      sim::setInt(Store::kBrowser, "vmp_config_log_level", 5);
      sim::setText(Store::kBrowser, "MediaplayerProxy", c.proxy, c.fault);
      fixture.player = PlayerFixture::create();
      fixture.call(fixture.player.get(), "P");
      const std::string debug = c.debug.substr(0, 128), proxy = c.proxy.substr(0, 512);
      EXPECT_EQ(fixture.take({"2 P.VmpImpl: gst", "2 P.VmpImpl: log", "2 P.VmpImpl: set", "media",
                              "p1.set"}),
                "2 P.VmpImpl: gst_debug_config:" + debug + "\n2 P.VmpImpl: log_level:5\n" +
                    "media_init(\"" + debug + "\", \"/tmp/output.log\", 4, 5)\n" +
                    "2 P.VmpImpl: set proxy " + proxy + "\np1.set_proxy(\"" + proxy + "\")\n");
    });
  }
}

TEST(FirstPlayer, FailedSetUpIsNeverRetried) {
  inChild([] {
    PlayerFixture fixture;
    sim::fail("vexa_media_init", 1);
    fixture.player = PlayerFixture::create();
    const auto second = PlayerFixture::create();
    EXPECT_EQ(fixture.take({"media", "create"}),
              "media_init(null, \"/tmp/output.log\", 4, 2) failed\ncreate() -> p1\n"
              "create() -> p2\n");
  });
}

TEST(FirstPlayer, ManyAtOnceSetTheEngineUpOnce) {
  for (int round = 0; round < 20; ++round) {
    inChild([] {
      PlayerFixture fixture;
      std::atomic<int> ready{0};
      std::unique_ptr<IMediaPlayer> players[4];
      std::vector<std::thread> threads;
      for (auto& player : players) {
        threads.emplace_back([&] {
          for (++ready; ready < 4;) {
          }
          player = PlayerFixture::create();
        });
      }
      for (std::thread& thread : threads) {
        thread.join();
      }
      EXPECT_EQ(fixture.take({"media"}), "media_init(null, \"/tmp/output.log\", 4, 2)\n");
      EXPECT_EQ(sim::players().size(), 4U);
    });
  }
}

}  // namespace
