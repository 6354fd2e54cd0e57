// Rules about single calls: results, what is written, how long they take.
#include <string_view>

#include "apps/trace/check/breaches.h"

namespace trace {
namespace {

constexpr double kAtOnce = 0.5;  // Unit: seconds. For calls that must not wait.
constexpr int64_t kVolumes = 100;

// A rule's names in the three engines.
struct Names {
  const char* url;
  const char* mse;
  const char* drm;
};

const char* nameFor(const Event& event, const Names& names) {
  const Class of = event.row().params[0].of;
  return of == Class::kEngine ? names.url : of == Class::kMseEngine ? names.mse : names.drm;
}

void checkHandle(Evidence& evidence, std::size_t at) {
  const Event& event = evidence.event(at);
  if (event.row().params[0].kind != kObject || !evidence.account().succeeded(at)) {
    return;
  }
  const uint64_t handle = evidence.trace().valuesOf(event)[0]->address;
  if (handle == 0) {
    evidence.report(nameFor(event, {"url-null-handle", "mse-null-handle", "drm-null-handle"}), at,
                    "a null handle was not refused");
    return;
  }
  const EngineLife* const life = evidence.lifeOf(engineOf(event.row()), handle, at);
  if (life != nullptr && life->destroyed < at) {
    evidence.report(
        nameFor(event, {"url-destroyed-handle", "mse-destroyed-handle", "drm-destroyed-handle"}),
        at, "a handle that was destroyed was not refused");
  }
}

// What a failure has written.
void checkFailure(Evidence& evidence, std::size_t at) {
  const Event& event = evidence.event(at);
  const Value* const result = evidence.account().resultOf(at);
  if (result == nullptr || result->integer == 0 || event.partner == Event::kNoEvent) {
    return;
  }
  const std::string_view operation = evidence.operation(at);
  if (operation.find("create") != std::string_view::npos) {
    return;  // a handle that is none
  }
  const Point& row = event.row();
  for (std::size_t i = 0; i < row.count(); ++i) {
    if (row.params[i].isOut() && evidence.account().written(at, row.params[i].name) != nullptr) {
      const char* const rule = row.params[0].kind != kObject
                                   ? "config-absent"
                                   : nameFor(event, {"url-failed-getter", "mse-unknown", ""});
      evidence.report(rule, at, std::string("it failed and wrote ") + row.params[i].name);
      return;
    }
  }
}

void checkText(Evidence& evidence, std::size_t at) {
  const Account& account = evidence.account();
  const std::string_view name = evidence.name(at);
  if (!account.succeeded(at)) {
    return;
  }
  if (name == "vexa_mas_config_get_string") {
    const Value* const length = account.written(at, "length");
    if (length != nullptr &&
        (length->integer < 0 || length->integer > account.integer(at, "length"))) {
      evidence.report("config-mas-capacity", at, "the length is not within the capacity");
    }
  } else if (name == "vexa_config_get_string") {
    const Value* const text = account.written(at, "buffer");
    if (text != nullptr && static_cast<int64_t>(text->size) >= account.integer(at, "capacity")) {
      evidence.report("config-capacity", at, "the text has no terminator in its buffer");
    }
  } else if (name == "vexa_ua_get_user_agent" && account.written(at, "user_agent") == nullptr) {
    evidence.report("user-agent", at, "a success without a text");
  }
}

void checkCall(Evidence& evidence, std::size_t at) {
  const Account& account = evidence.account();
  const std::string_view operation = evidence.operation(at);
  checkHandle(evidence, at);
  checkFailure(evidence, at);
  checkText(evidence, at);
  const Event& event = evidence.event(at);
  if (operation == "set_volume" && account.succeeded(at)) {
    const int64_t volume = account.integer(at, "volume");
    if (volume < 0 || volume > kVolumes) {
      evidence.report(nameFor(event, {"url-volume", "mse-volume", ""}), at,
                      "a volume outside of 0 to 100 was not refused");
    }
  } else if (operation == "load" && evidence.duration(at) > kAtOnce) {
    evidence.report("load-returns", at, "load took longer than 0.5 s");
  } else if (operation == "load" && account.succeeded(at) &&
             account.parameter(at, "url")->bytes.empty()) {
    evidence.report("url-empty", at, "an empty URL was not refused");
  } else if (operation == "append_frame" && evidence.duration(at) > kAtOnce) {
    evidence.report("mse-append", at, "append_frame took longer than 0.5 s");
  } else if (operation == "request_key_from_server" && evidence.duration(at) > kAtOnce) {
    evidence.report("drm-server-returns", at, "the request took longer than 0.5 s");
  }
}

}  // namespace

void checkCalls(Evidence& evidence) {
  for (std::size_t i = 0; i < evidence.trace().events.size(); ++i) {
    const Event& event = evidence.event(i);
    if (event.side() == Side::kEngine && event.phase == Phase::kEnter) {
      checkCall(evidence, i);
    } else if (event.point == pointNumber("guarded memory")) {
      const auto values = evidence.trace().valuesOf(event);
      static std::map<std::string, std::string>& rules = *new std::map<std::string, std::string>();
      const std::string rule(values[0]->bytes);
      evidence.report(rules.emplace(rule, rule).first->second.c_str(), i,
                      std::string(values[1]->bytes) + " was used after the call had returned");
    }
  }
}

}  // namespace trace
