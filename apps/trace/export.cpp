#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

#include "apps/trace/check/breaches.h"
#include "apps/trace/commands.h"
#include "apps/trace/page.h"

namespace trace {
namespace {

constexpr const char* kStates[] = {"NULL",      "INIT",    "LOADING", "LOADED",
                                   "PAUSED",    "PLAYING", "SEEKING", "BUFFERING",
                                   "COMPLETED", "STOPPED", "ERROR"};

// Calls that come many times a second are one mark for so long. Unit: seconds.
constexpr double kBundle = 1.0;

double secondsOf(const Event& event) { return static_cast<double>(event.time) / 1e9; }

std::string write(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["precision"] = 12;
  return Json::writeString(builder, value);
}

void save(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) {
    throw TraceError(path + ": cannot be written");
  }
}

Json::Value row(std::initializer_list<Json::Value> values) {
  Json::Value result(Json::arrayValue);
  for (const Json::Value& value : values) {
    result.append(value);
  }
  return result;
}

std::string lineOf(const Account& account, std::size_t at) {
  const Event& event = account.trace().events[at];
  return account.call(at) + (event.phase == Phase::kEnter && event.partner != Event::kNoEvent
                                 ? account.result(event.partner)
                                 : "");
}

double durationOf(const Trace& trace, std::size_t at) {
  const Event& event = trace.events[at];
  return event.partner != Event::kNoEvent && event.phase == Phase::kEnter
             ? secondsOf(trace.events[event.partner]) - secondsOf(event)
             : 0;
}

// What a page draws of one player.
class PlayerCurves {
 public:
  explicit PlayerCurves(const Account& account) : account_(account) {
    for (const PlayerLife& life : account.players()) {
      Json::Value player;
      player["name"] = life.name + (life.mse ? " (MSE)" : "");
      for (const char* const name : {"states", "position", "buffered"}) {
        player[name] = Json::Value(Json::arrayValue);
      }
      const auto& events = account.trace().events;
      player["ended"] =
          secondsOf(life.deleted < events.size() ? events[life.deleted] : events.back());
      players_.append(player);
    }
  }

  void add(std::size_t at) {
    const int number = account_.playerOf(at);
    const Event& event = account_.trace().events[at];
    if (number == Account::kNoPlayer) {
      return;
    }
    Json::Value& player = players_[number];
    const std::string_view name = event.row().name;
    const double now = secondsOf(event);
    if (name == "IMediaPlayerListener::onPlayStateChanged" && event.phase == Phase::kEnter) {
      const auto state = static_cast<uint64_t>(account_.integer(at, "state"));
      player["states"].append(row({now, state < std::size(kStates) ? kStates[state] : "?"}));
    } else if (event.phase == Phase::kLeave && event.partner != Event::kNoEvent) {
      if (name == "IMediaPlayer::getCurrentPosition") {
        const Value* const seconds = account_.written(at, "seconds");
        if (seconds != nullptr && account_.succeeded(at)) {
          player["position"].append(row({now, seconds->real}));
        }
      } else if (name == "vexa_media_player_get_buffered") {
        const Value* const range = account_.written(at, "start_end");
        const auto both = range != nullptr ? account_.trace().inside(*range) : Values();
        if (both.size() == 2) {
          player["buffered"].append(row({now, both[0]->real, both[1]->real}));
        }
      }
    }
  }

  const Json::Value& json() const { return players_; }

 private:
  using Values = std::vector<const Value*>;

  const Account& account_;
  Json::Value players_{Json::arrayValue};
};

// The calls, in bundles where there are many: an hour of frames is a quarter of a million.
class Calls {
 public:
  explicit Calls(const Account& account) : account_(account) {}

  void add(std::size_t at) {
    const Event& event = account_.trace().events[at];
    const std::string_view operation = operationOf(event.row());
    if (operation == "appendFrame" || operation == "append_frame" || operation == "get_position" ||
        operation == "getCurrentPosition") {
      bundle(at);
      return;
    }
    append(static_cast<int>(event.side()), secondsOf(event), durationOf(account_.trace(), at),
           account_.playerOf(at), lineOf(account_, at));
  }

  Json::Value finish(Json::Value* texts) {
    for (const auto& [key, bundle] : bundles_) {
      flush(key, bundle);
    }
    *texts = texts_;
    return calls_;
  }

 private:
  using Key = std::pair<uint16_t, int>;  // row and player
  struct Bundle {
    double begin = 0;
    double end = 0;
    double longest = 0;
    int count = 0;
    uint64_t bytes = 0;
  };

  void append(int side, double begin, double duration, int player, const std::string& text) {
    const auto [known, is_new] = places_.try_emplace(text, static_cast<int>(texts_.size()));
    if (is_new) {
      texts_.append(text);
    }
    calls_.append(row({side, begin, duration, player, known->second}));
  }

  void bundle(std::size_t at) {
    const Event& event = account_.trace().events[at];
    const Key key = {event.point, account_.playerOf(at)};
    const double now = secondsOf(event);
    Bundle& open = bundles_[key];
    if (open.count > 0 && now - open.begin > kBundle) {
      flush(key, open);
      open = Bundle();
    }
    open.begin = open.count++ == 0 ? now : open.begin;
    const double duration = durationOf(account_.trace(), at);
    open.end = now + duration;
    open.longest = std::max(open.longest, duration);
    for (std::size_t i = event.first; i < std::size_t{event.first} + event.count; ++i) {
      const Value& value = account_.trace().values[i];
      open.bytes += value.type == Value::Type::kDigest ? value.size : 0;
    }
  }

