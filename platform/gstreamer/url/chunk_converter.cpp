#include "platform/gstreamer/url/chunk_converter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/gstreamer/url/body_converter.h"

namespace vexa_gst {

namespace {

// Of a trailer as much is looked at.
constexpr std::size_t kMaxTrailer = 4096;

bool isOfName(char character) {
  return g_ascii_isalnum(character) != FALSE ||
         std::string_view("!#$%&'*+-.^_`|~").find(character) != std::string_view::npos;
}

// libsoup reads one line after the last chunk, be it the empty one that ends the trailer or not.
// The lines after it may be on their way, or too long to be seen whole.
bool isTrailer(std::string_view rest) {
  bool has_field = false;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    if (line.empty() || line == "\r") {
      return true;
    }
    const auto name_end = std::find_if_not(line.begin(), line.end(), isOfName);
    if (name_end == line.end() && end == std::string_view::npos) {
      return has_field;
    }
    if (name_end == line.begin() || name_end == line.end() || *name_end != ':') {
      return false;
    }
    has_field = true;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return true;
}

class ChunkConverter final : public BodyConverter {
 public:
  explicit ChunkConverter(GInputStream* connection)
      : connection_(G_POLLABLE_INPUT_STREAM(g_object_ref(connection))) {}
  ~ChunkConverter() override { g_object_unref(connection_); }

  Step convert(std::string_view input, bool is_at_end, char* output, std::size_t size) override {
    Step step;
    step.read = step.written = std::min(input.size(), size);
    if (step.written > 0) {
      std::memcpy(output, input.data(), step.written);
    }
    step.is_finished = is_at_end && step.read == input.size();
    if (step.is_finished && !endsProperly()) {
      step.failure = "the chunks of the body are garbage";
      step.code = G_IO_ERROR_INVALID_DATA;
      return step;
    }
    return step.is_finished || step.read > 0 ? step : awaitMore(0);
  }

 private:
  // Nothing, or the end of the connection, comes after the body; or it has not come yet.
  bool endsProperly() {
    std::array<char, kMaxTrailer> rest{};
    const gssize size = g_pollable_input_stream_read_nonblocking(connection_, rest.data(),
                                                                 rest.size(), nullptr, nullptr);
    return size <= 0 || isTrailer({rest.data(), static_cast<std::size_t>(size)});
  }

  GPollableInputStream* const connection_;
};

}  // namespace

GConverter* makeChunkConverter(GInputStream* connection) {
  return makeConverter(std::make_unique<ChunkConverter>(connection));
}

}  // namespace vexa_gst
