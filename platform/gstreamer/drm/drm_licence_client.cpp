#include "platform/gstreamer/drm/drm_licence_client.h"

#include <algorithm>
#include <utility>

#include "platform/gstreamer/base/engine_options.h"

namespace vexa_gst {

namespace {

constexpr long kConnectLimit = 4000;  // Unit: milliseconds.
constexpr long kAnswerLimit = 8000;   // Unit: milliseconds.
constexpr long kMaxRedirects = 5;
constexpr size_t kMaxAnswer = 1 << 20;  // a licence has a few kB
constexpr int kIdlePoll = 60000;        // Unit: milliseconds.
constexpr char kProtocols[] = "http,https";

struct EasyRelease {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

struct ListRelease {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

curl_slist* licenceHeaders() {
  curl_slist* headers = nullptr;
  for (const char* line :
       {"Content-Type: text/xml; charset=utf-8",
        "SOAPAction: \"http://schemas.microsoft.com/DRM/2007/03/protocols/AcquireLicense\"",
        // Servers that do not know it would make the transfer wait a second for their assent.
        "Expect:"}) {
    curl_slist* longer = curl_slist_append(headers, line);
    if (longer == nullptr) {
      break;
    }
    headers = longer;
  }
  return headers;
}

size_t onBody(char* bytes, size_t one, size_t count, void* answer) {
  auto* body = static_cast<std::string*>(answer);
  const size_t size = one * count;
  if (size > kMaxAnswer - body->size()) {
    return 0;  // ends the transfer as failed
  }
  body->append(bytes, size);
  return size;
}

}  // namespace

struct LicenceClient::Transfer {
  int ticket = 0;
  std::string request;
  std::string body;
  std::unique_ptr<curl_slist, ListRelease> headers;
  std::unique_ptr<CURL, EasyRelease> easy;  // refers to all of the above

  bool setUp(const std::string& url) {
    CURL* const to = easy.get();
    if (to == nullptr || headers == nullptr) {
      return false;
    }
    const long checks_name = checksCertificates() ? 2 : 0;  // 2: the certificate must name it
    // Signals would reach the browser; without them the name look-up runs on a thread.
    const CURLcode results[] = {
        curl_easy_setopt(to, CURLOPT_URL, url.c_str()),
        curl_easy_setopt(to, CURLOPT_PROTOCOLS_STR, kProtocols),
        curl_easy_setopt(to, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols),
        curl_easy_setopt(to, CURLOPT_FOLLOWLOCATION, 1L),
        curl_easy_setopt(to, CURLOPT_MAXREDIRS, kMaxRedirects),
        curl_easy_setopt(to, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL)),
        curl_easy_setopt(to, CURLOPT_SSL_VERIFYPEER, checksCertificates() ? 1L : 0L),
        curl_easy_setopt(to, CURLOPT_SSL_VERIFYHOST, checks_name),
        curl_easy_setopt(to, CURLOPT_NOSIGNAL, 1L),
        curl_easy_setopt(to, CURLOPT_CONNECTTIMEOUT_MS, kConnectLimit),
        curl_easy_setopt(to, CURLOPT_TIMEOUT_MS, kAnswerLimit),
        curl_easy_setopt(to, CURLOPT_HTTPHEADER, headers.get()),
        curl_easy_setopt(to, CURLOPT_POSTFIELDS, request.data()),
        curl_easy_setopt(to, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size())),
        curl_easy_setopt(to, CURLOPT_WRITEFUNCTION, onBody),
        curl_easy_setopt(to, CURLOPT_WRITEDATA, &body),
    };
    return std::all_of(std::begin(results), std::end(results),
                       [](CURLcode result) { return result == CURLE_OK; });
  }
};

std::unique_ptr<LicenceClient> LicenceClient::create() {
  CURLM* const multi = curl_multi_init();
  if (multi == nullptr) {
    return nullptr;
  }
  return std::unique_ptr<LicenceClient>(new LicenceClient(multi));
}

LicenceClient::LicenceClient(CURLM* multi) : multi_(multi) {}

LicenceClient::~LicenceClient() {
  for (const auto& transfer : transfers_) {
    curl_multi_remove_handle(multi_, transfer->easy.get());
  }
  transfers_.clear();
  curl_multi_cleanup(multi_);
}

void LicenceClient::post(int ticket, const std::string& url, std::string request) {
  auto transfer = std::make_unique<Transfer>();
  transfer->ticket = ticket;
  transfer->request = std::move(request);
  transfer->headers.reset(licenceHeaders());
  transfer->easy.reset(curl_easy_init());
  if (!transfer->setUp(url) || curl_multi_add_handle(multi_, transfer->easy.get()) != CURLM_OK) {
    failed_.push_back({ticket, false, {}});
    return;
  }
  transfers_.push_back(std::move(transfer));
}

std::vector<LicenceClient::Answer> LicenceClient::wait() {
  std::vector<Answer> answers = std::exchange(failed_, {});
  int running = 0;
  curl_multi_perform(multi_, &running);
  collect(&answers);
  if (!answers.empty()) {
    return answers;
  }
  curl_multi_poll(multi_, nullptr, 0, kIdlePoll, nullptr);
  curl_multi_perform(multi_, &running);
  collect(&answers);
  return answers;
}

void LicenceClient::wake() { curl_multi_wakeup(multi_); }

void LicenceClient::collect(std::vector<Answer>* answers) {
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    const bool success = message->data.result == CURLE_OK;
    const auto done = std::find_if(transfers_.begin(), transfers_.end(),
                                   [easy = message->easy_handle](const auto& transfer) {
                                     return transfer->easy.get() == easy;
                                   });
    if (done == transfers_.end()) {
      continue;
    }
    curl_multi_remove_handle(multi_, (*done)->easy.get());
    answers->push_back({(*done)->ticket, success, std::move((*done)->body)});
    transfers_.erase(done);
  }
}

}  // namespace vexa_gst
