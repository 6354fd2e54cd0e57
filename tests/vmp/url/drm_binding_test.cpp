#include <stdexcept>

#include "tests/player_fixture.h"

namespace {

using vexa::IMediaPlayer;

TEST(VmpDrmBinding, SetDrmSystemNeedsSystemAndSession) {
  const auto bind = [](unsigned int id, const std::string& session) {
    return [=](IMediaPlayer& p) { return p.setDrmSystem(id, session); };
  };
  runRows({
      {"bound",
       {},
       bind(0xAB, "s-1"),
       "2 P.setDrmSystem: drminstance_id:0xab, session_id:s-1\n"
       "p1.set_drm_system(171, \"s-1\", 3)\n= 0"},
      {"the largest id is not negative",
       {},
       bind(0xFFFFFFFF, "s"),
       "2 P.setDrmSystem: drminstance_id:0xffffffff, session_id:s\n"
       "p1.set_drm_system(4294967295, \"s\", 1)\n= 0"},
      {"bytes after a NUL count",
       {},
       bind(1, std::string("a\0b", 3)),
       "2 P.setDrmSystem: drminstance_id:0x1, session_id:a\np1.set_drm_system(1, \"a\", 3)\n= 0"},
      {"refused", [](PlayerFixture&) { sim::fail("vexa_media_player_set_drm_system"); },
       bind(5, "s"),
       "2 P.setDrmSystem: drminstance_id:0x5, session_id:s\n"
       "p1.set_drm_system(5, \"s\", 1) failed\n2 P.setDrmSystem: failed !!!\n= -1"},
      {"no instance", {}, bind(0, "s"), "2 P.setDrmSystem: drminstance_id:0x0, session_id:s\n= -1"},
      {"no session", {}, bind(5, ""), "2 P.setDrmSystem: drminstance_id:0x5, session_id:\n= -1"},
  });
}

std::string dumped(int size) {
  PlayerFixture fixture;
  fixture.withPlayer();
  std::string data;
  for (int i = 0; i < size; ++i) {
    data += static_cast<char>(i * 13);
  }
  sim::deliverDrmInitData(fixture.engine(), 7, data.data(), size, 99);
  return fixture.take({"2 VmpDrmInitDataCb: init_data", "3"});
}

TEST(VmpDrmBinding, InitDataIsDumpedInRowsAndThenByteByByteFromZero) {
  const std::string leave = "3 VmpDrmInitDataCb: VmpDrmInitDataCb Leave\n";
  const std::string cb = "2 VmpDrmInitDataCb: init_data(i:";
  EXPECT_EQ(dumped(0), leave);
  EXPECT_EQ(dumped(2), cb + "0): 0x 0\n" + cb + "1): 0x d\n" + leave);
  const std::string row =
      "0): 0x 0, 0x d, 0x1a, 0x27, 0x34, 0x41, 0x4e, 0x5b, 0x68, 0x75, 0x82, 0x8f, 0x9c, 0xa9, "
      "0xb6, 0xc3\n";
  EXPECT_EQ(dumped(16), cb + row + leave);
  const std::string forty = dumped(40);
  EXPECT_EQ(forty.rfind(cb + row + cb + "1): 0xd0, 0xdd,", 0), 0U) << forty;
  EXPECT_NE(forty.find("\n" + cb + "0): 0xa0\n" + cb + "1): 0xad\n"), std::string::npos) << forty;
  EXPECT_NE(forty.find(cb + "7): 0xfb\n" + leave), std::string::npos) << forty;
  EXPECT_EQ(std::count(forty.begin(), forty.end(), '\n'), 2 + 8 + 1);
}

TEST(VmpDrmBinding, InitDataReachesTheListenerWithEveryByte) {
  PlayerFixture fixture;
  fixture.withPlayer();
  sim::deliverDrmInitData(fixture.engine(), -7, "a\0b", 3, 99);
  EXPECT_EQ(fixture.take(),
            "p1 <- drm_init_data(-7, 3, 99)\n"
            "2 VmpDrmInitDataCb: (P) init_data_type:-7, size:3, request_id:99\n"
            "2 VmpDrmInitDataCb: init_data(i:0): 0x61\n2 VmpDrmInitDataCb: init_data(i:1): 0x 0\n"
            "2 VmpDrmInitDataCb: init_data(i:2): 0x62\n"
            "onDrmInitData(-7, a\\x00b, 0)\n3 VmpDrmInitDataCb: VmpDrmInitDataCb Leave\n");
}

TEST(VmpDrmBinding, InitDataWithoutBytes) {
  PlayerFixture fixture;
  fixture.withPlayer();
  sim::deliverDrmInitData(fixture.engine(), 1, nullptr, 0, 2);
  EXPECT_EQ(fixture.take({"on"}), "onDrmInitData(1, , 0)\n");
  sim::deliverDrmInitData(fixture.engine(), 1, "x", -4, 2);
  EXPECT_EQ(fixture.take(),
            "p1 <- drm_init_data(1, -4, 2)\n"
            "2 VmpDrmInitDataCb: (P) init_data_type:1, size:-4, request_id:2\n"
            "2 VmpDrmInitDataCb: NULL point\n");
  EXPECT_THROW(sim::deliverDrmInitData(fixture.engine(), 1, nullptr, 4, 2), std::logic_error);
  EXPECT_EQ(fixture.take({"on"}), "");
}

}  // namespace
