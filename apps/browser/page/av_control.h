// The A/V control object of a page (application of CEA-2014 and OIPF), over one URL player at a
// time.
#ifndef APPS_BROWSER_PAGE_AV_CONTROL_H_
#define APPS_BROWSER_PAGE_AV_CONTROL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/page_player.h"

namespace browser {

// The object's playState.
enum class AvState : int {
  kStopped = 0,
  kPlaying = 1,
  kPaused = 2,
  kConnecting = 3,
  kBuffering = 4,
  kFinished = 5,
  kError = 6,
};

// The object's error, beyond those that the listener reports as they are.
constexpr int kAvErrorUnidentified = 2;
constexpr int kAvErrorNotAvailable = 5;

// A subtitle file that the page names next to the media.
struct SubtitleFile {
  std::string url;
  std::string language;
  std::string label;
};

// What applies to a player from its load on.
struct AvOptions {
  int loop = 1;  // passes; 0 for ever
  std::vector<SubtitleFile> subtitles;
};

// States, speeds and errors of one object. Each change is reported to the document as an event of
// the object: "state" (state; error or -1), "speed" (factor), "position" (milliseconds),
// "component" (kind), "components" (kind or -1), "loaded", "firstFrame", "size" (width, height),
// "duration" (milliseconds), "cue" (player event code, index; text), "noRights" (0; the content's
// id, a space, and the licence server's URL). Events are never delivered from inside a call of the
// page.
//
// Thread: the page's.
class AvControl final : public PageObject {
 public:
  // `room` is borrowed, as all of its objects borrow it.
  AvControl(DocumentRoom* room, int id) : room_(room), id_(id) {}

  void end() override { player_.reset(); }

  // Stops what plays. Nothing is loaded before `play`.
  void setUrl(const std::string& url);
  const std::string& url() const { return url_; }
  void setOptions(AvOptions options) { options_ = std::move(options); }

  // Starts, continues, pauses (0) or changes the speed. False when there is nothing to play, or the
  // engine refuses; a load that fails later is an event.
  bool play(double speed);
  bool stop();

  // Unit: milliseconds. False before the media is loaded, and for a target outside of it.
  bool seek(double position);

  // Plays `url` after what plays now; at once when nothing does. False when another one waits.
  bool queue(const std::string& url);
  void clearQueue() { queued_.reset(); }

  // Unit: percent. A muted player keeps its volume for later.
  void setVolume(int percent, bool muted);

  // Unit: pixels of the 1280x720 plane.
  void setWindow(const VexaRect& window);

  AvState state() const { return state_; }
  std::optional<int> error() const { return error_; }  // in state kError only
  double speed() const { return speed_; }              // 0 unless it plays
  double position() const;                             // Unit: milliseconds
  std::optional<double> duration() const;  // Unit: milliseconds; none before it is known

  // The components of a kind as a JSON array; empty before the media is loaded.
  std::string components(vexa::VexaTrackType type) const;
  bool select(vexa::VexaTrackType type, int index);
  // Index -1: whichever is in use.
  bool unselect(vexa::VexaTrackType type, int index);

 private:
  void open();
  void apply(const AvOptions& options);
  void onPlayer(const PlayerEvent& event);
  void onState(int state);
  void onLoaded();
  void onComplete();
  void onError(int error);
  void onPlayerEvent(const PlayerEvent& event);
  void changeState(AvState state, std::optional<int> error = std::nullopt);
  void updateSpeed();
  bool isIdle() const;

  DocumentRoom* const room_;
  const int id_;
  std::string url_;
  AvOptions options_;
  std::optional<std::string> queued_;
  int volume_ = 100;
  bool muted_ = false;
  VexaRect window_{0, 0, 0, 0};

  AvState state_ = AvState::kStopped;
  std::optional<int> error_;
  double speed_ = 0;         // as reported
  double wanted_speed_ = 1;  // of the last `play`

  // Of the present player.
  std::unique_ptr<PagePlayer> player_;  // null when there is nothing to ask
  bool loaded_ = false;
  double rate_ = 1;               // in force
  bool is_rate_pending_ = false;  // another was requested together with the start
  double duration_ = 0;           // Unit: seconds; 0 when it is not known
  bool encrypted_ = false;
  std::string rights_header_;  // of a protected stream
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_AV_CONTROL_H_
