#include "apps/trace/account.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace trace {
namespace {

constexpr const char* kClassNames[] = {"object",   "player", "sink", "agent", "arbiter",
                                       "listener", "engine", "mse",  "drm",   "session"};

constexpr const char* kSideNames[] = {"browser", "listener", "engine", "callback", "log"};

const Value kNoValue;

std::string format(const char* form, double value) {
  char text[40];
  snprintf(text, sizeof(text), form, value);
  return text;
}

// Whether every lead byte has its followers.
bool isUtf8(std::string_view bytes) {
  std::size_t followers = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (followers > 0) {
      if ((byte & 0xC0) != 0x80) {
        return false;
      }
      --followers;
    } else if (byte >= 0x80) {
      followers = byte >= 0xF0 && byte < 0xF5 ? 3 : byte >= 0xE0 && byte < 0xF0 ? 2 : 1;
      if (byte < 0xC2 || byte >= 0xF5) {
        return false;
      }
    }
  }
  return followers == 0;
}

bool isObject(const Param& param) { return param.kind == kObject || param.kind == kOutObject; }

bool startsWith(std::string_view text, std::string_view beginning) {
  return text.substr(0, beginning.size()) == beginning;
}

// The calls after which an address means another object than before.
bool makesObject(const Event& event) {
  static const std::size_t makers[] = {
      pointNumber("IMediaPlayer::create"), pointNumber("vexa_media_player_create"),
      pointNumber("vexa_mse_player_create"), pointNumber("vexa_drm_create_drm_system")};
  return event.phase == Phase::kLeave &&
         std::find(std::begin(makers), std::end(makers), event.point) != std::end(makers);
}

}  // namespace

std::string escaped(std::string_view bytes, std::size_t limit) {
  const bool utf8 = isUtf8(bytes);
  while (utf8 && limit < bytes.size() && (bytes[limit] & 0xC0) == 0x80) {
    --limit;  // not in the middle of a character
  }
  std::string text;
  for (const char c : bytes.substr(0, limit)) {
    char number[8];
    if (static_cast<unsigned char>(c) < ' ' || c == 0x7F ||
        (!utf8 && static_cast<unsigned char>(c) >= 0x80)) {
      snprintf(number, sizeof(number), "\\x%02x", static_cast<unsigned char>(c));
      text += c == '\n' ? "\\n" : number;
    } else {
      text += c;
    }
  }
  return text + (bytes.size() > limit ? "..." : "");
}

std::string quoted(std::string_view bytes, std::size_t limit) {
  return "\"" + escaped(bytes, limit) + "\"";
}

std::string textOf(const Value& value) {
  char text[64];
  switch (value.type) {
    case Value::Type::kNone:
      return "null";
    case Value::Type::kInteger:
      return std::to_string(value.integer);
    case Value::Type::kReal:
      return format("%.10g", value.real);
    case Value::Type::kBytes:
      return quoted(value.bytes);
    case Value::Type::kDigest:
      snprintf(text, sizeof(text), "%llu bytes %08x", static_cast<unsigned long long>(value.size),
               value.checksum);
      return text;
    case Value::Type::kAddress:
      snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value.address));
      return text;
    case Value::Type::kGroup:
      return "...";
  }
  return {};
}

std::string_view operationOf(const Point& row) {
  const std::string_view name = row.name;
  for (const std::string_view prefix : {"vexa_media_player_", "vexa_mse_player_", "vexa_drm_"}) {
    if (startsWith(name, prefix) && row.params[0].of != Class::kNone) {
      return name.substr(prefix.size());
    }
  }
  const std::size_t colons = name.find("::");
  return row.params[0].of == Class::kNone || colons == std::string_view::npos
             ? name
             : name.substr(colons + 2);
}

const char* sideName(Side side) { return kSideNames[static_cast<std::size_t>(side)]; }

Account::Account(const Trace& trace)
    : trace_(trace), event_player_(trace.events.size(), kNoPlayer) {
  for (std::size_t i = 0; i < trace.events.size(); ++i) {
    meet(i);
    bindPlayer(i);
  }
}

// Gives every object its name where it first appears.
void Account::meet(std::size_t at) {
  const Event& event = trace_.events[at];
  const Point& row = event.row();
  const std::vector<const Value*> values = trace_.valuesOf(event);
  std::size_t next = 0;
  if (event.phase == Phase::kLeave && row.result.kind != kNothing && !values.empty()) {
    if (row.result.kind == kObject) {
      meetObject(at, row.result.of, *values[0], makesObject(event));
    }
    next = 1;
  }
  for (std::size_t i = 0; i < row.count(); ++i) {
    const Param& param = row.params[i];
    if (event.phase == Phase::kLeave && !param.isOut()) {
      continue;
    }
    if (next == values.size()) {
      return;
    }
    const Value& value = *values[next++];
    if (isObject(param)) {
      meetObject(at, param.of, value, makesObject(event));
    }
  }
}

