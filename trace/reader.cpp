#include "trace/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace trace {
namespace {

// A trace of a hostile size stops here. Unit: values.
constexpr std::size_t kMostValues = std::size_t{1} << 28;
constexpr std::size_t kDeepestGroup = 4;

[[noreturn]] void damaged(std::size_t at, const char* what) {
  throw TraceError("damaged at byte " + std::to_string(at) + ": " + what);
}

const uint8_t* bytesOf(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Reads forward inside a stretch of the file.
class Cursor {
 public:
  Cursor(const std::string& bytes, std::size_t begin, std::size_t end)
      : base_(bytesOf(bytes)), at_(begin), end_(end) {}

  std::size_t at() const { return at_; }
  bool atEnd() const { return at_ == end_; }

  uint8_t byte() {
    need(1);
    return base_[at_++];
  }
  uint64_t variable() {
    uint64_t value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      const uint8_t next = byte();
      value |= uint64_t{next & 0x7FU} << shift;
      if (next < 0x80) {
        return value;
      }
    }
    damaged(at_, "a number without an end");
  }
  template <typename T>
  T fixed() {
    need(sizeof(T));
    at_ += sizeof(T);
    return fetch<T>(base_ + at_ - sizeof(T));
  }
  std::string_view text(uint64_t size) {
    need(size);
    at_ += static_cast<std::size_t>(size);
    return {reinterpret_cast<const char*>(base_) + at_ - size, static_cast<std::size_t>(size)};
  }
  Cursor part(uint64_t size) {
    need(size);
    Cursor result = *this;
    result.end_ = at_ + static_cast<std::size_t>(size);
    at_ = result.end_;
    return result;
  }

 private:
  void need(uint64_t size) const {
    if (size > end_ - at_) {
      damaged(at_, "a value runs over the end of its record");
    }
  }

  const uint8_t* base_;
  std::size_t at_;
  std::size_t end_;
};

class ValueReader {
 public:
  ValueReader(const std::map<uint64_t, uint64_t>& addresses, std::vector<Value>* values)
      : addresses_(addresses), values_(values) {}

  void read(Cursor& from, std::size_t depth) {
    if (values_->size() >= kMostValues) {
      throw TraceError("too many values");
    }
    const std::size_t at = from.at();
    const uint8_t tag = from.byte();
    values_->emplace_back();
    if (tag >= kSmall) {
      values_->back().type = Value::Type::kInteger;
      values_->back().integer = (tag & 0x7F) + kSmallest;
    } else {
      readTagged(tag, from, depth, at);
    }
  }

 private:
  void readTagged(uint8_t tag, Cursor& from, std::size_t depth, std::size_t at) {
    Value& value = values_->back();
    switch (tag) {
      case kNone:
        return;
      case kInteger:
        value.type = Value::Type::kInteger;
        value.integer = unzigzag(from.variable());
        return;
      case kDouble:
        value.type = Value::Type::kReal;
        value.real = realFrom(from);
        return;
      case kString:
      case kCut:
        value.type = Value::Type::kBytes;
        value.size = sizeFrom(from, at);
        value.bytes = from.text(tag == kCut ? from.variable() : value.size);
        return;
      case kDigest:
        value.type = Value::Type::kDigest;
        value.size = sizeFrom(from, at);
        value.checksum = from.fixed<uint32_t>();
        return;
      case kAddress:
      case kPlainAddress:
        value.type = Value::Type::kAddress;
        value.address = from.variable();
        value.address = tag == kAddress ? addressAt(value.address, at) : value.address;
        return;
      case kGroup:
        readGroup(from, depth, at);
        return;
      default:
        damaged(at, "an unknown kind of value");
    }
  }

  static double realFrom(Cursor& from) {
    const auto word = from.fixed<uint64_t>();
    double real = 0;
    memcpy(&real, &word, sizeof(word));
    return real;
  }

  // No parameter of any function counts bytes beyond 32 bits.
  static uint64_t sizeFrom(Cursor& from, std::size_t at) {
    const uint64_t size = from.variable();
    if (size > UINT32_MAX) {
      damaged(at, "a size that no parameter has");
    }
    return size;
  }

  uint64_t addressAt(uint64_t place, std::size_t at) const {
    const auto found = addresses_.find(place);
    if (found == addresses_.end()) {
      damaged(at, "an address that the table does not have");
    }
    return found->second;
  }

  void readGroup(Cursor& from, std::size_t depth, std::size_t at) {
    const std::size_t place = values_->size() - 1;
    const uint64_t count = from.variable();
    if (depth == kDeepestGroup) {
      damaged(at, "groups within groups");
    }
    for (uint64_t i = 0; i < count; ++i) {
      read(from, depth + 1);
    }
    Value& group = (*values_)[place];
    group.type = Value::Type::kGroup;
    group.integer = static_cast<int64_t>(count);
    group.size = values_->size() - place - 1;  // values to leap over
  }

