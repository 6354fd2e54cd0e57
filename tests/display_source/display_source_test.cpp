#include "display_source/display_source_msg.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/player_fixture.h"

namespace {

constexpr char kVodText[] = "VexaDisplaySourceMsg::changeDisplaySource to VOD\r\n";
constexpr char kDtvText[] = "VexaDisplaySourceMsg::changeDisplaySource to DTV\r\n";

// Each case in a process of its own: the arbiter lives as long as the process.
class DisplaySource {
 public:
  VexaDisplaySourceMsg& arbiter = *VexaDisplaySourceMsg::getInstance();
  static std::vector<int> requested;
  static VEXA_ERR answer;

  DisplaySource() {
    arbiter.registerChangeDisplaySourceCallback([](vexaDisplayerSource source) {
      requested.push_back(source);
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
std::vector<int> DisplaySource::requested;
VEXA_ERR DisplaySource::answer = 0;

using Requested = std::vector<int>;
int a_player, another_player;

TEST(DisplaySource, SourceStartsWithBroadcastWithoutAHost) {
  inChild([] {
    DisplaySource fixture;
    EXPECT_EQ(fixture.source(), DTV);
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(fixture.printed(), "");
    EXPECT_EQ(fixture.arbiter.changeDisplaySource(DTV), 0);
    EXPECT_EQ(fixture.arbiter.VBchangeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(fixture.printed(),
              "changeDisplaySource source 0 not changechangeDisplaySource source 0 not change");
    EXPECT_EQ(fixture.requested, Requested{});
  });
}

TEST(DisplaySource, SwitchWithoutAHostFailsAndPrints) {
  inChild([] {
    DisplaySource fixture;
    fixture.arbiter.registerChangeDisplaySourceCallback(nullptr);
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_VOD(), -1);
    EXPECT_EQ(fixture.printed(),
              "#######func:changeDisplaySource no changeDisplaySourceCallback######\n");
    EXPECT_EQ(fixture.source(), DTV);
  });
}

TEST(DisplaySource, RefusedSwitchIsRetriedAtTheNextRequest) {
  inChild([] {
    DisplaySource fixture;
    fixture.answer = 5;
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_VOD(), -1);
    EXPECT_EQ(fixture.printed(), std::string(kVodText) +
                                     "#######func:changeDisplaySource change display source to :1 "
                                     "failed######\n");
    EXPECT_EQ(fixture.source(), DTV);
    fixture.answer = 0;
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_VOD(), 0);
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_VOD(), 0);
    EXPECT_EQ(fixture.printed(), kVodText);
    EXPECT_EQ(fixture.requested, (Requested{VOD, VOD}));
    EXPECT_EQ(fixture.arbiter.changeDisplaySource(static_cast<vexaDisplayerSource>(6)), 0);
    EXPECT_EQ(fixture.printed(), kVodText) << "every source but 0 reads VOD";
    EXPECT_EQ(fixture.source(), 6);
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_VOD(), 0);
    EXPECT_EQ(fixture.source(), VOD) << "another source than VOD is changed to it";
  });
}

TEST(DisplaySource, RemovalOfTheLastPlayerAllowsBroadcast) {
  inChild([] {
    DisplaySource fixture;
    EXPECT_EQ(fixture.arbiter.playerhasload(&a_player), 0);
    EXPECT_EQ(fixture.arbiter.playerhasplay(&a_player), 0);
    EXPECT_EQ(fixture.arbiter.playerhasload(&another_player), 0);
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_VOD(), 0);
    EXPECT_EQ(fixture.arbiter.removePlayer(&a_player), 0);
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(fixture.source(), VOD) << "the other one has only loaded, and yet holds the path";
    EXPECT_EQ(fixture.arbiter.removePlayer(&another_player), 0);
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(fixture.printed(), std::string(kVodText) + kDtvText);
    EXPECT_EQ(fixture.requested, (Requested{VOD, DTV}));
  });
}

TEST(DisplaySource, HostRequestIsRefusedWhileAPlayerPlays) {
  inChild([] {
    DisplaySource fixture;
    fixture.arbiter.changeDisplaySourceTo_VOD();
    fixture.arbiter.playerhasload(&another_player);
    fixture.arbiter.playerhasload(&a_player);
    fixture.arbiter.playerhasplay(&a_player);
    fixture.arbiter.playerhasload(&a_player);  // must not make it merely loaded again
    fixture.printed();
    EXPECT_EQ(fixture.arbiter.VBchangeDisplaySourceTo_DTV(), -1);
    EXPECT_EQ(fixture.printed(), "");
    fixture.arbiter.removePlayer(&a_player);
    EXPECT_EQ(fixture.arbiter.VBchangeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(fixture.requested, (Requested{VOD, DTV}));
  });
}

TEST(DisplaySource, UnknownAndNullPlayersChangeNothing) {
  inChild([] {
    DisplaySource fixture;
    EXPECT_EQ(fixture.arbiter.playerhasplay(&a_player), 0);
    EXPECT_EQ(fixture.arbiter.removePlayer(&another_player), 0);
    EXPECT_EQ(fixture.arbiter.playerhasload(nullptr), -1);
    EXPECT_EQ(fixture.arbiter.playerhasplay(nullptr), -1);
    EXPECT_EQ(fixture.arbiter.removePlayer(nullptr), -1);
    fixture.arbiter.changeDisplaySourceTo_VOD();
    EXPECT_EQ(fixture.arbiter.changeDisplaySourceTo_DTV(), 0);
    EXPECT_EQ(fixture.source(), DTV) << "the table is empty";
  });
}

}  // namespace
