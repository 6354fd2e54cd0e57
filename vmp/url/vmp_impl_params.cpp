#include <cstring>

#include "vexa_config.h"
#include "vmp/url/vmp_impl.h"

namespace vexa {
namespace {

constexpr int32_t kParamTypes = 29;  // known parameter types are 0 to 28

// Parameters that are a text for one engine function.
struct TextParam {
  ParamType type;
  const char* label;  // what the log line calls it
  int (*set)(VexaMediaPlayerHandle, const char*);
};

constexpr TextParam kTextParams[] = {
    {E_PARAM_TYPE_SELECT_SUBTITLE_URL, "param", &vexa_media_player_select_subtitle_by_url},
    {E_PARAM_TYPE_SET_FONT, "E_PARAM_TYPE_SET_FONT", &vexa_media_player_set_font_path},
    {E_PARAM_TYPE_USER_AGENT, "E_PARAM_TYPE_USER_AGENT", &vexa_media_player_set_user_agent},
};

// A language code of the receiver's settings: at most three letters, whatever the store writes.
class Language {
 public:
  static constexpr int kCapacity = 4;

  explicit Language(const char* key)
      : found_(vexa_config_get_string(key, buffer_, kCapacity) == 0) {
    buffer_[kCapacity - 1] = '\0';
  }

  bool found() const { return found_; }
  const char* c_str() const { return buffer_; }

