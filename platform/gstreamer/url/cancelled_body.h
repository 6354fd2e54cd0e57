// Keeps a request that is cancelled while its reply arrives from ending the process.
#ifndef PLATFORM_GSTREAMER_URL_CANCELLED_BODY_H_
#define PLATFORM_GSTREAMER_URL_CANCELLED_BODY_H_

#include <gio/gio.h>

namespace vexa_gst {

// libsoup 3.2 closes the body of a reply through what belongs to the request, which is gone when
// the request was cancelled after the reply had come and before its sender took it: a null pointer
// is read. The framework cancels requests whenever it seeks, and so gets there now and then, on a
// busy machine in one of some thousand loads.
//
// `message`: a request that is about to be sent. From its end on, the close of its body does
// nothing. Bodies of other requests in the process are closed as before.
// Thread: that of the session.
void guardCancelledBody(GObject* message);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_CANCELLED_BODY_H_
