// The pipeline's parser for WebVTT in Matroska and WebM.
#ifndef PLATFORM_GSTREAMER_URL_VTT_PARSER_H_
#define PLATFORM_GSTREAMER_URL_VTT_PARSER_H_

#include <string_view>

namespace vexa_gst {

// The cue's text in a block of a track `D_WEBVTT` (three parts: identifier, settings, text) or
// `S_TEXT/WEBVTT` (nothing but text), with its tags. It refers to `block`. Empty for anything else.
std::string_view vttText(std::string_view block);

// Makes the element known to the process that turns such blocks into text cues. The demuxer of
// GStreamer 1.22 gives them out as subtitles that it does not know; those that are no text come to
// nothing. Thread: any, after `gst_init`; more than once does no harm.
void registerVttParser();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_VTT_PARSER_H_
