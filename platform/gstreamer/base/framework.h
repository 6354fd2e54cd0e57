// The media framework below both engines.
#ifndef PLATFORM_GSTREAMER_BASE_FRAMEWORK_H_
#define PLATFORM_GSTREAMER_BASE_FRAMEWORK_H_

#include <string>

#include "vexa_media_engine.h"

namespace vexa_gst {

// Initialises GStreamer on the first call. False when it cannot be initialised. Thread: any.
bool ensureFramework();

// Applies the debug configuration of `param`. The framework's log goes to the file that the record
// names, but only when more than the default was requested: a playback that is not debugged leaves
// no file.
bool configureFramework(const VexaMediaInitParam& param);

// The URI of what a URL or a plain path names, which for HTTP is one that libsoup 3 accepts. Empty
// when it is neither.
std::string mediaUri(const std::string& url);

// True for a file that whoever opens it may have to wait for, and that cannot be sought in.
bool isBlockingFile(const std::string& uri);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_FRAMEWORK_H_
