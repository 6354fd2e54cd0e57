// Requests to licence servers.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_LICENCE_CLIENT_H_
#define PLATFORM_GSTREAMER_DRM_DRM_LICENCE_CLIENT_H_

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa_gst {

// Posts licence requests, several at a time, without a thread of its own.
//
// Thread: the owner's one thread, `wake` excepted: any. The destructor drops the
// requests under way.
class LicenceClient {
 public:
  struct Answer {
    int ticket;
    // Whether the server has answered; status 500 with a fault is an answer.
    bool success;
    std::string body;
  };

  // Null on allocation failure.
  static std::unique_ptr<LicenceClient> create();

  LicenceClient(const LicenceClient&) = delete;
  LicenceClient& operator=(const LicenceClient&) = delete;
  ~LicenceClient();

  // Begins to post `request`. `wait` returns its answer within 8 s; a failed one at once when the
  // request cannot be made.
  void post(int ticket, const std::string& url, std::string request);

  // Waits for an answer or for `wake`; returns the answers that have come.
  std::vector<Answer> wait();
  void wake();

 private:
  struct Transfer;

  explicit LicenceClient(CURLM* multi);

  void collect(std::vector<Answer>* answers);

  CURLM* const multi_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::vector<Answer> failed_;
};

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_DRM_DRM_LICENCE_CLIENT_H_
