// A server on this machine that behaves as badly as a rule needs it.
#ifndef APPS_PLATFORM_CHECK_SERVER_H_
#define APPS_PLATFORM_CHECK_SERVER_H_

#include <string>
#include <vector>

#include "apps/platform_check/harness.h"

namespace check {

// What the file of `--media` holds; a text where it is no file, for a platform that doesn't look.
// Skips the rule when there is nothing to send.
std::string mediaBytes(const Options& options);

// Lives as long as the rule's process; what goes wrong with it makes the rule skipped.
class Server {
 public:
  enum class Manner {
    kSilent,     // takes connections and says nothing
    kRefuses,    // nobody listens
    kMissing,    // 404
    kForbidden,  // 403
    kNoMedia,    // 200 with a text that is no media
    kPage,       // 200 with an HTML page
    kEmpty,      // 200 without a byte
    kMedia,      // 200 with `body`, 206 with the range of it that was requested
    // As kMedia, but:
    kMistyped,   // as if it were an HTML page
    kDamaged,    // a fifth of it, in the middle, is overwritten
    kTruncated,  // its second half is missing
    kCut,        // the connection ends before the second half, which was promised
    kPaced,      // between its first and its last tenth it comes at the speed of `setRate`
  };

  // `extension`: of the address, as ".mp4".
  explicit Server(Manner manner, std::string body = "", const std::string& extension = "");

  // The address of a clip there; its last part names the manner.
  const std::string& url() const { return url_; }

  // Of kPaced. Unit: bytes a second; 0: nothing comes, less than 0: no limit. At first a twentieth
  // of the body.
  void setRate(double bytes_per_second);

  // The heads of the requests so far, in lower case.
  std::vector<std::string> requests() const;
  // Waits until there are more than `count` of them, or ends the rule.
  std::vector<std::string> awaitRequest(std::size_t count) const;

 private:
  struct Site;
  [[noreturn]] static void serve(int listener, Site* site);
  static void answer(int connection, Site* site);
  static bool sendBody(int connection, const Site& site, std::size_t begin, std::size_t end);

  std::string url_;
  Site* site_;  // never freed: the server's threads go on with it
};

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_SERVER_H_
