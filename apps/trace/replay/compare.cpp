// Whether what the library does is what the record has.
#include <cmath>

#include "apps/trace/replay/stage.h"
#include "trace/secrets.h"

namespace trace {
namespace {

// "file.cpp:seek:42(0x1234) text": places in a source move; the function and the text don't.
std::string_view withoutPlace(std::string_view line) {
  constexpr std::string_view kTag = "###Vexa Media### ";
  if (line.substr(0, kTag.size()) != kTag) {
    return line;
  }
  const std::string_view rest = line.substr(kTag.size());
  const std::size_t file = rest.find(':');
  return file < rest.find(' ') ? rest.substr(file + 1) : line;
}

// Takes the number after the second colon out of "seek:42 text".
std::string withoutLineNumber(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon > line.find(' ')) {
    return std::string(line);
  }
  std::size_t end = colon + 1;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
    ++end;
  }
  return std::string(line.substr(0, colon)) + std::string(line.substr(end));
}

}  // namespace

std::string Stage::compare(std::size_t at, std::size_t point, Phase phase, const Trace& actual) {
  const Event& event = trace_.events[at];
  if (event.point != point || event.phase != phase) {
    return "instead: " + describe(actual);
  }
  const Values recorded = trace_.valuesOf(event);
  const Values made = actual.valuesOf(actual.events[0]);
  bool same = recorded.size() == made.size();
  if (same && event.side() == Side::kLog) {
    same = sameLine(event, recorded, made);
  } else if (same) {
    std::size_t next = 0;
    const Point& row = event.row();
    if (phase == Phase::kLeave && row.result.kind != kNothing && !recorded.empty()) {
      same = sameValue(row.result, *recorded[0], *made[0], actual);
      next = 1;
    }
    for (std::size_t i = 0; i < row.count() && same && next < recorded.size(); ++i) {
      if (phase == Phase::kEnter || row.params[i].isOut()) {
        same = sameValue(row.params[i], *recorded[next], *made[next], actual);
        ++next;
      }
    }
  }
  return same ? "" : "instead: " + describe(actual);
}

bool Stage::sameLine(const Event& event, const Values& recorded, const Values& actual) {
  if (event.point == pointNumber("logging::GetMinLogLevel")) {
    return recorded[0]->integer == actual[0]->integer;
  }
  const bool is_media = event.row().count() == 1;
  if (!is_media && recorded[2]->integer != actual[2]->integer) {
    return false;  // the severity
  }
  const std::string_view expected = withoutPlace(recorded.back()->bytes);
  const std::string_view made = withoutPlace(actual.back()->bytes);
  return is_media ? objects_.sameText(withoutLineNumber(expected), withoutLineNumber(made))
                  : objects_.sameText(expected, made);
}

bool Stage::sameValue(const Param& param, const Value& recorded, const Value& actual,
                      const Trace& actual_trace) {
  if (recorded.type != actual.type) {
    return false;
  }
  switch (recorded.type) {
    case Value::Type::kNone:
      return true;
    case Value::Type::kInteger:
      return param.kind == kPlayerId ? objects_.sameId(recorded.integer, actual.integer)
                                     : recorded.integer == actual.integer;
    case Value::Type::kReal:
      return recorded.real == actual.real || (std::isnan(recorded.real) && std::isnan(actual.real));
    case Value::Type::kBytes:
      return recorded.isCut() || objects_.sameText(recorded.bytes, actual.bytes) ||
             (isReplacement(recorded.bytes) && isReplacement(actual.bytes));
    case Value::Type::kDigest:
      return objects_.sameFrame(recorded, actual);
    case Value::Type::kAddress:
      return objects_.same(param.kind == kCallbacks ? Class::kPlayer : param.of, recorded.address,
                           actual.address);
    case Value::Type::kGroup: {
      const Values a = trace_.inside(recorded);
      const Values b = actual_trace.inside(actual);
      bool same = a.size() == b.size();
      for (std::size_t i = 0; i < a.size() && same; ++i) {
        same = sameValue(param, *a[i], *b[i], actual_trace);
      }
      return same;
    }
  }
  return false;
}

Trace traceOf(std::size_t point, Phase phase, const Encoder& values) {
  std::string bytes(header::kSize + kThreadEntry + chunk::kSize, '\0');
  auto* const base = reinterpret_cast<uint8_t*>(bytes.data());
  memcpy(base, kMagic, sizeof(kMagic));
  store<uint32_t>(base + header::kVersionAt, kVersion);
  store<uint32_t>(base + header::kFirstChunkAt, header::kSize + kThreadEntry);
  store<uint32_t>(base + header::kThreadsAt, 1);
  store<uint32_t>(base + header::kSize, 1);
  uint8_t* const own = base + header::kSize + kThreadEntry;
  store(own + chunk::kMagicAt, kChunkMagic);
  store<uint64_t>(own + chunk::kSequenceAt, 1);
  uint8_t head[4 * kMaxVariable];
  std::size_t size = storeVariable(head, 0);
  size += storeVariable(head + size, 0);
  size += storeVariable(head + size, point << 2 | static_cast<unsigned>(phase));
  uint8_t length[kMaxVariable];
  const std::size_t length_size = storeVariable(length, size + values.size());
  store(own + chunk::kSizeAt, static_cast<uint32_t>(length_size + size + values.size()));
  bytes.append(reinterpret_cast<const char*>(length), length_size);
  bytes.append(reinterpret_cast<const char*>(head), size);
  bytes.append(reinterpret_cast<const char*>(values.data()), values.size());
  return Trace::parse(std::move(bytes));
}

std::string describe(const Trace& trace) {
  const Account account(trace);
  return trace.events[0].phase == Phase::kLeave
             ? std::string(operationOf(trace.events[0].row())) + " ends" + account.result(0)
             : account.call(0);
}

}  // namespace trace
