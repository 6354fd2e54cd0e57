#include "vmp/url/vmp_impl.h"

#include <cstring>
#include <string_view>

#include "display_source/display_source_msg.h"
#include "vexa_config.h"
#include "vexa_user_agent.h"
#include "vmp/url/config_text.h"

namespace vexa {
namespace {

constexpr char kEngineLogPath[] = "/tmp/output.log";
constexpr uint32_t kInitWord6 = 4;
constexpr int kDefaultEngineLogLevel = 2;

constexpr int kGstDebugCapacity = 128;
constexpr int kProxyCapacity = 512;
constexpr int kForcedUrlsCapacity = 256;

// Two blanks stand before "CE-HTML/1.0"; servers know the text that way.
constexpr char kDefaultUserAgent[] =
    "Mozilla/5.0 (Linux; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/47.0.2526.106 "
    "Safari/537.36 VEXA/4.0 HbbTV/1.4.1 (+DRM; KORVALIN; KORVALIN; v4.0; v1.0; KORVALIN; )  "
    "CE-HTML/1.0";  // NOLINT

// Whether `url` contains one of the patterns that '|' joins. A pattern may be empty, and an empty
// one is in every URL; a list without any byte has no pattern at all.
bool containsAny(std::string_view url, std::string_view patterns) {
  for (std::size_t start = 0; start < patterns.size();) {
    const std::size_t bar = std::min(patterns.find('|', start), patterns.size());
    if (url.find(patterns.substr(start, bar - start)) != std::string_view::npos) {
      return true;
    }
    start = bar + 1;
  }
  return false;
}

}  // namespace

std::atomic<bool> VmpImpl::vmp_init_flag{false};
Mutex VmpImpl::vmp_init_mutex_;

VmpImpl::VmpImpl(VexaLoadType load_type)
    : player_id_(static_cast<int>(reinterpret_cast<intptr_t>(this))), load_type_(load_type) {
  MLOG_DEBUG("construct Enter");
  initialiseEngineOnce();

  VexaMediaPlayerHandle engine = nullptr;
  if (vexa_media_player_create(&engine) != 0) {
    MLOG_INFO("create vmp player error!");
    return;
  }
  engine_.store(engine);
  registerCallbacks();
  MLOG_INFO("construct success, vmp id:%p", engine);

  const ConfigText<kProxyCapacity> proxy("MediaplayerProxy");
  if (proxy.found()) {
    MLOG_INFO("set proxy %s", proxy.c_str());
    vexa_media_player_set_proxy(engine, proxy.c_str());
  }
}

VmpImpl::~VmpImpl() {
  MLOG_INFO("destruct");
  destroy(false);
}

void VmpImpl::initialiseEngineOnce(CallSite site) {
  if (vmp_init_flag.load()) {
    return;
  }
  const MutexLock lock(vmp_init_mutex_);
  if (vmp_init_flag.load()) {
    return;
  }
  vmp_init_flag.store(true);  // before the call: a failure is never retried

  VexaMediaInitParam param = {nullptr, 0, 0, 0, kEngineLogPath, kInitWord6, kDefaultEngineLogLevel};
  const ConfigText<kGstDebugCapacity> gst_debug("vmp_config_gst_debug_config");
  if (gst_debug.found()) {
    MLOG_INFO_AT(site, "gst_debug_config:%s", gst_debug.c_str());
    param.gst_debug = gst_debug.c_str();
  }
  int log_level = 0;
  if (vexa_mas_config_get_int("vmp_config_log_level", &log_level) == 0) {
    MLOG_INFO_AT(site, "log_level:%d", log_level);
    param.log_level = log_level;
  }
  vexa_media_init(&param);
}

void VmpImpl::registerCallbacks() {
  const VexaMediaPlayerCallbacks callbacks = {
      this,
      &VexaMediaPlayerState_eChangeCb,
      &VexaMediaPlayerMetaData_tCb,
      &VmpErrorCb,
      &vexa_media_player_startRateChangeCb,
      &vexa_media_player_seekDoneCb,
      &VexaMediaPlayerTrackInfo_tChangeCb,
      &VmpAddTextCueTrackCb,
      &VmpAddTextCueCb,
      &VmpRemoveTextCueTrackCb,
      &VmpDrmInitDataCb,
  };
  vexa_media_player_register_callback(engine_.load(), &callbacks);
}

void VmpImpl::setPlayerListener(IMediaPlayerListener* listener) {
  MLOG_INFO("set listener(%p)", static_cast<void*>(listener));
  listener_.store(listener);
}

int VmpImpl::getPlayerId() { return player_id_; }

VexaLoadType VmpImpl::getLoadType() { return load_type_; }

bool VmpImpl::forcesVod(const char* url, CallSite site) {
  const ConfigText<kForcedUrlsCapacity> patterns("force_load_change_source");
  if (!patterns.found()) {
    MLOG_INFO_AT(site, "get force_load_change_source error");
    return false;
  }
  return url != nullptr && containsAny(url, patterns.view());
}

int VmpImpl::load(const char* url) {
  MLOG_INFO("url:%s", printable(url));
  if (forcesVod(url)) {
    MLOG_INFO("url is match, change source to VOD");
    takeDisplay();
  }

  bindDrmAgent();
  SetDeviceConfig();
  const VexaMediaPlayerHandle engine = engine_.load();
  if (vexa_media_player_set_loop(engine, loop_count_) != 0) {
    return kFailed;
  }

  const char* user_agent = nullptr;
  if (vexa_ua_get_user_agent(0, &user_agent) != 0 || user_agent == nullptr) {
    MLOG_INFO("get user agent fail, use default ua");
    user_agent = kDefaultUserAgent;
  }
  MLOG_DEBUG("UserAgent = %s", user_agent);
  if (vexa_media_player_set_user_agent(engine, user_agent) != 0) {
    MLOG_INFO("set ua fail");
  }
  return resultOf(vexa_media_player_load(engine, url));
}

int VmpImpl::destroy(bool /*reserved*/) {
  MLOG_INFO("destroy vmp player");
  const VexaMediaPlayerHandle engine = engine_.load();
  if (engine != nullptr) {
    vexa_media_player_destroy(engine);
    engine_.store(nullptr);
    releaseDisplay();
  }
  return kOk;
}

void VmpImpl::takeDisplay() {
  VexaDisplaySourceMsg* const arbiter = VexaDisplaySourceMsg::getInstance();
  if (arbiter == nullptr) {
    return;
  }
  arbiter->playerhasplay(this);
  arbiter->changeDisplaySourceTo_VOD();
}

void VmpImpl::releaseDisplay() {
  VexaDisplaySourceMsg* const arbiter = VexaDisplaySourceMsg::getInstance();
  if (arbiter == nullptr) {
    return;
  }
  arbiter->removePlayer(this);
  arbiter->changeDisplaySourceTo_DTV();
}

std::string copyBytes(const void* data, std::size_t size) {
  if (data == nullptr && size != 0) {
    throw std::logic_error("basic_string::_M_construct null not valid");
  }
  return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
}

}  // namespace vexa
