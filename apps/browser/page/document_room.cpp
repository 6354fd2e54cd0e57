#include "apps/browser/page/document_room.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include "apps/browser/page/native_table.h"

namespace browser {
namespace {

// In lower case and without the colon; empty for a text without one.
std::string schemeOf(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos) {
    return {};
  }
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

}  // namespace

int Arguments::integer(size_t index) const {
  const double value = number(index);
  if (std::isnan(value)) {
    return 0;
  }
  constexpr double kLowest = std::numeric_limits<int>::min();
  constexpr double kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, kLowest, kHighest));
}

DocumentRoom::DocumentRoom(const Process& process, std::string url, Sink sink, Trace trace)
    : process_(process), url_(std::move(url)), sink_(std::move(sink)), trace_(std::move(trace)) {}

DocumentRoom::~DocumentRoom() { close(); }

bool DocumentRoom::mayLoad(const std::string& media_url) const {
  const std::string scheme = schemeOf(media_url);
  if (scheme == "http" || scheme == "https") {
    return true;
  }
  return scheme == "file" && schemeOf(url_) == "file";
}

void DocumentRoom::beforeLoad() const {
  if (process_.before_load != nullptr) {
    process_.before_load();
  }
}

int DocumentRoom::nextId() {
  static int last = 0;
  return ++last;
}

void DocumentRoom::add(int id, std::unique_ptr<PageObject> object) {
  if (!closed()) {
    objects_[id] = std::move(object);
  }
}

void DocumentRoom::remove(int id) {
  const auto found = objects_.find(id);
  if (found == objects_.end()) {
    return;
  }
  found->second->end();
  ended_.push_back(std::move(found->second));
  objects_.erase(found);
  process_.tasks->post(life_, [this] { ended_.clear(); });
}

void DocumentRoom::emit(int id, const std::string& name, double a, double b,
                        const std::string& text) {
  if (closed() || (id != 0 && objects_.count(id) == 0)) {
    return;
  }
  sink_(id, name, a, b, text);
}

void DocumentRoom::emitLater(int id, const std::string& name, double a, double b,
                             const std::string& text) {
  process_.tasks->post(life_, [this, id, name, a, b, text] { emit(id, name, a, b, text); });
}

void DocumentRoom::trace(const std::string& fields) const {
  if (trace_ != nullptr) {
    trace_(fields);
  }
}

void DocumentRoom::close() {
  life_.reset();
  for (auto& [id, object] : objects_) {
    object->end();
    ended_.push_back(std::move(object));
  }
  objects_.clear();
}

}  // namespace browser
