#include "apps/browser/page/page_drm_agent.h"

#include <utility>

namespace browser {
namespace {

constexpr char kMessageType[] = "application/vnd.ms-playready.initiator+xml";
constexpr char kDrmSystemId[] = "urn:dvb:casystemid:19219";
constexpr char kHeaderOpen[] = "<WRMHEADER";
constexpr char kHeaderClose[] = "</WRMHEADER>";

// The agent escapes the URL of a message once more, so it is sent as it is.
std::string withPlainUrl(std::string header) {
  constexpr char kEntity[] = "&amp;";
  size_t at = header.find("<LA_URL>");
  if (at == std::string::npos) {
    return header;
  }
  while ((at = header.find(kEntity, at)) < header.find("</LA_URL>")) {
    header.replace(at, sizeof kEntity - 1, "&");
    ++at;
  }
  return header;
}

std::string acquisition(const std::string& header) {
  return "<PlayReadyInitiator xmlns=\"http://schemas.microsoft.com/DRM/2007/03/protocols/\">"
         "<LicenseAcquisition><Header>" +
         withPlainUrl(header) + "</Header></LicenseAcquisition></PlayReadyInitiator>";
}

// A query for a licence gets no result while there is none.
bool isQueryWithoutSession(vexa::IVmpDrmAgent* agent, const std::string& message) {
  void* session = nullptr;
  int size = 0;
  agent->GetSessionId(&session, &size);
  return size == 0 && message.find("<LicenseQuery") != std::string::npos;
}

}  // namespace

std::string rightsHeader(const std::string& init_data) {
  for (const size_t first : {0u, 1u}) {
    std::string text;
    for (size_t i = first; i + 1 < init_data.size(); i += 2) {
      text += init_data[i + 1] == 0 ? init_data[i] : '\n';
    }
    const size_t open = text.find(kHeaderOpen);
    const size_t close = text.find(kHeaderClose, open);
    if (open != std::string::npos && close != std::string::npos) {
      return text.substr(open, close + sizeof kHeaderClose - 1 - open);
    }
  }
  return {};
}

std::string rightsElement(const std::string& header, const std::string& name) {
  const size_t open = header.find("<" + name);
  const size_t begin = header.find('>', open);
  const size_t end = header.find("</" + name + ">", begin);
  if (open == std::string::npos || begin == std::string::npos || end == std::string::npos) {
    return {};
  }
  return header.substr(begin + 1, end - begin - 1);
}

PageDrmAgent::~PageDrmAgent() { reset(); }

void PageDrmAgent::begin() {
  if (begun_) {
    return;
  }
  begun_ = true;
  vexa::IVmpDrmAgent* agent = vexa::IVmpDrmAgent::GetInstance();
  agent->SetListener(this);
  agent->Create();
}

bool PageDrmAgent::isReady() {
  begin();
  return vexa::IVmpDrmAgent::GetInstance()->GetDrmSystem() != nullptr;
}

std::string PageDrmAgent::send(DocumentRoom* room, int id, const std::string& type,
                               const std::string& message, const std::string& system) {
  begin();
  std::string message_id = std::to_string(next_id_++);
  messages_.push_back({message_id, room, id, type, message, system});
  sendNext();
  return message_id;
}

void PageDrmAgent::sendNext() {
  vexa::IVmpDrmAgent* agent = vexa::IVmpDrmAgent::GetInstance();
  while (!is_waiting_ && !messages_.empty()) {
    const Message& next = messages_.front();
    is_waiting_ = !isQueryWithoutSession(agent, next.text);
    // Results are queued, so that none comes before the call has returned.
    agent->SendDRMMessage(next.type, next.text, next.system);
    if (!is_waiting_) {
      messages_.pop_front();
    }
  }
}

void PageDrmAgent::forget(int id) {
  // The place in the line stays: the result of a message comes all the same.
  for (Message& message : messages_) {
    if (message.object == id) {
      message.room = nullptr;
    }
  }
}

void PageDrmAgent::acquire(const std::string& init_data) {
  const std::string header = rightsHeader(init_data);
  if (!header.empty() && acquired_.insert(header).second) {
    send(nullptr, 0, kMessageType, acquisition(header), kDrmSystemId);
  }
}

void PageDrmAgent::reset() {
  if (begun_) {
    vexa::IVmpDrmAgent::GetInstance()->Destroy();
  }
  begun_ = false;
  is_waiting_ = false;
  next_id_ = 0;
  messages_.clear();
  acquired_.clear();
  life_ = std::make_shared<bool>(true);
}

void PageDrmAgent::OnDrmMessageResult(const std::string& /*id*/, const std::string& document,
                                      int code) {
  tasks_->post(life_, [this, document, code] { onResult(document, code); });
}

void PageDrmAgent::onResult(const std::string& document, int code) {
  if (!is_waiting_) {
    return;
  }
  const Message message = std::move(messages_.front());
  messages_.pop_front();
  is_waiting_ = false;
  sendNext();
  if (message.room != nullptr) {
    message.room->emit(message.object, "drmResult", code, 0, message.id + " " + document);
  }
}

}  // namespace browser
