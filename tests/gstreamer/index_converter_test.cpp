#include "platform/gstreamer/url/index_converter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gstreamer/read_through.h"

namespace {

std::string bytes(unsigned long long value, int size) {
  std::string all;
  for (int i = size - 1; i >= 0; --i) {
    all += static_cast<char>(value >> (8 * i));
  }
  return all;
}

std::string box(const std::string& type, const std::string& content) {
  return bytes(8 + content.size(), 4) + type + content;
}

// Version 0 has times and offsets of 4 bytes, version 1 of 8.
std::string index(int version, unsigned long long offset, const std::vector<std::string>& entries) {
  const int size = version == 0 ? 4 : 8;
  std::string content = bytes(version, 1) + bytes(0, 3) + bytes(1, 4) + bytes(1000, 4) +
                        bytes(77, size) + bytes(offset, size) + bytes(entries.size(), 4);
  for (const std::string& entry : entries) {
    content += entry;
  }
  return box("sidx", content);
}

std::string entry(unsigned size) { return bytes(size, 4) + bytes(2000, 4) + bytes(0x90000000, 4); }

const std::string kEndEntry = bytes(0, 8) + bytes(0x90000000, 4);
const std::string kHeader = box("ftyp", "isom") + box("moov", std::string(5000, 'm'));

TEST(IndexConverter, IndexesAtTheEndGetAnEntryMore) {
  const std::vector<std::string> entries = {entry(10), entry(20)};
  const std::vector<std::string> longer = {entry(10), entry(20), kEndEntry};
  struct Row {
    const char* name;
    std::string body;
    std::string read;
  };
  const Row rows[] = {
      {"alone", index(1, 100, entries), index(1, 100 - 12, longer)},
      {"after the header", kHeader + index(1, 0, entries), kHeader + index(1, 0ULL - 12, longer)},
      {"short times", index(0, 100, entries), index(1, 100 - 20, longer)},
      {"media follow", kHeader + index(1, 0, entries) + box("moof", "f"), ""},
      {"another index is referred to", index(1, 0, {bytes(0x80000010, 4) + bytes(0, 8)}), ""},
      {"has such an entry", index(1, 0, longer), ""},
      {"without entries", index(1, 0, {}), ""},
      {"cut", kHeader + index(1, 0, entries).substr(0, 50), ""},
      {"fewer entries than it says", box("sidx", index(1, 0, entries).substr(8, 40)), ""},
      {"shorter than its fixed part", box("sidx", "0"), ""},
      {"no box", std::string(70'000, '\x47'), ""},
      {"box of no size", bytes(0, 4) + "moov", ""},
      {"box beyond everything", bytes(0xffffffff, 4) + "moov" + std::string(70'000, 'm'), ""},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    for (const gsize size : {1, 9, 100'000}) {
      const ReadBody body = readThrough(vexa_gst::makeIndexConverter(), row.body, size);
      EXPECT_EQ(body.text, row.read.empty() ? row.body : row.read) << row.name << " " << size;
      EXPECT_FALSE(body.has_failed) << row.name;
    }
  }
}

}  // namespace
