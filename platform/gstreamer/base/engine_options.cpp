#include "platform/gstreamer/base/engine_options.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <atomic>

#include "vexa_engine_options.h"

namespace vexa_gst {

namespace {

constexpr char kLibrary[] = "libsoup-3.0.so.0";
constexpr unsigned kVideo = 1;
constexpr unsigned kAudio = 2;

std::atomic<unsigned> played_kinds{kVideo | kAudio};
std::atomic<bool> checks_certificates{true};

// Of a request. Every handler is asked until one accepts.
gboolean onCertificate(GObject* /*message*/, GTlsCertificate* /*certificate*/,
                       GTlsCertificateFlags /*faults*/, gpointer /*data*/) {
  return checks_certificates ? FALSE : TRUE;
}

// On the thread of the session, before the request is sent. `values`: the session, its message.
gboolean onRequestQueued(GSignalInvocationHint* /*hint*/, guint /*count*/, const GValue* values,
                         gpointer /*data*/) {
  g_signal_connect(g_value_get_object(&values[1]), "accept-certificate", G_CALLBACK(onCertificate),
                   nullptr);
  return TRUE;
}

// Demuxers of segmented media have sessions of their own, which no property reaches: the hook is
// for all sessions. The framework loads libsoup at run time, and takes the one that is there.
bool watchRequests() {
  void* const handle = dlopen(kLibrary, RTLD_LAZY);
  const auto session_type = reinterpret_cast<GType (*)()>(
      handle == nullptr ? nullptr : dlsym(handle, "soup_session_get_type"));
  if (session_type == nullptr) {
    return false;
  }
  g_type_class_ref(session_type());
  g_signal_add_emission_hook(g_signal_lookup("request-queued", session_type()), 0, onRequestQueued,
                             nullptr, nullptr);
  return true;
}

}  // namespace

PlayedKinds playedKinds() {
  const unsigned kinds = played_kinds;
  return {(kinds & kVideo) != 0, (kinds & kAudio) != 0};
}

bool checksCertificates() { return checks_certificates; }

}  // namespace vexa_gst

int vexa_options_set_streams(int video, int audio) {
  const unsigned kinds = (video != 0 ? vexa_gst::kVideo : 0) | (audio != 0 ? vexa_gst::kAudio : 0);
  if (kinds == 0) {
    return -1;
  }
  vexa_gst::played_kinds = kinds;
  return 0;
}

int vexa_options_set_certificate_check(int on) {
  if (on == 0) {
    static const bool is_watching = vexa_gst::watchRequests();
    if (!is_watching) {
      return -1;
    }
  }
  vexa_gst::checks_certificates = on != 0;
  return 0;
}
