// Reads a body through a converter.
#ifndef TESTS_GSTREAMER_READ_THROUGH_H_
#define TESTS_GSTREAMER_READ_THROUGH_H_

#include <gio/gio.h>

#include <cstddef>
#include <string>

struct ReadBody {
  std::string text;
  bool has_failed = false;
  std::size_t taken = 0;  // bytes of the body, of which a converter need not take all
};

// In pieces of `size` bytes. Takes the converter over.
inline ReadBody readThrough(GConverter* converter, const std::string& body, gsize size) {
  GInputStream* source =
      g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
  GInputStream* stream = g_converter_input_stream_new(source, converter);
  ReadBody result;
  std::string piece(size, '\0');
  gssize count = 0;
  while ((count = g_input_stream_read(stream, piece.data(), size, nullptr, nullptr)) > 0) {
    result.text.append(piece, 0, static_cast<std::size_t>(count));
  }
  result.has_failed = count < 0;
  result.taken = static_cast<std::size_t>(g_seekable_tell(G_SEEKABLE(source)));
  g_object_unref(stream);
  g_object_unref(converter);
  g_object_unref(source);
  return result;
}

#endif  // TESTS_GSTREAMER_READ_THROUGH_H_
