// The live line of a terminal: state, times, a progress bar, and the latest message.
#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "apps/play/views.h"
#include "interface/media_player_listener.h"

namespace play {
namespace {

constexpr size_t kBarWidth = 24;
// Next to a message, where a line is too short for both.
constexpr size_t kNarrowBarWidth = 8;
constexpr size_t kWideColumns = 110;
constexpr size_t kDefaultColumns = 80;

// m:ss.t, or h:mm:ss beyond an hour.
std::string timeText(double seconds) {
  if (seconds < 0) {
    return "-:--";
  }
  const auto tenths = static_cast<long long>(seconds * 10);
  const long long whole = tenths / 10;
  char text[64];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", whole / 60, whole % 60, tenths % 10);
  }
  return text;
}

// '=' for what was played, '-' for what is buffered beyond it.
std::string bar(const Status& status, size_t width) {
  const auto cells = [&status, width](double seconds) {
    if (!(status.duration > 0) || !(seconds > 0)) {
      return size_t{0};
    }
    const double share = std::min(seconds / status.duration, 1.0);
    return static_cast<size_t>(std::lround(share * static_cast<double>(width)));
  };
  std::string bar(width, ' ');
  std::fill_n(bar.begin(), cells(status.buffered_end), '-');
  const size_t played = cells(status.position);
  std::fill_n(bar.begin(), played, '=');
  if (played > 0) {
    bar[played - 1] = '>';
  }
  return "[" + bar + "]";
}

class LiveView final : public View {
 public:
  explicit LiveView(Output* out) : out_(out) {}
  ~LiveView() override { out_->write("\n"); }

  bool live() const override { return true; }

  void showMedia(const std::string& url) override {
    message_.clear();
    out_->write("\r\033[K" + printable(url) + "\n");
  }

  void note(const std::string& text) override { message_ = text; }

  void show(const Event& event, const Status& status) override {
    switch (event.kind) {
      case EventKind::kPlayerEvent:
        if (event.a == vexa::PLAYER_EVENT_TEXT_CUE) {
          message_ = cueText(event.text);
        }
        if (event.a == vexa::PLAYER_EVENT_TRACK_SELECTED) {
          message_ = describe(event);
        }
        break;
      case EventKind::kError:
      case EventKind::kSeekComplete:
        message_ = describe(event);
        break;
      default:
        break;
    }
    tick(status);
  }

  void showTracks(const std::vector<Track>& tracks) override {
    out_->write("\r\033[K" + trackTable(tracks));
  }

  void tick(const Status& status) override {
    char rate[32];
    std::snprintf(rate, sizeof rate, "x%.2f", status.rate / 1000.0);
    const size_t limit = columns();
    const bool is_narrow = !message_.empty() && limit < kWideColumns;
    std::string line = stateName(status.state);
    line.resize(std::max<size_t>(line.size(), 10), ' ');
    line += timeText(status.position) + " / " + timeText(status.duration) + " " +
            bar(status, is_narrow ? kNarrowBarWidth : kBarWidth) + " buffered " +
            timeText(status.buffered_end) + " " + rate;
    if (!message_.empty()) {
      line += "  " + message_;
    }
    line = printable(line);
    line.resize(std::min(line.size(), limit - 1));
    out_->write("\r" + line + "\033[K");
  }

 private:
  // The cue of the JSON document, or nothing.
  static std::string cueText(const std::string& text) {
    Json::Value document;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &document, nullptr)) {
      return {};
    }
    return document.isObject() && document["cue"].isString() ? document["cue"].asString() : "";
  }

  size_t columns() const {
    winsize size{};
    const bool known = ioctl(out_->fd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 1;
    return known ? size.ws_col : kDefaultColumns;
  }

  Output* const out_;
  std::string message_;
};

}  // namespace

std::unique_ptr<View> makeLiveView(Output* out) { return std::make_unique<LiveView>(out); }

}  // namespace play
