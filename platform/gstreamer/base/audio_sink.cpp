#include "platform/gstreamer/base/audio_sink.h"

#include <glob.h>
#include <unistd.h>

#include <cstdlib>

namespace vexa_gst {

namespace {

// Opening a sound device can take seconds where there is none to find: look for its traces first.
bool hasSoundServer() {
  if (std::getenv("PULSE_SERVER") != nullptr) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && access((std::string(runtime) + "/pulse/native").c_str(), R_OK) == 0;
}

bool hasSoundCard() {
  glob_t found{};
  const bool present = glob("/dev/snd/pcmC*p", GLOB_NOSORT, nullptr, &found) == 0;
  globfree(&found);
  return present;
}

bool opens(const char* factory) {
  GstRef<GstElement> sink = makeElement(factory);
  if (sink == nullptr) {
    return false;
  }
  const bool ready = gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  gst_element_set_state(sink.get(), GST_STATE_NULL);
  return ready;
}

const char* chooseFactory() {
  if (hasSoundServer() && opens("pulsesink")) {
    return "pulsesink";
  }
  if (hasSoundCard() && opens("alsasink")) {
    return "alsasink";
  }
  return "fakeaudiosink";
}

}  // namespace

GstRef<GstElement> makeAudioSink() {
  static const char* const factory = chooseFactory();
  return makeElement(factory);
}

}  // namespace vexa_gst
