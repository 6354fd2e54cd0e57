// What the platform reports, and what rules expect of it.
#include <algorithm>

#include "apps/platform_check/harness.h"

namespace check {

void Reports::add(Kind kind, int value, double number) {
  if (++inside_ > 1) {
    overlapped_ = true;
  }
  const Report report{kind, value, number, std::this_thread::get_id(), now()};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.push_back(report);
    noteReport(report);
  }
  changed_.notify_all();
  if (on_report) {
    on_report(report);
  }
  --inside_;
}

std::size_t Reports::find(Kind kind, int value, std::size_t count) const {
  std::size_t i = 0;
  for (; i < reports_.size(); ++i) {
    const bool wanted =
        reports_[i].kind == kind && (value == kAnyValue || reports_[i].value == value);
    if (wanted && --count == 0) {
      break;
    }
  }
  return i;
}

std::size_t Reports::await(const char* what, Kind kind, int value, std::size_t count,
                           milliseconds deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t found = 0;
  const bool came = changed_.wait_for(lock, deadline, [&] {
    found = find(kind, value, count);
    return found < reports_.size();
  });
  if (!came) {
    fail("%s did not come", what);
  }
  return found;
}

void Reports::expectNone(const char* what, Kind kind, int value, std::size_t allowed,
                         milliseconds time) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (changed_.wait_for(lock, time,
                        [&] { return find(kind, value, allowed + 1) < reports_.size(); })) {
    fail("%s came%s", what, allowed > 0 ? " once too often" : "");
  }
}

std::vector<Report> Reports::all() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

std::size_t Reports::count(Kind kind, int value) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(reports_.begin(), reports_.end(), [&](const Report& report) {
        return report.kind == kind && (value == kAnyValue || report.value == value);
      }));
}

void expectNoneOnThisThread(const Reports& reports) {
  for (const Report& report : reports.all()) {
    expect(report.thread != std::this_thread::get_id(), "a callback came from inside a call");
  }
}

void expectOneThread(const Reports& reports) {
  std::thread::id one;
  for (const Report& report : reports.all()) {
    // What comes on the caller's thread breaks another rule.
    if (report.thread == std::this_thread::get_id()) {
      continue;
    }
    expect(one == std::thread::id() || one == report.thread, "callbacks came from two threads");
    one = report.thread;
  }
  expect(one != std::thread::id(), "no callback came");
}

}  // namespace check
