#include "apps/play/drm_page.h"

#include <libxml/tree.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>

#include "apps/rights_header.h"

namespace play {
namespace {

std::string escaped(const std::string& text) {
  const std::unique_ptr<xmlChar, decltype(xmlFree)> escaped(
      xmlEncodeSpecialChars(nullptr, reinterpret_cast<const xmlChar*>(text.c_str())), xmlFree);
  return reinterpret_cast<const char*>(escaped.get());
}

std::string readHeader(const std::string& path) {
  std::ifstream file(path);
  std::string text{std::istreambuf_iterator<char>(file), {}};
  if (!file || text.empty()) {
    throw std::runtime_error("cannot read a header from " + path);
  }
  return text;
}

const char* codeSentence(int code) {
  switch (code) {
    case vexa::DRM_RESULT_CANNOT_PROCESS:
      return "it cannot process the request";
    case vexa::DRM_RESULT_UNKNOWN_MESSAGE_TYPE:
      return "it does not know this type of message";
    case vexa::DRM_RESULT_UNKNOWN_DRM_SYSTEM:
      return "it does not know this DRM system";
    default:
      return "unknown";
  }
}

}  // namespace

DrmPage::DrmPage(const DrmOptions& options, EventQueue* queue)
    : agent_(*vexa::IVmpDrmAgent::GetInstance()), queue_(queue) {
  if (!options.la_url.empty()) {
    messages_.push_back(
        {"LicenseServerUriOverride",
         vexa::initiatorDocument("<LicenseServerUriOverride><LA_URL>" + options.la_url +
                                 "</LA_URL></LicenseServerUriOverride>")});
  }
  if (!options.custom_data.empty()) {
    messages_.push_back(
        {"SetCustomData",
         vexa::initiatorDocument("<SetCustomData><CustomData>" + escaped(options.custom_data) +
                                 "</CustomData></SetCustomData>")});
  }
  if (!options.header.empty()) {
    acquire(readHeader(options.header));
  }
}

// The agent is the process's: without this it would report to a page that is gone.
DrmPage::~DrmPage() { agent_.Destroy(); }

bool DrmPage::begin() {
  agent_.SetListener(this);
  agent_.Create();
  if (agent_.GetDrmSystem() == nullptr) {
    return false;
  }
  sendNext();
  return true;
}

void DrmPage::OnDrmMessageResult(const std::string& id, const std::string& document, int code) {
  Event event{EventKind::kDrmResult, code};
  event.id = id;
  event.text = document;
  queue_->push(std::move(event));
}

void DrmPage::onResult(const Event& result) {
  if (!waiting_) {
    return;
  }
  waiting_ = false;
  if (result.id != sent_id_) {
    failure_ =
        "the DRM agent reports a result for message " + result.id + " instead of " + sent_id_;
  } else if (result.a != 0) {
    failure_ = "the result of message " + result.id + " has code " + std::to_string(result.a) +
               ": " + codeSentence(result.a);
  }
  sendNext();
}

void DrmPage::onInitData(const std::string& data) {
  const std::string header = vexa::rightsHeader(data);
  if (acquired_ || header.empty()) {
    return;
  }
  acquire(header);
  if (!waiting_) {
    sendNext();
  }
}

void DrmPage::acquire(const std::string& header) {
  acquired_ = true;
  messages_.push_back({"LicenseAcquisition", vexa::acquisitionDocument(header)});
}

void DrmPage::sendNext() {
  if (messages_.empty()) {
    return;
  }
  const Message message = std::move(messages_.front());
  messages_.pop_front();
  waiting_ = true;
  sent_id_ = agent_.SendDRMMessage(vexa::kPlayReadyMessageType, message.document,
                                   vexa::kPlayReadyDrmSystemId);
  Event event{EventKind::kDrmMessage};
  event.id = sent_id_;
  event.text = message.kind;
  queue_->push(std::move(event));
}

}  // namespace play
