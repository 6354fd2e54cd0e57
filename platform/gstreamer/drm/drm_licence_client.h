// The way to licence servers.
#ifndef PLATFORM_GSTREAMER_DRM_DRM_LICENCE_CLIENT_H_
#define PLATFORM_GSTREAMER_DRM_DRM_LICENCE_CLIENT_H_

#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa_gst {

// Posts licence requests, several at a time, without a thread of its own.
//
// Thread: the owner's one thread, `wake` excepted: any. The end of the client drops what is under
// way.
class LicenceClient {
 public:
  struct Answer {
    int ticket;
    // Whether the server has answered at all; an answer with status 500 and a fault is one.
    bool success;
    std::string body;
  };

  // Null when there is no memory for it.
  static std::unique_ptr<LicenceClient> create();

  LicenceClient(const LicenceClient&) = delete;
  LicenceClient& operator=(const LicenceClient&) = delete;
  ~LicenceClient();

  // Begins to post `request`. Its answer comes out of `wait` within the time limit, a failed one
  // when it cannot even begin.
  void post(int ticket, const std::string& url, std::string request);

  // Sleeps until an answer has come, or `wake` has been called; gives the answers.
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
