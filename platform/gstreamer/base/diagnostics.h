// What developers and testers see of a failure: log line, the engine's own words, pipeline graph.
#ifndef PLATFORM_GSTREAMER_BASE_DIAGNOSTICS_H_
#define PLATFORM_GSTREAMER_BASE_DIAGNOSTICS_H_

#include <gst/gst.h>

#include <string>

namespace vexa_gst {

// The debug category of all of this platform's own lines in the framework's log, `vexa`.
extern GstDebugCategory* debug_category;

// Logs an error message in one line (element, error text, debug text) and keeps its words for
// `vexa_diagnostics_last_error`. Called for the message that an error is reported for, before the
// report. Thread: any.
void noteError(GstMessage* message);

// The same for a failure that no message of the framework stands for.
void noteError(const std::string& words);

// Lets `noteError` know why a request has failed (name, connection, certificate), which the HTTP
// source writes into its debug log only. Without effect where GST_DEBUG asks for that log.
// Thread: any, once, after `gst_init`.
void watchHttpFailures();

// Logs something that playback goes on without. Thread: any.
void noteWarning(const std::string& words);

// Writes the graph of `pipeline` to a file where GST_DEBUG_DUMP_DOT_DIR is set; `moment` is part of
// its name. Thread: any.
void dumpGraph(GstElement* pipeline, const char* moment);

}  // namespace vexa_gst

#define GST_CAT_DEFAULT ::vexa_gst::debug_category

#endif  // PLATFORM_GSTREAMER_BASE_DIAGNOSTICS_H_
