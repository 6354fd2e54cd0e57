#include "display_source/display_source_msg.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/world.h"

namespace {

constexpr char kVodText[] = "VexaDisplaySourceMsg::changeDisplaySource to VOD\r\n";
constexpr char kDtvText[] = "VexaDisplaySourceMsg::changeDisplaySource to DTV\r\n";

// Each case in a process of its own: the arbiter lives as long as the process.
class DisplaySource {
 public:
  VexaDisplaySourceMsg& arbiter = *VexaDisplaySourceMsg::getInstance();
  static std::vector<int> asked;
  static VEXA_ERR answer;

  DisplaySource() {
    arbiter.registerChangeDisplaySourceCallback([](vexaDisplayerSource source) {
      asked.push_back(source);
      return answer;
    });
    testing::internal::CaptureStdout();
  }

  static std::string printed() {
    const std::string text = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    return text;
  }

  int source() {
    int current = -1;
    EXPECT_EQ(arbiter.getCurrentSource(current), 0);
    return current;
  }
};
std::vector<int> DisplaySource::asked;
VEXA_ERR DisplaySource::answer = 0;

using Asked = std::vector<int>;
int a_player, another_player;

TEST(DisplaySource, StartsWithBroadcastAndNeedsNoHostToStayThere) {
  inChild([] {
    DisplaySource world;
    EXPECT_EQ(world.source(), DTV);
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(world.printed(), "");
    EXPECT_EQ(world.arbiter.changeDisplaySource(DTV), 0);
    EXPECT_EQ(world.arbiter.VBchangeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(world.printed(),
              "changeDisplaySource source 0 not changechangeDisplaySource source 0 not change");
    EXPECT_EQ(world.asked, Asked{});
  });
}

TEST(DisplaySource, WithoutAHostEverySwitchFailsAloud) {
  inChild([] {
    DisplaySource world;
    world.arbiter.registerChangeDisplaySourceCallback(nullptr);
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_VOD(), -1);
    EXPECT_EQ(world.printed(),
              "#######func:changeDisplaySource no changeDisplaySourceCallback######\n");
    EXPECT_EQ(world.source(), DTV);
  });
}

TEST(DisplaySource, ARefusedSwitchIsTriedAgainAtTheNextRequest) {
  inChild([] {
    DisplaySource world;
    world.answer = 5;
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_VOD(), -1);
    EXPECT_EQ(world.printed(), std::string(kVodText) +
                                   "#######func:changeDisplaySource change display source to :1 "
                                   "failed######\n");
    EXPECT_EQ(world.source(), DTV);
    world.answer = 0;
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_VOD(), 0);
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_VOD(), 0);
    EXPECT_EQ(world.printed(), kVodText);
    EXPECT_EQ(world.asked, (Asked{VOD, VOD}));
    EXPECT_EQ(world.arbiter.changeDisplaySource(static_cast<vexaDisplayerSource>(6)), 0);
    EXPECT_EQ(world.printed(), kVodText) << "every source but 0 reads VOD";
    EXPECT_EQ(world.source(), 6);
  });
}

TEST(DisplaySource, TheLastPlayerThatLeavesGivesThePathBack) {
  inChild([] {
    DisplaySource world;
    EXPECT_EQ(world.arbiter.playerhasload(&a_player), 0);
    EXPECT_EQ(world.arbiter.playerhasplay(&a_player), 0);
    EXPECT_EQ(world.arbiter.playerhasload(&another_player), 0);
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_VOD(), 0);
    EXPECT_EQ(world.arbiter.removePlayer(&a_player), 0);
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(world.source(), VOD) << "the other one has only loaded, and yet holds the path";
    EXPECT_EQ(world.arbiter.removePlayer(&another_player), 0);
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(world.printed(), std::string(kVodText) + kDtvText);
    EXPECT_EQ(world.asked, (Asked{VOD, DTV}));
  });
}

TEST(DisplaySource, TheHostsOwnRequestYieldsToAPlayingPlayerOnly) {
  inChild([] {
    DisplaySource world;
    world.arbiter.changeDisplaySourceTo_VOD();
    world.arbiter.playerhasload(&another_player);
    world.arbiter.playerhasload(&a_player);
    world.arbiter.playerhasplay(&a_player);
    world.arbiter.playerhasload(&a_player);  // must not make it merely loaded again
    world.printed();
    EXPECT_EQ(world.arbiter.VBchangeDisplaySourceTo_DTV(), -1);
    EXPECT_EQ(world.printed(), "");
    world.arbiter.removePlayer(&a_player);
    EXPECT_EQ(world.arbiter.VBchangeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(world.asked, (Asked{VOD, DTV}));
  });
}

TEST(DisplaySource, UnknownAndNullPlayersLeaveTheTableAlone) {
  inChild([] {
    DisplaySource world;
    EXPECT_EQ(world.arbiter.playerhasplay(&a_player), 0);
    EXPECT_EQ(world.arbiter.removePlayer(&another_player), 0);
    EXPECT_EQ(world.arbiter.playerhasload(nullptr), -1);
    EXPECT_EQ(world.arbiter.playerhasplay(nullptr), -1);
    EXPECT_EQ(world.arbiter.removePlayer(nullptr), -1);
    world.arbiter.changeDisplaySourceTo_VOD();
    EXPECT_EQ(world.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(world.source(), DTV) << "the table is empty";
  });
}

}  // namespace
