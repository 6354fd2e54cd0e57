// The pipeline's parser for subtitles in TTML.
#ifndef PLATFORM_GSTREAMER_URL_TTML_PARSER_H_
#define PLATFORM_GSTREAMER_URL_TTML_PARSER_H_

namespace vexa_gst {

// Makes the element known to the process, so that automatic plugging turns documents, whole files
// or one a sample, into text cues. Without it a document ends the media that it belongs to: the
// framework's own parser is not plugged by itself.
// Thread: any, after `gst_init`; more than once does no harm.
void registerTtmlParser();

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_TTML_PARSER_H_
