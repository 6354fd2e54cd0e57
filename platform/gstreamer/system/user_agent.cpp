// The receiver's name for itself, from the configuration key "UserAgent".
#include "vexa_user_agent.h"

#include <set>
#include <string>

#include "base/mutex.h"
#include "platform/gstreamer/system/config_store.h"

extern "C" int vexa_ua_get_user_agent(int /*zero*/, const char** user_agent) {
  const std::optional<std::string> text = vexa_gst::readConfig("UserAgent");
  if (!text || user_agent == nullptr) {
    return -1;
  }

  // Every text that was ever handed out stays: a caller may keep it until the process ends. Never
  // destroyed, because engine threads may outlive static destruction.
  static vexa::Mutex mutex;
  static auto* const texts = new std::set<std::string>;
  const vexa::MutexLock lock(mutex);
  *user_agent = texts->insert(*text).first->c_str();
  return 0;
}
