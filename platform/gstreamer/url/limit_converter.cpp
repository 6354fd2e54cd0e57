#include "platform/gstreamer/url/limit_converter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/gstreamer/url/body_converter.h"

namespace vexa_gst {

namespace {

class LimitConverter final : public BodyConverter {
 public:
  LimitConverter(std::size_t size, AtLimit at_limit,
                 std::shared_ptr<const std::atomic<bool>> is_over, std::unique_ptr<BoxWalker> boxes)
      : left_(size), at_limit_(at_limit), is_over_(std::move(is_over)), boxes_(std::move(boxes)) {}

  Step convert(std::string_view input, bool is_at_end, char* output, std::size_t size) override {
    Step step;
    if (*is_over_) {
      step.failure = "the pipeline is stopped";
      step.code = G_IO_ERROR_CANCELLED;
      return step;
    }
    if (left_ == 0 && !input.empty() && at_limit_ == AtLimit::kFail) {
      step.failure = "the body is too long";
      return step;
    }
    step.read = step.written = std::min({input.size(), size, left_});
    if (step.written > 0) {
      std::memcpy(output, input.data(), step.written);
    }
    left_ -= step.read;
    const bool is_last = is_at_end && step.read == input.size();
    if (boxes_ != nullptr &&
        (!boxes_->walk(input.data(), step.read) || (is_last && !boxes_->canEnd()))) {
      step.failure = "the boxes are not those of media";
      step.code = G_IO_ERROR_INVALID_DATA;
      return step;
    }
    step.is_finished = is_last || (left_ == 0 && at_limit_ == AtLimit::kEnd);
    return step.is_finished || step.read > 0 ? step : awaitMore(0);
  }

 private:
  std::size_t left_;
  const AtLimit at_limit_;
  const std::shared_ptr<const std::atomic<bool>> is_over_;
  const std::unique_ptr<BoxWalker> boxes_;
};

}  // namespace

GConverter* makeLimitConverter(std::size_t size, AtLimit at_limit,
                               std::shared_ptr<const std::atomic<bool>> is_over,
                               std::unique_ptr<BoxWalker> boxes) {
  return makeConverter(
      std::make_unique<LimitConverter>(size, at_limit, std::move(is_over), std::move(boxes)));
}

}  // namespace vexa_gst
