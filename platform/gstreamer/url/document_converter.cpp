#include "platform/gstreamer/url/document_converter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gstreamer/url/body_converter.h"
#include "platform/gstreamer/url/playlist_text.h"

namespace vexa_gst {

namespace {

using Clock = std::chrono::steady_clock;

// From the first byte to the last. A server that is silent ends the fetch by itself.
constexpr std::chrono::seconds kDocumentTimeout{15};

// Nothing that a demuxer can parse; it asserts that there is something at all.
constexpr char kRefused[] = "<refused/>";

class DocumentConverter final : public BodyConverter {
 public:
  DocumentConverter(std::shared_ptr<const std::atomic<bool>> is_over,
                    std::shared_ptr<HeaderRanges> headers)
      : is_over_(std::move(is_over)), headers_(std::move(headers)) {}

  Step convert(std::string_view input, bool is_at_end, char* output, std::size_t size) override {
    if (!is_checked_) {
      document_ += input;
      if (!is_at_end && document_.size() <= kMaxPlaylistSize) {
        return hold(input.size());
      }
      document_ = safeDocument(std::exchange(document_, {}), headers_.get()).value_or(kRefused);
      is_checked_ = true;
    }
    Step step;
    step.read = input.size();
    step.written = document_.copy(output, size, given_);
    given_ += step.written;
    step.is_finished = given_ == document_.size();
    return step;
  }

 private:
  Step hold(std::size_t read) const {
    Step step = awaitMore(read);
    if (*is_over_) {
      step.failure = "the pipeline is stopped";
      step.code = G_IO_ERROR_CANCELLED;
    } else if (Clock::now() > deadline_) {
      step.failure = "the document takes too long";
      step.code = G_IO_ERROR_TIMED_OUT;
    }
    return step;
  }

  const std::shared_ptr<const std::atomic<bool>> is_over_;
  const std::shared_ptr<HeaderRanges> headers_;
  const Clock::time_point deadline_ = Clock::now() + kDocumentTimeout;
  std::string document_;   // what has come of it; what is to be read once `is_checked_`
  std::size_t given_ = 0;  // bytes of it that have been read
  bool is_checked_ = false;
};

}  // namespace

GConverter* makeDocumentConverter(std::shared_ptr<const std::atomic<bool>> is_over,
                                  std::shared_ptr<HeaderRanges> headers) {
  return makeConverter(std::make_unique<DocumentConverter>(std::move(is_over), std::move(headers)));
}

}  // namespace vexa_gst
