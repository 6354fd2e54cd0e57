// Changes the body of an HTTP message on its way to its reader.
#ifndef PLATFORM_GSTREAMER_URL_BODY_CONVERTER_H_
#define PLATFORM_GSTREAMER_URL_BODY_CONVERTER_H_

#include <gio/gio.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace vexa_gst {

// Thread: that of the stream.
class BodyConverter {
 public:
  // What became of a piece of input. Unit of sizes: bytes.
  struct Step {
    std::size_t read = 0;
    std::size_t written = 0;
    bool is_finished = false;  // no more input is wanted and no output is left
    // Why the stream fails; null when it does not.
    const char* failure = nullptr;
    GIOErrorEnum code = G_IO_ERROR_FAILED;
  };

  BodyConverter() = default;
  BodyConverter(const BodyConverter&) = delete;
  BodyConverter& operator=(const BodyConverter&) = delete;
  virtual ~BodyConverter() = default;

  // Writes at most `size` bytes to `output`. `is_at_end`: nothing comes after `input`, which may be
  // empty.
  virtual Step convert(std::string_view input, bool is_at_end, char* output, std::size_t size) = 0;

 protected:
  // For a piece that leads to no output yet.
  static Step awaitMore(std::size_t read);
};

// For `GConverterInputStream`. The caller owns it.
GConverter* makeConverter(std::unique_ptr<BodyConverter> converter);

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_URL_BODY_CONVERTER_H_
