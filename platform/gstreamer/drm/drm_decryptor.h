// The pipeline's decryptor for streams under Common Encryption.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_DECRYPTOR_H_
#define PLATFORM_GSTREAMER_DRM_DRM_DECRYPTOR_H_

#include <gst/gst.h>

#include <string>

namespace vexa_gst {

// The kinds of protection data that `drm_init_data` reports.
enum class InitDataType {
  kUnknown = 0,
  kBox = 1,     // a `pssh` box, as a stream of ISO base media carries it
  kObject = 2,  // a PlayReady object, as a manifest carries it
};

// Makes the element known to the process; automatic plugging prefers it to every other decryptor.
// It takes its keys from `KeyStore` by key id and waits for a key that is not there, within a limit
// and not beyond a flush or the end of its pipeline.
// Thread: any, after `gst_init`; more than once does no harm.
void registerDecryptor();

// Takes PlayReady's protection data out of an element message of the decryptor; false when the
// message is another one. Each stream of a media posts the same data once.
bool readInitDataMessage(GstMessage* message, InitDataType* type, std::string* data);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DRM_DECRYPTOR_H_
