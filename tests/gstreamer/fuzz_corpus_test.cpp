// The bytes that fuzzing started from or has found, as a test of every build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/gstreamer_targets.h"

namespace {

struct Corpus {
  const char* folder;
  void (*target)(const uint8_t*, std::size_t);
};

TEST(GstreamerFuzzCorpus, BreaksNoPromise) {
  for (const Corpus& corpus :
       {Corpus{"protection_box", fuzzProtectionBox}, Corpus{"licence_answer", fuzzLicenceAnswer},
        Corpus{"mse_frame", fuzzMseFrame}, Corpus{"playlist", fuzzPlaylist},
        Corpus{"ttml", fuzzTtml}}) {
    int count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(FUZZ_CORPUS) / corpus.folder)) {
      SCOPED_TRACE(entry.path().filename());
      std::ifstream file(entry.path(), std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
      corpus.target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
    EXPECT_GT(count, 0) << corpus.folder;
  }
}

}  // namespace
