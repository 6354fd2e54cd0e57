// The rules of the contract that can be checked: area, name and text. Names stay; numbers are
// places in this table and may move.
#ifndef APPS_PLATFORM_CHECK_RULES_H_
#define APPS_PLATFORM_CHECK_RULES_H_

namespace check {

enum class Area { kUrl, kMse, kDrm, kConfig };

struct RuleText {
  Area area;
  const char* name;
  const char* text;
};

// clang-format off
inline constexpr RuleText kRules[] = {
    {Area::kUrl, "url-null-handle", "every function refuses a null handle"},
    {Area::kUrl, "url-destroyed-handle", "every function refuses a destroyed handle"},
    {Area::kUrl, "url-failed-getter", "a getter that fails writes nothing"},
    {Area::kUrl, "url-unknown", "position and duration fail while nothing is loaded"},
    {Area::kUrl, "url-empty", "load refuses null and an empty text, and reports nothing"},
    {Area::kUrl, "url-volume", "the volume is 0 to 100, others are refused"},
    {Area::kUrl, "track-index", "tracks 0 to count - 1 exist, others and other kinds are refused"},
    {Area::kUrl, "track-record", "at most 184 bytes of a track record are written"},
    {Area::kUrl, "copy-init", "the init record and its texts are copied"},
    {Area::kUrl, "copy-callbacks", "the callback record is copied"},
    {Area::kUrl, "copy-url", "the URL is copied"},
    {Area::kUrl, "copy-user-agent", "the user agent is copied"},
    {Area::kUrl, "copy-proxy", "the proxy is copied"},
    {Area::kUrl, "copy-font", "the font path is copied"},
    {Area::kUrl, "copy-device-config", "the languages are copied"},
    {Area::kUrl, "copy-subtitle", "the texts of a subtitle file are copied"},
    {Area::kUrl, "copy-rect", "the video rectangle is copied"},
    {Area::kUrl, "copy-initiator", "licence server and custom data are copied"},
    {Area::kUrl, "copy-session", "the session id is copied"},
    {Area::kUrl, "load-order", "load reports state 2, duration and size, state 4"},
    {Area::kUrl, "load-returns", "load returns at once"},
    {Area::kUrl, "load-still", "load does not play by itself"},
    {Area::kUrl, "duration", "the reported duration is what get_duration answers"},
    {Area::kUrl, "start-remembered", "a start before state 4 is remembered"},
    {Area::kUrl, "pause", "pause reports state 6 and holds the position"},
    {Area::kUrl, "stop", "stop reports state 1, and another load begins at the start"},
    {Area::kUrl, "position", "the position is in seconds and goes a second a second"},
    {Area::kUrl, "seek-unit", "seek takes milliseconds"},
    {Area::kUrl, "seek-done", "one seek_done for a seek, after the call has returned"},
    {Area::kUrl, "seek-refused", "no seek_done for a refused seek"},
    {Area::kUrl, "rate", "the rate is reported and in force"},
    {Area::kUrl, "end", "state 9 comes once, at the duration"},
    {Area::kUrl, "loop", "state 9 comes after the last pass only"},
    {Area::kUrl, "error", "a missing file is one error, without states 4 and 10"},
    {Area::kUrl, "players", "reports go to their own player"},
    {Area::kUrl, "callback-single", "callbacks come one at a time"},
    {Area::kUrl, "callback-thread", "callbacks come from one thread"},
    {Area::kUrl, "callback-outside", "no callback comes from inside a call"},
    {Area::kUrl, "callback-destroyed", "no callback after destroy has returned"},
    {Area::kUrl, "destroy-inside", "destroy works from inside a callback, which is the last one"},
    {Area::kUrl, "calls-inside", "calls work from inside callbacks"},
    {Area::kUrl, "calls-free", "calls do not wait for a callback"},
    {Area::kMse, "mse-null-handle", "every function refuses a null handle"},
    {Area::kMse, "mse-destroyed-handle", "every function refuses a destroyed handle"},
    {Area::kMse, "mse-volume", "the volume is 0 to 100, others are refused"},
    {Area::kMse, "mse-unknown", "the position fails, and is not written, before anything was fed"},
    {Area::kMse, "mse-codec", "codecs that the engine does not know are refused"},
    {Area::kMse, "mse-copy-callbacks", "the callback record is copied"},
    {Area::kMse, "mse-copy-rect", "the video rectangle is copied"},
    {Area::kMse, "mse-copy-frame", "frames are consumed before append_frame returns"},
    {Area::kMse, "mse-append", "append_frame takes 5 ms at the most"},
    {Area::kMse, "mse-states", "states 2, 3 and 1 are reported"},
    {Area::kMse, "mse-first-frame", "the first frame is reported once"},
    {Area::kMse, "mse-end", "the end is reported once, after the last frame"},
    {Area::kMse, "mse-position", "the position is in seconds and goes a second a second"},
    {Area::kMse, "mse-seek-unit", "seek takes milliseconds"},
    {Area::kMse, "mse-null-callback", "a null place in the callback record is not called"},
    {Area::kMse, "mse-callback-single", "callbacks come one at a time"},
    {Area::kMse, "mse-callback-thread", "callbacks come from one thread"},
    {Area::kMse, "mse-callback-outside", "no callback comes from inside a call"},
    {Area::kMse, "mse-callback-destroyed", "no callback after destroy has returned"},
    {Area::kMse, "mse-destroy-inside", "destroy works from inside a callback, which is the last one"},
    {Area::kDrm, "drm-null-handle", "every function refuses a null handle"},
    {Area::kDrm, "drm-destroyed-handle", "every function refuses a destroyed handle"},
    {Area::kDrm, "drm-key-system", "an unknown key system is a failure"},
    {Area::kDrm, "drm-session", "a session is reported once"},
    {Area::kDrm, "drm-ticket-request", "session_update_request echoes the ticket"},
    {Area::kDrm, "drm-failed-request", "a failed request is reported without success"},
    {Area::kDrm, "drm-ticket-server", "server_response echoes the ticket"},
    {Area::kDrm, "drm-ticket-update", "session_update echoes the ticket"},
    {Area::kDrm, "drm-session-id", "a session id stays as it is until its session is closed"},
    {Area::kDrm, "drm-copy-init-data", "the init data is copied"},
    {Area::kDrm, "drm-copy-request", "the licence request and its address are copied"},
    {Area::kDrm, "drm-copy-licence", "the licence is copied"},
    {Area::kDrm, "drm-server-returns", "request_key_from_server does not wait for the answer"},
    {Area::kDrm, "drm-callback-outside", "no callback comes from inside a call"},
    {Area::kDrm, "drm-request-inside", "requests work from inside callbacks"},
    {Area::kDrm, "drm-callback-destroyed", "no callback after destroy has returned"},
    {Area::kDrm, "drm-destroy-inside", "destroy works from inside a callback, which is the last one"},
    {Area::kConfig, "config-absent", "an absent key is a failure that writes nothing"},
    {Area::kConfig, "config-type", "a text is no integer"},
    {Area::kConfig, "config-int", "integers are found"},
    {Area::kConfig, "config-mas-capacity", "a text of the browser's store stays inside its buffer"},
    {Area::kConfig, "config-capacity", "a text of the receiver's store stays inside, with its terminator"},
    {Area::kConfig, "user-agent", "the user agent is a success only with a text, which stays"},
};
// clang-format on

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_RULES_H_
