#include "apps/trace/check/breaches.h"

#include <algorithm>
#include <cstdio>

#include "apps/trace/commands.h"

namespace trace {
namespace {

using LifeKind = EngineLife::Kind;

bool beginsWith(std::string_view text, std::string_view beginning) {
  return text.substr(0, beginning.size()) == beginning;
}

}  // namespace

LifeKind engineOf(const Point& row) {
  const std::string_view name = row.name;
  if (beginsWith(name, "vexa_mse_player_") || beginsWith(name, "VexaMse")) {
    return LifeKind::kMse;
  }
  return beginsWith(name, "vexa_drm_") || beginsWith(name, "VexaDrm") ? LifeKind::kDrm
                                                                      : LifeKind::kUrl;
}

Evidence::Evidence(const Account& account) : account_(account) {
  for (std::size_t i = 0; i < trace().events.size(); ++i) {
    collect(i);
  }
}

double Evidence::duration(std::size_t at) const {
  const uint32_t end = event(at).partner;
  return end != Event::kNoEvent ? seconds(end) - seconds(at) : 0;
}

bool Evidence::isInside(std::size_t at, Side side) const {
  for (uint32_t i = event(at).parent; i != Event::kNoEvent; i = event(i).parent) {
    if (event(i).side() == side) {
      return true;
    }
  }
  return false;
}

std::vector<std::size_t> Evidence::recordsOf(const EngineLife& life) const {
  std::vector<std::size_t> all = life.calls;
  for (const std::size_t call : life.calls) {
    if (event(call).partner != Event::kNoEvent) {
      all.push_back(event(call).partner);
    }
  }
  all.insert(all.end(), life.callbacks.begin(), life.callbacks.end());
  std::sort(all.begin(), all.end());
  all.erase(std::find_if(all.begin(), all.end(), [&](auto at) { return life.destroyed < at; }),
            all.end());
  return all;
}

const EngineLife* Evidence::lifeOf(LifeKind kind, uint64_t handle, std::size_t at) const {
  for (auto life = lives_.rbegin(); life != lives_.rend(); ++life) {
    if (life->kind == kind && life->handle == handle && life->created < at) {
      return &*life;
    }
  }
  return nullptr;
}

EngineLife* Evidence::byContext(LifeKind kind, uint64_t context) {
  for (auto life = lives_.rbegin(); life != lives_.rend(); ++life) {
    if (life->kind == kind && life->context == context) {
      return &*life;
    }
  }
  return nullptr;
}

void Evidence::collect(std::size_t at) {
  const Event& record = event(at);
  const LifeKind kind = engineOf(record.row());
  const std::string_view called = operation(at);
  const std::vector<const Value*> values = trace().valuesOf(record);
  if (record.side() == Side::kCallback && record.phase == Phase::kEnter && !values.empty()) {
    if (EngineLife* const life = byContext(kind, values[0]->address)) {
      life->callbacks.push_back(at);
    }
    return;
  }
  if (record.side() != Side::kEngine) {
    return;
  }
  const bool creates = beginsWith(called, "create") || called == "vexa_drm_create_drm_system";
  if (record.phase == Phase::kLeave && creates && account_.succeeded(at)) {
    const Value* const made = account_.written(at, kind == LifeKind::kDrm ? "system" : "player");
    if (made != nullptr && made->type == Value::Type::kAddress) {
      lives_.push_back({kind, made->address, 0, at, Event::kNoEvent, {}, {}});
      if (kind == LifeKind::kDrm && record.partner != Event::kNoEvent) {
        lives_.back().context = account_.parameter(record.partner, "user_data")->address;
      }
    }
    return;
  }
  const std::size_t enter = record.phase == Phase::kEnter ? at : record.partner;
  if (enter == Event::kNoEvent || record.row().params[0].kind != kObject) {
    return;
  }
  const uint64_t handle = trace().valuesOf(event(enter))[0]->address;
  // Where it begins: while it ends, another thread may be given the same handle.
  const EngineLife* const found = lifeOf(kind, handle, enter);
  if (found == nullptr) {
    return;
  }
  EngineLife* const life = &lives_[static_cast<std::size_t>(found - lives_.data())];
  if (record.phase == Phase::kEnter) {
    life->calls.push_back(at);
    if (called == "register_callback") {
      const auto table = trace().inside(*account_.parameter(at, "callbacks"));
      life->context = table.size() == 2 ? table[1]->address : 0;
    }
  } else if (beginsWith(called, "destroy") && account_.succeeded(at)) {
    life->destroyed = std::min(life->destroyed, at);
  }
}

std::vector<Breach> findBreaches(const Account& account) {
  Evidence evidence(account);
  checkCalls(evidence);
  checkThreads(evidence);
  checkUrlPlayers(evidence);
  checkUrlStates(evidence);
  checkMsePlayers(evidence);
  checkDrm(evidence);
  checkBrowser(evidence);
  std::vector<Breach> breaches = std::move(evidence.breaches());
  std::stable_sort(breaches.begin(), breaches.end(),
                   [](const Breach& a, const Breach& b) { return a.event < b.event; });
  return breaches;
}

int check(const std::string& file) {
  const Trace trace = Trace::load(file);
  const Account account(trace);
  const std::vector<Breach> breaches = findBreaches(account);
  for (const Breach& breach : breaches) {
    const Event& event = trace.events[breach.event];
    printf("%s %u %s: %s\n    %s%s\n", account.time(breach.event).c_str(),
           trace.threads[event.thread].id, breach.rule, breach.why.c_str(),
           event.phase == Phase::kLeave ? std::string(operationOf(event.row())).c_str()
                                        : account.call(breach.event).c_str(),
           event.phase == Phase::kLeave       ? account.result(breach.event).c_str()
           : event.partner != Event::kNoEvent ? account.result(event.partner).c_str()
                                              : "");
  }
  printf("%zu records, %zu breaches%s\n", trace.events.size(), breaches.size(),
         trace.begins_late ? "; the beginning has been written over" : "");
  return breaches.empty() ? kExitOk : kExitFound;
}

}  // namespace trace
