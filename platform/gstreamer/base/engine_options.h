// What a tester has set for all players of the process.
#ifndef PLATFORM_GSTREAMER_BASE_ENGINE_OPTIONS_H_
#define PLATFORM_GSTREAMER_BASE_ENGINE_OPTIONS_H_

namespace vexa_gst {

// The kinds of streams that URL players decode.
struct PlayedKinds {
  bool video = true;
  bool audio = true;
};

// Thread: any.
PlayedKinds playedKinds();

// False: a connection does not end because of the server's certificate. Thread: any.
bool checksCertificates();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_ENGINE_OPTIONS_H_
