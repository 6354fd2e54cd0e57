// A server on this machine that behaves as badly as a rule needs it.
#ifndef APPS_PLATFORM_CHECK_SERVER_H_
#define APPS_PLATFORM_CHECK_SERVER_H_

#include <string>
#include <vector>

namespace check {

// Lives as long as the rule's process; what goes wrong with it makes the rule skipped.
class Server {
 public:
  enum class Manner {
    kSilent,     // takes connections and says nothing
    kRefuses,    // nobody listens
    kMissing,    // 404
    kForbidden,  // 403
    kNoMedia,    // 200 with a text that is no media
    kMedia,      // 200 with `body`, 206 with the range of it that was requested
  };

  explicit Server(Manner manner, std::string body = "");

  // The address of a clip there; its last part names the manner.
  const std::string& url() const { return url_; }

  // The heads of the requests so far, in lower case.
  std::vector<std::string> requests() const;
  // Waits until there are more than `count` of them, or ends the rule.
  std::vector<std::string> awaitRequest(std::size_t count) const;

 private:
  struct Site;
  [[noreturn]] static void serve(int listener, Site* site);
  static void answer(int connection, Site* site);

  std::string url_;
  Site* site_;  // never freed: the server's threads go on with it
};

}  // namespace check

#endif  // APPS_PLATFORM_CHECK_SERVER_H_
