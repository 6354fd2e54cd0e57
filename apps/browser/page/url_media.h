// Playback of a URL in an HTML media element.
#ifndef APPS_BROWSER_PAGE_URL_MEDIA_H_
#define APPS_BROWSER_PAGE_URL_MEDIA_H_

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "apps/browser/page/document_room.h"
#include "apps/browser/page/page_player.h"

namespace browser {

// Codes of MediaError.
constexpr int kMediaErrorNetwork = 2;
constexpr int kMediaErrorDecode = 3;
constexpr int kMediaErrorSourceNotSupported = 4;

// What the states of one player mean to a media element. Reported to the document as events of the
// object: "metadata" (duration in seconds, NaN when it is not known), "size" (width, height; before
// the metadata, too), "ready" (readyState), "duration" (seconds), "seeked", "ended", "failed" (code
// of MediaError), "tracks" (kind or -1), "cue" (player event code, index; text), "picture" when the
// first picture is shown.
//
// Thread: the page's.
class UrlMedia final : public PageObject {
 public:
  // `room` is borrowed, as all of its objects borrow it.
  UrlMedia(DocumentRoom* room, int id) : room_(room), id_(id) {}

  void end() override { player_.reset(); }

  // Once in the life of the object. A URL that the document may not load, or that the engine
  // refuses, fails as an event.
  void open(const std::string& url);

  // Before the media is loaded, the last of the two is what it begins with.
  void play();
  void pause();

  // Units: seconds; a factor; percent; pixels of the 1280x720 plane.
  void seek(double seconds);
  void setRate(double rate);
  void setVolume(int percent);
  void setWindow(const VexaRect& window);

  double position() const;  // Unit: seconds

  // Start and end. Unit: seconds. None before the media is loaded.
  std::vector<double> buffered() const;
  std::vector<double> seekable() const;

  // As AvControl::components.
  std::string tracks(vexa::VexaTrackType type) const;
  void select(vexa::VexaTrackType type, int index, bool selected);

 private:
  void onPlayer(const PlayerEvent& event);
  void onState(int state);
  void onLoaded();
  void onPlayerEvent(const PlayerEvent& event);
  void fail(int code);
  std::vector<double> range(vexa::ParamType type) const;

  DocumentRoom* const room_;
  const int id_;
  std::unique_ptr<PagePlayer> player_;
  bool wants_to_play_ = false;
  bool loaded_ = false;
  bool has_played_ = false;
  double duration_ = 0;  // Unit: seconds; 0 when it is not known
};

}  // namespace browser

#endif  // APPS_BROWSER_PAGE_URL_MEDIA_H_