void Account::meetObject(std::size_t at, Class of, const Value& value, bool is_new) {
  if (value.type != Value::Type::kAddress) {
    return;
  }
  std::vector<Named>& named = names_[{of, value.address}];
  if (!named.empty() && !is_new) {
    return;
  }
  const bool only = of == Class::kAgent || of == Class::kArbiter;
  const int number = ++counts_[of];
  const char* const name = kClassNames[static_cast<std::size_t>(of)];
  named.push_back({named.empty() ? 0 : at, only ? name : name + std::to_string(number)});
  if (of == Class::kPlayer) {
    PlayerLife life;
    life.name = named.back().name;
    life.address = value.address;
    const Event& event = trace_.events[at];
    life.created = event.phase == Phase::kLeave ? event.partner : Event::kNoEvent;
    current_[{of, value.address}] = static_cast<int>(players_.size());
    players_.push_back(life);
  }
}

int Account::findPlayer(Class of, uint64_t address) const {
  const auto found = current_.find({of, address});
  return found != current_.end() ? found->second : kNoPlayer;
}

// An engine's handle and a sink belong to the player that they were made for.
void Account::bindPlayer(std::size_t at) {
  const Event& event = trace_.events[at];
  int player = namedPlayer(at);
  if (player == kNoPlayer && event.parent != Event::kNoEvent) {
    player = event_player_[event.parent];
  }
  event_player_[at] = player;
  if (event.phase == Phase::kLeave && event.partner != Event::kNoEvent) {
    followLife(at, player);
  }
}

// The player that a call names, by its object or by its number.
int Account::namedPlayer(std::size_t at) const {
  const Event& event = trace_.events[at];
  const std::size_t enter = event.phase == Phase::kLeave ? event.partner : at;
  if (enter != at) {
    return enter == Event::kNoEvent ? kNoPlayer : event_player_[enter];
  }
  const Point& row = event.row();
  const std::vector<const Value*> values = trace_.valuesOf(event);
  if (row.count() == 0 || values.empty()) {
    return kNoPlayer;
  }
  int player = kNoPlayer;
  const Param& first = row.params[0];
  if (isObject(first) && values[0]->type == Value::Type::kAddress) {
    player = findPlayer(first.of, values[0]->address);
  }
  if (row.side == Side::kListener && values.size() > 1 && row.params[1].kind == kPlayerId) {
    for (std::size_t i = 0; i < players_.size(); ++i) {
      if (static_cast<int32_t>(players_[i].address) == values[1]->integer) {
        player = static_cast<int>(i);  // the youngest of that address
      }
    }
  }
  return player;
}

// What the end of a call changes in the life of `player`.
void Account::followLife(std::size_t at, int player) {
  const Event& event = trace_.events[at];
  const std::string_view name = event.row().name;
  if (name == "IMediaPlayer::create" && !players_.empty()) {
    // Everything inside of the factory belongs to the player that came of it.
    const int made = static_cast<int>(players_.size()) - 1;
    players_[static_cast<std::size_t>(made)].mse = integer(event.partner, "load_type") != 0;
    for (std::size_t i = event.partner; i <= at; ++i) {
      if (trace_.events[i].thread != event.thread) {
        continue;
      }
      event_player_[i] = made;
      const Value* const handle = trace_.events[i].phase == Phase::kLeave &&
                                          trace_.events[i].side() == Side::kEngine &&
                                          operationOf(trace_.events[i].row()) == "create"
                                      ? written(i, "player")
                                      : nullptr;
      if (handle != nullptr && handle->type == Value::Type::kAddress) {
        players_[static_cast<std::size_t>(made)].engine = handle->address;
        const bool mse = trace_.events[i].row().params[0].of == Class::kMseEngine;
        current_[{mse ? Class::kMseEngine : Class::kEngine, handle->address}] = made;
      }
    }
  } else if (name == "IMediaPlayer::attachMSEDataSink" && player != kNoPlayer) {
    const Value* const sink = resultOf(at);
    if (sink != nullptr && sink->type == Value::Type::kAddress) {
      current_[{Class::kSink, sink->address}] = player;
    }
  } else if (name == "IMediaPlayer::destroy" && player != kNoPlayer) {
    PlayerLife& life = players_[static_cast<std::size_t>(player)];
    life.destroyed = std::min(life.destroyed, static_cast<uint32_t>(at));
  } else if (name == "IMediaPlayer::~IMediaPlayer" && player != kNoPlayer) {
    players_[static_cast<std::size_t>(player)].deleted = static_cast<uint32_t>(at);
  }
}

std::string Account::nameOf(Class of, uint64_t address, std::size_t event) const {
  const auto found = names_.find({of, address});
  if (found == names_.end()) {
    char text[32];
    snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(address));
    return text;
  }
  const std::vector<Named>& named = found->second;
  std::size_t i = named.size() - 1;
  while (i > 0 && named[i].from > event) {
    --i;
  }
  return named[i].name;
}

