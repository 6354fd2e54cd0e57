// The records that cross an interface where no exported function names them: passed as a void
// pointer, or between the library and the engine. Never run; its description is compared with a
// baseline.
#include "interface/drm_agent.h"
#include "interface/media_player_listener.h"
#include "interface/media_types.h"
#include "interface/mse_data_sink.h"
#include "log/module_log.h"
#include "vexa_drm_engine.h"
#include "vexa_media_engine.h"
#include "vexa_mse_engine.h"

struct AbiRecords {
  const vexa::VexaVideoTrackInfo* video_track;
  const vexa::VexaAudioTrackInfo* audio_track;
  const vexa::VexaSubtitleTrackInfo* subtitle_track;

  // The callback tables lead to the records and enumerations that a callback brings.
  const VexaMediaInitParam* init;
  const VexaMediaPlayerCallbacks* player_callbacks;
  const VexaMediaPlayerTrackInfo_t* track;
  const VexaMsePlayerCallbacks* mse_callbacks;
  const VexaMseFrame* mse_frame;
  const VexaMseFrameType_e* mse_frame_type;
  const VexaMediaPlayerMetaDataType_e* meta_data_type;
  const VexaDrmCallbacks* drm_callbacks;
  const VexaModuleLogType* module_log_type;

  // Enumerations whose values travel as plain integers.
  const vexa::VexaPlayerEvent* player_event;
  const vexa::VexaPlayerError* player_error;
  const vexa::VexaMseSinkCodec* sink_codec;
  const vexa::VexaDrmResultCode* drm_result_code;
  const VexaMediaPlayerTrackKind_e* track_kind;
  const VexaMseCodec_e* mse_codec;
};

extern "C" __attribute__((visibility("default"))) AbiRecords abi_records;
AbiRecords abi_records = {};