  const std::map<uint64_t, uint64_t>& addresses_;
  std::vector<Value>* const values_;
};

// How many values a record of that kind has; that of a call that threw has none.
std::size_t valuesIn(const Event& event, std::size_t found) {
  const Point& row = event.row();
  if (event.phase != Phase::kLeave) {
    return row.count();
  }
  if (found == 0) {
    return 0;
  }
  std::size_t result = row.result.kind != kNothing ? 1 : 0;
  for (std::size_t i = 0; i < row.count(); ++i) {
    result += row.params[i].isOut() ? 1 : 0;
  }
  return result;
}

}  // namespace

Trace Trace::load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw TraceError(path + ": cannot be opened: " + strerror(errno));
  }
  std::string bytes;
  file.seekg(0, std::ios::end);
  const auto size = static_cast<std::streamsize>(file.tellg());
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    file.read(bytes.data(), size);
  }
  if (size < 0 || !file) {
    throw TraceError(path + ": cannot be read: " + strerror(errno));
  }
  try {
    return parse(std::move(bytes));
  } catch (const TraceError& error) {
    throw TraceError(path + ": " + error.what());
  }
}

Trace Trace::parse(std::string bytes) {
  Trace trace;
  trace.bytes = std::move(bytes);
  trace.readHeader();
  trace.readChunks();
  trace.link();
  return trace;
}

void Trace::readHeader() {
  const uint8_t* const base = bytesOf(bytes);
  if (bytes.size() < header::kSize || memcmp(base, kMagic, sizeof(kMagic)) != 0) {
    throw TraceError("this is no trace");
  }
  const auto word = [&](std::size_t at) { return fetch<uint32_t>(base + at); };
  if (word(header::kVersionAt) != kVersion) {
    throw TraceError("a trace of version " + std::to_string(word(header::kVersionAt)) +
                     ", and this program reads version " + std::to_string(kVersion));
  }
  first_chunk_ = word(header::kFirstChunkAt);
  stride_ = word(header::kStrideAt);
  pointer_bits = word(header::kPointerBitsAt);
  process = word(header::kProcessAt);
  flags = word(header::kFlagsAt);
  wall_clock = fetch<uint64_t>(base + header::kWallClockAt);
  start = fetch<uint64_t>(base + header::kStartAt);
  const char* const name = bytes.data() + header::kProgramAt;
  program.assign(name, strnlen(name, header::kProgramSize));
  const uint64_t thread_bytes = uint64_t{word(header::kThreadsAt)} * kThreadEntry;
  const uint64_t tables =
      header::kSize + thread_bytes + uint64_t{word(header::kAddressesAt)} * kAddressEntry;
  if (first_chunk_ > bytes.size() || tables > first_chunk_) {
    throw TraceError("cut inside of its tables");
  }
  const uint8_t* entry = base + header::kSize;
  for (uint32_t i = 0; i < word(header::kThreadsAt); ++i, entry += kThreadEntry) {
    const char* const text = reinterpret_cast<const char*>(entry) + 4;
    if (fetch<uint32_t>(entry) != 0) {
      threads.resize(i + 1);
      threads[i] = {fetch<uint32_t>(entry), std::string(text, strnlen(text, kThreadName))};
    }
  }
  for (uint32_t i = 0; i < word(header::kAddressesAt); ++i, entry += kAddressEntry) {
    const auto place = fetch<uint32_t>(entry);
    if (place != 0) {
      addresses[place - 1] = fetch<uint64_t>(entry + 4);
    }
  }
}

std::vector<Trace::ChunkPlace> Trace::findChunks() const {
  std::vector<ChunkPlace> chunks;
  std::size_t at = first_chunk_;
  while (bytes.size() - at >= chunk::kSize) {
    const uint8_t* const base = bytesOf(bytes) + at;
    if (fetch<uint32_t>(base + chunk::kMagicAt) != kChunkMagic) {
      if (stride_ == 0) {
        damaged(at, "a chunk does not begin where the one before it ends");
      }
    } else {
      const ChunkPlace found = {fetch<uint64_t>(base + chunk::kSequenceAt), at + chunk::kSize,
                                fetch<uint32_t>(base + chunk::kSizeAt)};
      const std::size_t room =
          std::min(bytes.size() - found.at, stride_ != 0 ? stride_ - chunk::kSize : SIZE_MAX);
      if (found.size > room) {
        damaged(at, "a chunk is cut");
      }
      chunks.push_back(found);
    }
    const std::size_t step =
        stride_ != 0 ? stride_ : chunk::kSize + (chunks.empty() ? 0 : chunks.back().size);
    if (step > bytes.size() - at) {
      break;
    }
    at += step;
  }
  if (stride_ == 0 && at != bytes.size()) {
    damaged(at, "bytes that belong to no chunk");
  }
  std::sort(chunks.begin(), chunks.end(),
            [](const ChunkPlace& a, const ChunkPlace& b) { return a.sequence < b.sequence; });
  return chunks;
}