  void flush(const Key& key, const Bundle& bundle) {
    char text[160];
    snprintf(text, sizeof(text), "%s: %d calls, %llu bytes, the longest %.0f us",
             kPoints[key.first].name, bundle.count, static_cast<unsigned long long>(bundle.bytes),
             bundle.longest * 1e6);
    append(static_cast<int>(kPoints[key.first].side), bundle.begin, bundle.end - bundle.begin,
           key.second, text);
  }

  const Account& account_;
  Json::Value calls_{Json::arrayValue};
  Json::Value texts_{Json::arrayValue};
  std::map<std::string, int> places_;
  std::map<Key, Bundle> bundles_;
};

Json::Value dataOf(const Account& account) {
  const Trace& trace = account.trace();
  Json::Value data;
  data["program"] = trace.program;
  data["process"] = trace.process;
  data["records"] = Json::UInt64(trace.events.size());
  data["length"] = trace.events.empty() ? 0.0 : secondsOf(trace.events.back());
  data["sides"] = Json::Value(Json::arrayValue);
  for (int side = 0; side <= static_cast<int>(Side::kLog); ++side) {
    data["sides"].append(sideName(static_cast<Side>(side)));
  }
  PlayerCurves players(account);
  Calls calls(account);
  for (std::size_t i = 0; i < trace.events.size(); ++i) {
    players.add(i);
    if (trace.events[i].phase != Phase::kLeave) {
      calls.add(i);
    }
  }
  data["players"] = players.json();
  data["calls"] = calls.finish(&data["texts"]);
  data["breaches"] = Json::Value(Json::arrayValue);
  for (const Breach& breach : findBreaches(account)) {
    Json::Value entry;
    entry["t"] = secondsOf(trace.events[breach.event]);
    entry["rule"] = breach.rule;
    entry["why"] = breach.why;
    const Event& event = trace.events[breach.event];
    const bool ends = event.phase == Phase::kLeave && event.partner != Event::kNoEvent;
    entry["text"] = lineOf(account, ends ? event.partner : breach.event);
    data["breaches"].append(entry);
  }
  return data;
}

// Text inside of a script must not end it.
std::string forScript(std::string text) {
  for (std::size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 3) {
    text.replace(at, 2, "<\\/");
  }
  return text;
}

// The event of a viewer for the record at `i`: a call or a line where it begins, a position where
// it is known. Null for other ends of calls.
Json::Value viewerEvent(const Trace& trace, const Account& account, std::size_t i) {
  const Event& record = trace.events[i];
  Json::Value event;
  event["ts"] = static_cast<double>(record.time) / 1e3;
  event["tid"] = trace.threads[record.thread].id;
  event["cat"] = sideName(record.side());
  if (record.phase == Phase::kLeave) {
    const Value* const seconds =
        std::string_view(record.row().name) == "IMediaPlayer::getCurrentPosition"
            ? account.written(i, "seconds")
            : nullptr;
    const int player = account.playerOf(i);
    if (seconds == nullptr || player == Account::kNoPlayer) {
      return {};
    }
    event["ph"] = "C";
    event["name"] = "position";
    event["args"][account.players()[static_cast<std::size_t>(player)].name] = seconds->real;
    return event;
  }
  const bool is_line = record.phase == Phase::kSingle;
  event["ph"] = is_line ? "i" : "X";
  event["name"] = is_line ? account.call(i).substr(0, 80) : record.row().name;
  event["args"]["call"] = lineOf(account, i);
  if (is_line) {
    event["s"] = "t";
  } else {
    event["dur"] = durationOf(trace, i) * 1e6;
  }
  return event;
}

}  // namespace

int exportHtml(const std::string& file, const std::string& output) {
  const Trace trace = Trace::load(file);
  const Account account(trace);
  std::string page = kPage;
  constexpr std::string_view kMark = "%DATA%";
  page.replace(page.find(kMark), kMark.size(), forScript(write(dataOf(account))));
  save(output, page);
  return kExitOk;
}

int exportPerfetto(const std::string& file, const std::string& output) {
  const Trace trace = Trace::load(file);
  const Account account(trace);
  std::string text = "{\"displayTimeUnit\":\"ns\",\"traceEvents\":[";
  const auto add = [&](Json::Value event) {
    event["pid"] = trace.process;
    text += (text.back() == '[' ? "\n" : ",\n") + write(event);
  };
  for (const Thread& thread : trace.threads) {
    Json::Value event;
    event["ph"] = "M";
    event["name"] = "thread_name";
    event["tid"] = thread.id;
    event["args"]["name"] = thread.name;
    add(event);
  }
  for (std::size_t i = 0; i < trace.events.size(); ++i) {
    const Json::Value event = viewerEvent(trace, account, i);
    if (!event.isNull()) {
      add(event);
    }
  }
  save(output, text + "\n]}\n");
  return kExitOk;
}

}  // namespace trace
