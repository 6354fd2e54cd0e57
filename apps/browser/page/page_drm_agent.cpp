#include "apps/browser/page/page_drm_agent.h"

#include <utility>

#include "apps/rights_header.h"

namespace browser {
namespace {

// A query for a licence gets no result while there is none.
bool isQueryWithoutSession(vexa::IVmpDrmAgent* agent, const std::string& message) {
  void* session = nullptr;
  int size = 0;
  agent->GetSessionId(&session, &size);
  return size == 0 && message.find("<LicenseQuery") != std::string::npos;
}

}  // namespace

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
  const std::string header = vexa::rightsHeader(init_data);
  if (!header.empty() && acquired_.insert(header).second) {
    send(nullptr, 0, vexa::kPlayReadyMessageType, vexa::acquisitionDocument(header),
         vexa::kPlayReadyDrmSystemId);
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
