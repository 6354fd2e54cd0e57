// The bytes that fuzzing started from or has found, as a test of every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/fuzz_targets.h"

namespace {

TEST(FuzzCorpus, KeepsEveryPromise) {
  struct Case {
    const char* folder;
    void (*target)(const uint8_t*, std::size_t);
  };
  const Case cases[] = {
      {"message", &fuzzMessage}, {"cutters", &fuzzCutters}, {"init_data", &fuzzInitData}};
  for (const Case& c : cases) {
    int count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(FUZZ_CORPUS) / c.folder)) {
      SCOPED_TRACE(entry.path().filename());
      std::ifstream file(entry.path(), std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
      c.target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
    EXPECT_GT(count, 0) << c.folder;
  }
}

}  // namespace
