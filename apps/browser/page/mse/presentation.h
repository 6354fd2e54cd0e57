// Feeds a player of the library with what the SourceBuffers of a MediaSource hold.
#ifndef APPS_BROWSER_PAGE_MSE_PRESENTATION_H_
#define APPS_BROWSER_PAGE_MSE_PRESENTATION_H_

#include <array>
#include <vector>

#include "apps/browser/page/mse/source_buffer.h"
#include "interface/media_player.h"
#include "interface/mse_data_sink.h"

namespace browser::mse {

// The player goes to whole seconds only. The presentation gives it timestamps that are late by a
// lead, chosen at each seek such that the target falls on a whole second: the page goes to any
// time.
//
// Thread: the page's. Times are those of the page, in seconds.
class Presentation {
 public:
  // `player` is an MSE player. Borrowed.
  explicit Presentation(vexa::IMediaPlayer* player);
  Presentation(const Presentation&) = delete;
  Presentation& operator=(const Presentation&) = delete;

  // `buffer` is borrowed until `drop`.
  void add(const SourceBuffer* buffer);
  void drop(const SourceBuffer* buffer);

  // Goes to `time`: what was fed is forgotten, feeding begins with the key frame before.
  // Negative when the player refuses.
  int seek(double time);

  // Not playing is paused.
  void setPlaying(bool is_playing);

  // The page has marked the end of the stream, or has taken the mark back.
  void setEnded(bool has_ended);

  // Pushes frames as far as playback needs them and the player takes them. To be called after every
  // change of a buffer, and many times a second.
  void feed();

  // Where playback is.
  double position();

  // Up to which time playback can go on from `time` without more data; below 0 when there is none
  // for that time.
  double playableEnd(double time) const;

  // What the video is at `time`; null where there is none.
  DescriptionPtr videoAt(double time);

  // How many video frames have been due.
  int shownFrames();

  struct Statistics {
    int frames = 0;
    int refusals = 0;
    int resyncs = 0;  // seeks of its own, because frames were taken away that had been pushed
  };
  const Statistics& statistics() const { return statistics_; }

  // True when the player refuses a stream of the buffers.
  bool hasFailed() const { return has_failed_; }

 private:
  // How a stream is fed.
  struct Feeder {
    const SourceBuffer* buffer = nullptr;
    const SourceBuffer::Track* track = nullptr;  // found again before each use
    double group_key = 0;        // where the next frame comes from: the key of its group,
    uint64_t group_id = 0;       // the group, 0: to be found by time,
    size_t next_in_group = 0;    // and its place there
    double pushed_end = 0;       // of presentation
    bool is_begun = false;       // a frame was pushed since the last seek
    bool was_fed = false;        // ever
    bool is_refused = false;     // in this round
    DescriptionPtr description;  // that the player knows
  };

  Feeder& feeder(StreamKind kind) { return feeders_[indexOf(kind)]; }
  void chooseTracks();
  const CodedFrame* nextFrame(Feeder* feeder);
  const CodedFrame* enterGroup(Feeder* feeder, TrackBuffer::Groups::const_iterator group);
  const CodedFrame* findStart(Feeder* feeder);
  double limitFor(StreamKind kind, double position) const;
  bool describe(Feeder* feeder, const DescriptionPtr& description);
  bool push(StreamKind kind, const CodedFrame& frame);
  void noteRemovals();
  void pushFrames();
  void markEnds();

  vexa::IMediaPlayer* const player_;
  vexa::IMseDataSink* const sink_;
  std::vector<const SourceBuffer*> buffers_;
  std::array<Feeder, 2> feeders_;
  unsigned removals_ = 0;  // of all buffers, when they were last looked at
  double start_ = 0;       // where feeding began
  unsigned lead_ = 0;      // Unit: milliseconds
  bool has_ended_ = false;
  bool is_end_marked_ = false;
  bool has_failed_ = false;
  bool needs_resync_ = false;
  Statistics statistics_;
  std::vector<double> due_;  // when video frames that were pushed are due
  int shown_frames_ = 0;
};

}  // namespace browser::mse

#endif  // APPS_BROWSER_PAGE_MSE_PRESENTATION_H_