void Trace::readChunks() {
  if (stride_ != 0 && stride_ < chunk::kSize) {
    throw TraceError("chunks without room");
  }
  const std::vector<ChunkPlace> chunks = findChunks();
  begins_late = !chunks.empty() && chunks.front().sequence != 1;
  for (const ChunkPlace& each : chunks) {
    readChunk(each);
  }
}

void Trace::readChunk(const ChunkPlace& each) {
  Cursor all(bytes, each.at, each.at + each.size);
  uint64_t time = fetch<uint64_t>(bytesOf(bytes) + each.at - chunk::kSize + chunk::kTimeAt);
  ValueReader reader(addresses, &values);
  while (!all.atEnd()) {
    Cursor record = all.part(all.variable());
    const std::size_t at = record.at();
    Event event;
    time += record.variable();
    event.time = time - start;
    const uint64_t thread = record.variable();
    const uint64_t number = record.variable();
    if (thread >= threads.size()) {
      damaged(at, "a thread that the table does not have");
    }
    if ((number >> 2) >= kPointCount || (number & 3) > 2) {
      damaged(at, "a call that this version does not know");
    }
    event.thread = static_cast<uint32_t>(thread);
    event.point = static_cast<uint16_t>(number >> 2);
    event.phase = static_cast<Phase>(number & 3);
    event.first = static_cast<uint32_t>(values.size());
    std::size_t count = 0;
    for (; !record.atEnd(); ++count) {
      reader.read(record, 0);
    }
    // A recorder without memory left cuts a record short.
    const std::size_t whole = valuesIn(event, count);
    if (count > whole) {
      damaged(at, "more values than the call has");
    }
    values.resize(values.size() + whole - count);
    event.count = static_cast<uint32_t>(values.size()) - event.first;
    events.push_back(event);
  }
}

// Calls nest on a thread. Where the ring has lost the beginning, ends without one remain.
void Trace::link() {
  std::vector<std::vector<uint32_t>> open(threads.size());
  for (uint32_t i = 0; i < events.size(); ++i) {
    Event& event = events[i];
    std::vector<uint32_t>& stack = open[event.thread];
    if (event.phase == Phase::kLeave) {
      const auto found = std::find_if(stack.rbegin(), stack.rend(), [&](uint32_t enter) {
        return events[enter].point == event.point;
      });
      if (found != stack.rend()) {
        stack.erase(found.base(), stack.end());
        event.partner = stack.back();
        events[stack.back()].partner = i;
        stack.pop_back();
      }
    }
    event.parent = stack.empty() ? Event::kNoEvent : stack.back();
    if (event.phase == Phase::kEnter) {
      stack.push_back(i);
    }
  }
}

std::vector<const Value*> Trace::valuesOf(const Event& event) const {
  std::vector<const Value*> result;
  for (std::size_t i = event.first; i < std::size_t{event.first} + event.count; ++i) {
    result.push_back(&values[i]);
    i += values[i].groupSize();
  }
  return result;
}

std::vector<const Value*> Trace::inside(const Value& group) const {
  std::vector<const Value*> result;
  if (group.type != Value::Type::kGroup) {
    return result;
  }
  const auto place = static_cast<std::size_t>(&group - values.data());
  for (std::size_t i = place + 1; i <= place + group.size; ++i) {
    result.push_back(&values[i]);
    i += values[i].groupSize();
  }
  return result;
}

std::string Trace::packed() const {
  std::string out = bytes.substr(0, header::kSize);
  const auto put = [&out](std::size_t at, auto value) {
    store(reinterpret_cast<uint8_t*>(out.data()) + at, value);
  };
  const std::size_t thread_bytes = threads.size() * kThreadEntry;
  out.append(bytes, header::kSize, thread_bytes);
  out.resize(out.size() + addresses.size() * kAddressEntry);
  std::size_t at = header::kSize + thread_bytes;
  for (const auto& [place, address] : addresses) {
    put(at, static_cast<uint32_t>(place + 1));
    put(at + 4, address);
    at += kAddressEntry;
  }
  put(header::kFirstChunkAt, static_cast<uint32_t>(at));
  put(header::kStrideAt, uint32_t{0});
  put(header::kThreadsAt, static_cast<uint32_t>(threads.size()));
  put(header::kAddressesAt, static_cast<uint32_t>(addresses.size()));
  for (const ChunkPlace& each : findChunks()) {
    out.append(bytes, each.at - chunk::kSize, chunk::kSize + each.size);
  }
  return out;
}

}  // namespace trace
