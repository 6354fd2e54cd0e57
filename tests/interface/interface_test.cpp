#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "interface/drm_agent.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"
#include "log/media_log.h"
#include "tests/player_fixture.h"

namespace {

using vexa::IMediaPlayer;
using vexa::IMediaPlayerListener;
using vexa::IMseDataSink;

// The slot of a virtual operation, as its member pointer says.
template <typename Member>
int slotOf(Member member) {
  intptr_t words[2] = {};
  static_assert(sizeof(member) == sizeof(words));
  memcpy(words, &member, sizeof(words));
#if defined(__arm__) || defined(__aarch64__)
  EXPECT_EQ(words[1] & 1, 1) << "not virtual";
  return static_cast<int>(words[0] / static_cast<intptr_t>(sizeof(void*)));
#else
  EXPECT_EQ(words[0] & 1, 1) << "not virtual";
  return static_cast<int>((words[0] - 1) / static_cast<intptr_t>(sizeof(void*)));
#endif
}

TEST(Interface, OperationsHaveTheirVtableSlots) {
  using P = IMediaPlayer;
  const int player[] = {slotOf(&P::setPlayerListener),
                        slotOf(&P::getPlayerId),
                        slotOf(&P::getLoadType),
                        slotOf(&P::load),
                        slotOf(&P::play),
                        slotOf(&P::pause),
                        slotOf(&P::seek),
                        slotOf(&P::stop),
                        slotOf(&P::destroy),
                        slotOf(&P::setVideoWindow),
                        slotOf(&P::getVideoWindow),
                        slotOf(&P::getVideoSize),
                        slotOf(&P::getCurrentPosition),
                        slotOf(&P::getDuration),
                        slotOf(&P::setPlayRate),
                        slotOf(&P::setVolume),
                        slotOf(&P::setParam),
                        slotOf(&P::getParam),
                        slotOf(&P::getTrackCount),
                        slotOf(&P::getTrackByIndex),
                        slotOf(&P::selectTrack),
                        slotOf(&P::unselectTrack),
                        slotOf(&P::attachMSEDataSink),
                        slotOf(&P::extensionOperation1),
                        slotOf(&P::extensionOperation2),
                        slotOf(&P::setDrmSystem)};
  using L = IMediaPlayerListener;
  const int listener[] = {slotOf(&L::onLoaded),
                          slotOf(&L::onFirstFrameRendered),
                          slotOf(&L::onPlayStateChanged),
                          slotOf(&L::onPlayComplete),
                          slotOf(&L::onSeekComplete),
                          slotOf(&L::onPlayerEvent),
                          slotOf(&L::onError),
                          slotOf(&L::onVideoSizeChanged),
                          slotOf(&L::onReservedEvent),
                          slotOf(&L::onDurationChanged),
                          slotOf(&L::onDrmInitData)};
  using S = IMseDataSink;
  const int sink[] = {slotOf(&S::setAudioParam), slotOf(&S::setVideoParam),
                      slotOf(&S::setCodecData),  slotOf(&S::setOpenHDRInfo),
                      slotOf(&S::appendFrame),   slotOf(&S::open),
                      slotOf(&S::flush),         slotOf(&S::setAudioVolume)};
  using D = vexa::IVmpDrmAgent;
  const int agent[] = {slotOf(&D::Create),         slotOf(&D::Destroy),
                       slotOf(&D::SetListener),    slotOf(&D::SendDRMMessage),
                       slotOf(&D::GetDrmSystem),   slotOf(&D::GetSessionId),
                       slotOf(&D::GetDrmInitiator)};
  int expected = 2;  // after the two destructors
  for (const int slot : player) {
    EXPECT_EQ(slot, expected++) << "player";
  }
  EXPECT_EQ(expected, 28);
  expected = 2;
  for (const int slot : listener) {
    EXPECT_EQ(slot, expected++) << "listener";
  }
  expected = 2;
  for (const int slot : sink) {
    EXPECT_EQ(slot, expected++) << "sink";
  }
  expected = 2;
  for (const int slot : agent) {
    EXPECT_EQ(slot, expected++) << "DRM agent";
  }
  EXPECT_EQ(slotOf(&vexa::IVmpDrmAgentListener::OnDrmMessageResult), 0);
}

TEST(Interface, ValuesOutsideTheEnumeratorsFit) {
  static_assert(sizeof(vexa::VexaLoadType) == 4 && sizeof(vexa::VexaMediaPlayerPlayState) == 4 &&
                sizeof(vexa::VexaTrackType) == 4 && sizeof(vexa::ParamType) == 4 &&
                sizeof(VexaMediaPlayerState_e) == 4 && sizeof(vexaDisplayerSource) == 4);
  static_assert(vexa::PLAY_STATE_ERROR == 10 && vexa::TRACK_TYPE_SUBTITLE == 2 &&
                vexa::E_PARAM_TYPE_USER_AGENT == 28 && VEXA_MEDIA_LOG_DEBUG == 3);
}

#ifdef __arm__
template <typename Record, typename... Fields>
std::vector<std::ptrdiff_t> offsets(Fields... fields) {
  const Record record;
  const char* const start = reinterpret_cast<const char*>(&record);
  return {reinterpret_cast<const char*>(&(record.*fields)) - start...,
          static_cast<std::ptrdiff_t>(sizeof(record))};
}

// The browser makes these records, and no function's type names them.
TEST(Interface, TrackRecordsHaveTheirArmLayout) {
  using Offsets = std::vector<std::ptrdiff_t>;
  using H = vexa::VexaTrackInfoHeader;
  EXPECT_EQ(offsets<H>(&H::index, &H::extra2, &H::selected, &H::reserved_flag, &H::kind, &H::type,
                       &H::extra1, &H::extra3, &H::text),
            (Offsets{0, 4, 8, 9, 12, 36, 40, 44, 48, 72}));
  using V = vexa::VexaVideoTrackInfo;
  EXPECT_EQ(offsets<V>(&V::width, &V::height), (Offsets{72, 76, 80}));
  using A = vexa::VexaAudioTrackInfo;
  EXPECT_EQ(offsets<A>(&A::reserved, &A::audioDescription, &A::audioChannels, &A::language),
            (Offsets{72, 76, 80, 84, 108}));
  using S = vexa::VexaSubtitleTrackInfo;
  EXPECT_EQ(offsets<S>(&S::hearingImpaired, &S::url, &S::language, &S::reserved, &S::label),
            (Offsets{72, 76, 100, 124, 148, 172}));
}
#endif

TEST(Interface, CreateReturnsAUrlPlayerWhoseIdIsItsAddress) {
  PlayerFixture fixture;
  IMediaPlayer& player = fixture.withPlayer();
  EXPECT_EQ(player.getLoadType(), vexa::LOAD_TYPE_URL);
  EXPECT_EQ(player.getPlayerId(),
            static_cast<int>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&player))));
  EXPECT_EQ(player.attachMSEDataSink(), nullptr);
  EXPECT_EQ(player.extensionOperation1(), -1);
  EXPECT_EQ(player.extensionOperation2(), -1);
  EXPECT_EQ(fixture.take(), "");
}

}  // namespace
