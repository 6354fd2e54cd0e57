// How a rule runs and what it may use: a verdict, memory with an edge, a record of callbacks.
//
// Each rule has a process of its own, so that a crash or a hang of the platform is an outcome like
// any other, and so that nothing a platform keeps reaches the next rule. The first process never
// opens the platform.
#ifndef APPS_PLATFORM_CHECK_HARNESS_H_
#define APPS_PLATFORM_CHECK_HARNESS_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/platform_check/rules.h"

namespace check {

using Time = std::chrono::steady_clock::time_point;
using std::chrono::milliseconds;

struct Options {
  std::string platform;  // file name of its library
  std::string media;     // URL of a clip of 5 s or more with video and sound; empty: none
  std::string tracks;    // URL of a clip with two audio tracks; empty: `media` may have them
  std::string missing;   // URL where nothing is; empty: `media` with an ending of its own
  std::string h264;      // Annex B file, 640x360, 25 frames a second, no B frames; empty: none
  std::string adts;      // AAC with ADTS headers; empty: none
  std::string size;      // coded size of `media`, as "640x360"; empty: not known
  std::string key_system = "com.microsoft.playready";
  // Keys that exist in the browser's and in the receiver's store; empty: none.
  std::string mas_text, mas_int, config_text, config_int;
  bool made_up_frames = false;  // the MSE engine does not look into frames
  bool fork = true;             // each rule in a process of its own
  int deadline = 20;            // of one rule. Unit: seconds.
  int jobs = 1;                 // rules that run at a time
};

// The URL where nothing is.
inline std::string missingOf(const Options& options) {
  return options.missing.empty() ? options.media + ".missing" : options.missing;
}

enum class Needs { kNothing, kMedia, kFrames, kSound };

// What runs for a rule of the table.
struct Implementation {
  const char* name;
  std::function<void(const Options&)> run;
  Needs needs = Needs::kNothing;
};

struct Rule {
  RuleText text;
  std::function<void(const Options&)> run;
  Needs needs;
};

enum class Verdict { kPass, kFail, kSkip };
struct Outcome {
  Verdict verdict;
  std::string why;
};

// Runs `work` in a process of its own that has opened the platform, within the deadline.
Outcome runApart(const Options& options, const std::function<void()>& work);

// Runs rules and reports the outcomes in order. A rule that ends by its deadline counts against its
// area: after two of them the rest of the area is not run.
void runRules(const std::vector<Rule>& rules, const Options& options,
              const std::function<void(std::size_t, const Outcome&)>& report);

// --- For rules: verdicts. They end the process of the rule, from any thread ---

// `fail` adds the call in progress and the last reports to the reason.
[[noreturn]] __attribute__((format(printf, 1, 2))) void fail(const char* format, ...);
[[noreturn]] __attribute__((format(printf, 1, 2))) void skip(const char* format, ...);

template <typename... Arguments>
void expect(bool kept, const char* format, Arguments... arguments) {
  if (!kept) {
    fail(format, arguments...);
  }
}
inline void expect(bool kept, const char* text) { kept ? void() : fail("%s", text); }

// --- For rules: memory whose use outside of its time and its bounds is caught ---

// Bytes that end where an inaccessible page begins. Touching that page, or the bytes after
// `revoke`, ends the rule with the name of the bytes. Never unmapped: a late touch must be seen.
class GuardedBuffer {
 public:
  // Null `bytes`: zeros. `what` must be a literal.
  GuardedBuffer(const char* what, const void* bytes, std::size_t size);
  GuardedBuffer(const char* what, const std::string& text)
      : GuardedBuffer(what, text.c_str(), text.size() + 1) {}

  template <typename Type = char>
  Type* as() const {
    return reinterpret_cast<Type*>(start_);
  }
  std::size_t size() const { return size_; }
  void revoke();

 private:
  unsigned char* start_;
  std::size_t size_;
  std::size_t region_;
};

// --- For rules: what the platform reports ---

enum class Kind {
  kState,     // value: the state
  kDuration,  // number: seconds
  kSize,      // value: width
  kError,     // value: the error
  kRate,      // number: the rate
  kSeekDone,
  kTracks,
  kCue,
  kInitData,
  kFirstFrame,
  kBuffer,
  kEnd,
  kSessionCreated,  // of the DRM kinds: value is the ticket, number 1 for success
  kUpdateRequest,
  kSessionUpdate,
  kSessionClose,
  kServerResponse,
  kKeyStatus,
};

struct Report {
  Kind kind;
  int value;
  double number;
  std::thread::id thread;
  Time time;
};

constexpr int kAnyValue = -0x7fff;
constexpr milliseconds kSoon{8000};  // for what must come
constexpr milliseconds kQuiet{300};  // for what must not come

// The callbacks of one player or DRM system, in order. Thread: any.
class Reports {
 public:
  // To be called from inside callbacks; runs `on_report` before it returns.
  void add(Kind kind, int value = 0, double number = 0);

  // What each callback does beside being recorded. To be set before the first one can come.
  std::function<void(const Report&)> on_report;

  // Waits for the `count`th report of a kind and returns its place, or ends the rule. `what` names
  // what was waited for.
  std::size_t await(const char* what, Kind kind, int value = kAnyValue, std::size_t count = 1,
                    milliseconds deadline = kSoon);

  // Waits; ends the rule when one more such report comes than `allowed`.
  void expectNone(const char* what, Kind kind, int value = kAnyValue, std::size_t allowed = 0,
                  milliseconds time = kQuiet);

  std::vector<Report> all() const;
  std::size_t count(Kind kind, int value = kAnyValue) const;
  bool inProgress() const { return inside_ != 0; }
  bool overlapped() const { return overlapped_; }

 private:
  // The place of the `count`th, or the number of reports. With the mutex held.
  std::size_t find(Kind kind, int value, std::size_t count) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Report> reports_;
  std::atomic<int> inside_{0};
  std::atomic<bool> overlapped_{false};
};

// The rules on threads that every engine shares, on what has been reported so far. The caller's
// thread is the one that calls this.
void expectOneThread(const Reports& reports);
void expectNoneOnThisThread(const Reports& reports);

// --- For this program's own parts ---

// The call that the present thread is in; null: none.
void noteCall(const char* name);
void noteReport(const Report& report);

// Has the process watch guarded buffers; ends it for one that was touched. Both are called once a
// process, the second one from a signal handler.
void catchFaults();
[[noreturn]] void endByFault(const char* what, const char* how);

void elapse(milliseconds time);
inline Time now() { return std::chrono::steady_clock::now(); }
inline double secondsSince(Time then) {
  return std::chrono::duration<double>(now() - then).count();
}

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_HARNESS_H_