std::string Account::show(const Param& param, const Value& value, std::size_t event) const {
  if (value.type == Value::Type::kAddress) {
    return nameOf(param.of, value.address, event);
  }
  if (param.kind == kPlayerId) {
    for (const PlayerLife& life : players_) {
      if (static_cast<int32_t>(life.address) == value.integer) {
        return life.name;
      }
    }
  }
  if (value.type != Value::Type::kGroup) {
    return textOf(value);
  }
  const RecordRow* const row = param.kind == kRecord ? &kRecords[param.ref] : nullptr;
  std::string text = "{";
  std::size_t i = 0;
  for (const Value* const each : trace_.inside(value)) {
    text += i > 0 ? ", " : "";
    if (row != nullptr && i < std::size(row->fields) && row->fields[i] != nullptr) {
      text += std::string(row->fields[i]) + "=";
    }
    text += param.kind == kCallbacks && each->type == Value::Type::kAddress
                ? nameOf(Class::kPlayer, each->address, event)
                : textOf(*each);
    ++i;
  }
  return text + "}";
}

std::string Account::call(std::size_t at) const {
  const Event& event = trace_.events[at];
  const Point& row = event.row();
  const std::vector<const Value*> values = trace_.valuesOf(event);
  if (row.side == Side::kLog && row.count() > 0 && values.size() == row.count()) {
    const Value& last = *values.back();
    return row.count() == 1 && last.type == Value::Type::kInteger
               ? std::string(row.name) + " " + textOf(last)
               : escaped(last.bytes, SIZE_MAX);
  }
  std::string text;
  std::size_t first = 0;
  if (row.params[0].of != Class::kNone && row.params[0].kind == kObject && !values.empty()) {
    text = show(row.params[0], *values[0], at) + ".";
    first = 1;
  }
  text += operationOf(row);
  text += "(";
  for (std::size_t i = first; i < row.count() && i < values.size(); ++i) {
    if (row.params[i].isOut() && row.params[i].kind != kOutLength) {
      continue;
    }
    text += text.back() == '(' ? "" : ", ";
    text += std::string(row.params[i].name) + "=" + show(row.params[i], *values[i], at);
  }
  return text + ")";
}

std::string Account::result(std::size_t at) const {
  const Event& event = trace_.events[at];
  const Point& row = event.row();
  const std::vector<const Value*> values = trace_.valuesOf(event);
  std::string text;
  std::size_t next = 0;
  if (row.result.kind != kNothing) {
    text = values.empty() ? " threw" : " = " + show(row.result, *values[0], at);
    next = 1;
  }
  for (std::size_t i = 0; i < row.count(); ++i) {
    if (row.params[i].isOut() && next < values.size()) {
      const Value& value = *values[next++];
      if (value.type != Value::Type::kNone) {
        text += std::string(" ") + row.params[i].name + "=" + show(row.params[i], value, at);
      }
    }
  }
  return text;
}

std::string Account::time(std::size_t event) const {
  return format("%.6f", static_cast<double>(trace_.events[event].time) / 1e9);
}

int Account::depth(std::size_t event) const {
  int depth = 0;
  for (uint32_t i = trace_.events[event].parent; i != Event::kNoEvent;
       i = trace_.events[i].parent) {
    ++depth;
  }
  return depth;
}

const Value* Account::parameter(std::size_t at, const char* name) const {
  const Event& event = trace_.events[at];
  const std::vector<const Value*> values = trace_.valuesOf(event);
  for (std::size_t i = 0; i < event.row().count() && i < values.size(); ++i) {
    if (strcmp(event.row().params[i].name, name) == 0) {
      return values[i];
    }
  }
  return &kNoValue;
}

int64_t Account::integer(std::size_t event, const char* name) const {
  return parameter(event, name)->integer;
}

double Account::real(std::size_t event, const char* name) const {
  return parameter(event, name)->real;
}

const Value* Account::resultOf(std::size_t at) const {
  const Event& event = trace_.events[at];
  const std::size_t leave = event.phase == Phase::kLeave ? at : event.partner;
  if (leave == Event::kNoEvent || event.row().result.kind == kNothing ||
      trace_.events[leave].count == 0) {
    return nullptr;
  }
  return &trace_.values[trace_.events[leave].first];
}

bool Account::succeeded(std::size_t event) const {
  const Value* const result = resultOf(event);
  return result != nullptr && result->type == Value::Type::kInteger && result->integer == 0;
}

const Value* Account::written(std::size_t at, const char* name) const {
  const Event& event = trace_.events[at];
  const std::size_t leave = event.phase == Phase::kLeave ? at : event.partner;
  if (leave == Event::kNoEvent) {
    return nullptr;
  }
  const std::vector<const Value*> values = trace_.valuesOf(trace_.events[leave]);
  std::size_t next = event.row().result.kind != kNothing ? 1 : 0;
  for (std::size_t i = 0; i < event.row().count(); ++i) {
    const Param& param = event.row().params[i];
    if (!param.isOut()) {
      continue;
    }
    if (next >= values.size()) {
      return nullptr;
    }
    const Value* const value = values[next++];
    if (strcmp(param.name, name) == 0) {
      return value->type != Value::Type::kNone ? value : nullptr;
    }
  }
  return nullptr;
}

}  // namespace trace