 private:
  char buffer_[kCapacity + 1] = {};
  bool found_;
};

int flagOf(int value) { return value != 0 ? 1 : 0; }

}  // namespace

int VmpImpl::setParam(const ParamType& type, const void* data, unsigned int size) {
  MLOG_DEBUG("type: %d", type);
  if (static_cast<uint32_t>(type) >= kParamTypes) {
    MLOG_INFO("failed type: %d", type);
    return kFailed;
  }
  switch (type) {
    case E_PARAM_TYPE_RESERVED_2:
      return kOk;
    case E_PARAM_TYPE_LOOP_COUNT:
      return setLoopCount(data);
    case E_PARAM_TYPE_ADD_SUBTITLE_URL:
      return addSubtitle(data);
    case E_PARAM_TYPE_SELECT_SUBTITLE_URL:
    case E_PARAM_TYPE_SET_FONT:
    case E_PARAM_TYPE_USER_AGENT:
      return setText(type, copyBytes(data, size));
    default:
      MLOG_INFO("imcompleted type:%d", type);
      return kFailed;
  }
}

// The new count takes effect with the next load.
int VmpImpl::setLoopCount(const void* data, CallSite site) {
  if (data == nullptr) {
    MLOG_INFO_AT(site, "NULL point");
    return kFailed;
  }
  int32_t count = 0;
  memcpy(&count, data, sizeof(count));
  MLOG_INFO_AT(site, "E_PARAM_TYPE_LOOP_COUNT:%d", count);
  if (count != loop_count_) {
    MLOG_INFO_AT(site, "loop count change from %d to %d", loop_count_, count);
    loop_count_ = count;
  }
  return kOk;
}

int VmpImpl::addSubtitle(const void* data, CallSite site) {
  if (data == nullptr) {
    MLOG_INFO_AT(site, "NULL point");
    return kFailed;
  }
  const auto& track = *static_cast<const VexaSubtitleTrackInfo*>(data);
  if (vexa_media_player_add_subtitle_by_url(engine_.load(), track.url.c_str(), track.kind.c_str(),
                                            track.label.c_str(), track.language.c_str()) != 0) {
    MLOG_INFO_AT(site, "failed type: %d", E_PARAM_TYPE_ADD_SUBTITLE_URL);
    return kFailed;
  }
  return kOk;
}

int VmpImpl::setText(ParamType type, const std::string& text, CallSite site) {
  for (const TextParam& param : kTextParams) {
    if (param.type != type) {
      continue;
    }
    MLOG_INFO_AT(site, "%s:%s", param.label, text.c_str());
    if (param.set(engine_.load(), text.c_str()) == 0) {
      return kOk;
    }
  }
  MLOG_INFO_AT(site, "failed type: %d", type);
  return kFailed;
}

int VmpImpl::getParam(const ParamType& type, void* data, unsigned int* size) {
  MLOG_DEBUG("type:%d", type);
  if (data == nullptr || size == nullptr) {
    MLOG_INFO("NULL point");
    return kFailed;
  }
  const VexaMediaPlayerHandle engine = engine_.load();
  if (type == E_PARAM_TYPE_TIMELINE_SHIFT) {
    double date = 0.0;
    if (vexa_media_player_get_start_date(engine, &date) != 0) {
      MLOG_ERROR("get E_PARAM_TYPE_TIMELINE_SHIFT failed!");
      return kFailed;
    }
    memcpy(data, &date, sizeof(date));
    MLOG_INFO("get E_PARAM_TYPE_TIMELINE_SHIFT %f", date);
    return kOk;
  }
  double range[2] = {0.0, 0.0};
  if (type == E_PARAM_TYPE_BUFFERED) {
    if (vexa_media_player_get_buffered(engine, range) != 0) {
      MLOG_ERROR("get E_PARAM_TYPE_BUFFERED failed!");
      return kFailed;
    }
    MLOG_INFO("get E_PARAM_TYPE_BUFFERED:%f-%f", range[0], range[1]);
  } else if (type == E_PARAM_TYPE_SEEKABLE_RANGE) {
    if (vexa_media_player_get_seekable_range(engine, range) != 0) {
      MLOG_ERROR("get E_PARAM_TYPE_SEEKABLE_RANGE failed!");
      return kFailed;
    }
    MLOG_INFO("get E_PARAM_TYPE_SEEKABLE_RANGE:%f-%f", range[0], range[1]);
  } else {
    return kFailed;
  }
  memcpy(data, range, sizeof(range));
  return kOk;
}

// Hands the viewer's preferences to the engine, at every load. Nothing that fails here ends it.
void VmpImpl::SetDeviceConfig() {
  const VexaMediaPlayerHandle engine = engine_.load();

  const Language audio_language("PrefAudLang");
  // The line names the key otherwise than the store does; readers of logs know it that way.
  if (!audio_language.found()) {
    MLOG_ERROR("cannot read PrefAudioLang from sql");
  }
  int audio_description = 0;
  if (vexa_config_get_int("ADEnabled", &audio_description) != 0) {
    MLOG_ERROR("cannot read ADEnabled from sql");
  }
  const Language subtitle_language("PrefSubLang");
  if (!subtitle_language.found()) {
    MLOG_ERROR("cannot read PrefSubLang from sql");
  }
  if (vexa_media_player_set_device_config(engine, audio_language.c_str(), flagOf(audio_description),
                                          subtitle_language.c_str()) != 0) {
    MLOG_ERROR("set device config failed");
  }

  int subtitles = 0;
  if (vexa_config_get_int("SubEnabled", &subtitles) != 0) {
    MLOG_ERROR("cannot read SubEnabled from sql");
  } else if (vexa_media_player_enable_subtitle(engine, flagOf(subtitles)) != 0) {
    MLOG_ERROR("set subtitle enable failed");
  }

  int age = 0;
  if (vexa_config_get_int("ParentalRating", &age) != 0) {
    MLOG_ERROR("cannot read ParentalRating from sql");
  } else if (vexa_media_player_set_audience_age(engine, age) != 0) {
    MLOG_ERROR("set audience age failed");
  }

  MLOG_INFO(
      "SetDeviceConfig completed, audio_lang:%s, audio_desc:%d, sub_lang:%s, sub_enable:%d, "
      "audience_age:%d",  // NOLINT
      audio_language.c_str(), audio_description, subtitle_language.c_str(), subtitles, age);
}

}  // namespace vexa
