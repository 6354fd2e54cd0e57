// The file of a recording: written by several threads, read again, cut and damaged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/fuzz/trace_targets.h"
#include "trace/marshal.h"
#include "trace/reader.h"
#include "trace/ring.h"

namespace {

using trace::Encoder;
using trace::Event;
using trace::Phase;
using trace::Ring;
using trace::Trace;
using trace::TraceError;
using trace::Value;

constexpr std::size_t kSeek = trace::pointNumber("vexa_media_player_seek");
constexpr std::size_t kLine = trace::pointNumber("media log");

class RingTest : public testing::Test {
 protected:
  RingTest() { std::filesystem::remove(path_); }
  ~RingTest() override { std::filesystem::remove(path_); }

  std::unique_ptr<Ring> create(std::size_t limit = 4 << 20) {
    Ring::Settings settings;
    settings.limit = limit;
    return Ring::create(path_, settings);
  }

  static void line(Ring& ring, uint32_t thread, const std::string& text) {
    Encoder values(&ring);
    values.bytes(text);
    ring.append(thread, kLine, Phase::kSingle, values);
  }

  const std::string path_ = testing::TempDir() + "ring-" + std::to_string(getpid());
};

TEST_F(RingTest, EveryKindOfValueIsReadAsItWasWritten) {
  auto ring = create();
  const uint32_t thread = ring->addThread();
  Encoder values(ring.get());
  const int64_t integers[] = {0, -32, 95, 96, -33, INT64_MAX, INT64_MIN};
  values.group(std::size(integers) + 8);
  for (const int64_t value : integers) {
    values.integer(value);
  }
  values.real(-1.5);
  values.none();
  values.bytes(std::string(600, 'x'));
  values.bytes("abcdef", 2);
  values.digest("abc", 3);
  values.address(0xFFFF12345678);
  values.address(0);
  values.group(2);
  values.integer(1);
  values.text("in");
  ring->append(thread, kLine, Phase::kSingle, values);

  const Trace trace = Trace::load(path_);
  ASSERT_EQ(trace.events.size(), 1U);
  EXPECT_EQ(trace.threads.at(0).id, static_cast<uint32_t>(gettid()));
  const auto read = trace.inside(*trace.valuesOf(trace.events[0])[0]);
  ASSERT_EQ(read.size(), std::size(integers) + 8);
  for (std::size_t i = 0; i < std::size(integers); ++i) {
    EXPECT_EQ(read[i]->integer, integers[i]);
  }
  const auto* const rest = read.data() + std::size(integers);
  EXPECT_EQ(rest[0]->real, -1.5);
  EXPECT_EQ(rest[1]->type, Value::Type::kNone);
  EXPECT_EQ(rest[2]->bytes, std::string(600, 'x'));
  EXPECT_EQ(rest[3]->bytes, "ab");
  EXPECT_TRUE(rest[3]->isCut());
  EXPECT_EQ(rest[4]->size, 3U);
  EXPECT_EQ(rest[4]->checksum, trace::checksum("abc"));
  EXPECT_EQ(rest[5]->address, 0xFFFF12345678U);
  EXPECT_EQ(rest[6]->type, Value::Type::kNone);
  EXPECT_EQ(trace.inside(*rest[7]).at(1)->bytes, "in");
}

TEST_F(RingTest, ThreadsDoNotMixAndTimesDoNotGoBack) {
  auto ring = create();
  constexpr int kThreads = 4;
  constexpr int kCalls = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ring, t] {
      const uint32_t thread = ring->addThread();
      for (int i = 0; i < kCalls; ++i) {
        Encoder values(ring.get());
        values.address(0x1000U + static_cast<unsigned>(16 * t));
        values.real(i);
        ring->append(thread, kSeek, Phase::kEnter, values);
        Encoder result(ring.get());
        result.integer(t);
        ring->append(thread, kSeek, Phase::kLeave, result);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  const Trace trace = Trace::load(path_);
  ASSERT_EQ(trace.events.size(), std::size_t{2} * kThreads * kCalls);
  uint64_t time = 0;
  std::map<uint32_t, std::pair<uint64_t, double>> seen;  // by thread: its address, the next number
  for (const Event& event : trace.events) {
    EXPECT_GE(event.time, time);
    time = event.time;
    const auto values = trace.valuesOf(event);
    if (event.phase == Phase::kEnter) {
      auto& [address, next] = seen.try_emplace(event.thread, values[0]->address, 0.0).first->second;
      EXPECT_EQ(values[0]->address, address);
      EXPECT_EQ(values[1]->real, next++);
    } else {
      EXPECT_EQ(0x1000U + 16 * static_cast<uint64_t>(values[0]->integer), seen[event.thread].first);
    }
    EXPECT_NE(event.partner, Event::kNoEvent);
  }
}

TEST_F(RingTest, WritingOverTheOldestKeepsTheNewest) {
  auto ring = create(2 << 20);
  const uint32_t thread = ring->addThread();
  for (int i = 0; i < 60; ++i) {
    line(*ring, thread, std::to_string(i) + std::string(100000, '.'));
  }
  const Trace trace = Trace::load(path_);
  EXPECT_TRUE(trace.begins_late);
  ASSERT_GT(trace.events.size(), 9U);
  int number = 60 - static_cast<int>(trace.events.size());
  for (const Event& event : trace.events) {
    EXPECT_EQ(atoi(std::string(trace.valuesOf(event)[0]->bytes).c_str()), number++);
  }
}

TEST_F(RingTest, KillingTheProcessLosesNoRecord) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    auto ring = create();
    const uint32_t thread = ring->addThread();
    for (int i = 0; i < 1000; ++i) {
      line(*ring, thread, std::to_string(i));
    }
    const ssize_t written = write(pipe_ends[1], "!", 1);
    for (;;) {
      line(*ring, thread, std::string(static_cast<std::size_t>(written) * 50, 'x'));
    }
  }
  char sign = 0;
  ASSERT_EQ(read(pipe_ends[0], &sign, 1), 1);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  const Trace trace = Trace::load(path_);
  ASSERT_GE(trace.events.size(), 1000U);
  EXPECT_EQ(trace.valuesOf(trace.events[999])[0]->bytes, "999");
}

TEST_F(RingTest, PackingKeepsEveryRecord) {
  auto ring = create();
  const uint32_t thread = ring->addThread();
  for (int i = 0; i < 30; ++i) {
    line(*ring, thread, std::to_string(i) + std::string(100000, '.'));
  }
  const Trace trace = Trace::load(path_);
  const Trace packed = Trace::parse(trace.packed());
  EXPECT_LT(packed.bytes.size(), 30U * 100200U);
  ASSERT_EQ(packed.events.size(), 30U);
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(packed.events[i].time, trace.events[i].time);
    EXPECT_EQ(packed.values[packed.events[i].first].bytes,
              trace.values[trace.events[i].first].bytes);
  }
}

TEST_F(RingTest, EveryCutAndEveryFlippedByteIsReadOrRefused) {
  auto ring = create();
  const uint32_t thread = ring->addThread();
  Encoder values(ring.get());
  values.address(0x1230);
  values.group(1);
  values.text("text");
  ring->append(thread, kSeek, Phase::kEnter, values);
  line(*ring, thread, "line");
  const std::string whole = Trace::load(path_).packed();
  const auto refused = [](const std::string& bytes) {
    try {
      Trace::parse(bytes);
      return false;
    } catch (const TraceError&) {
      return true;
    }
  };
  EXPECT_FALSE(refused(whole));
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_TRUE(refused(whole.substr(0, size)) || size == Trace::parse(whole).bytes.size() - 1 ||
                Trace::parse(whole.substr(0, size)).events.empty())
        << size;
  }
  int refusals = 0;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    refusals += refused(damaged) ? 1 : 0;
  }
  EXPECT_GT(refusals, 20);
}

TEST(Reading, AForeignFileIsRefusedWithAReason) {
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "this is no trace"},
      {"a picture", "\x89PNG" + std::string(500, '\0'), "this is no trace"},
      {"a later version", std::string(trace::kMagic, 8) + "\x07" + std::string(300, '\0'),
       "version 7"},
      {"tables only half",
       std::string(trace::kMagic, 8) + std::string("\x01\0\0\0\0\x10\0\0", 8) +
           std::string(300, '\0'),
       "cut inside of its tables"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Trace::parse(c.bytes);
      ADD_FAILURE() << "it was read";
    } catch (const TraceError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
  }
}

void judge(const std::string& bytes) {
  fuzzTrace(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// What a sanitizer does not see, the target checks itself.
TEST(Reading, DamagedRecordingsAreJudgedOrRefused) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS "/trace")) {
    judge(contentOf(entry.path()));
    ++count;
  }
  EXPECT_GT(count, 5);
  constexpr std::size_t kStep = 101;
  for (const char* const name : {"error", "licence"}) {
    const std::string whole = contentOf(std::string(TRACES "/") + name + ".trace");
    ASSERT_GT(whole.size(), 1000U) << name;
    for (std::size_t at = 0; at < whole.size(); at += kStep) {
      std::string damaged = whole;
      damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
      judge(damaged);
    }
  }
}

TEST(Secrets, AreReplacedAtTheirLength) {
  using trace::SecretsKept;
  const std::string twelve = trace::replacementOf("0123456789ab");
  EXPECT_EQ(twelve.size(), 12U);
  EXPECT_NE(trace::replacementOf("a longer secret than that"),
            trace::replacementOf("b longer secret than that"));
  const struct {
    const char* name;
    std::string line, expected;
  } cases[] = {
      {"password", "url:http://0123456789ab@a/b@c", "url:http://" + twelve + "@a/b@c"},
      {"two", "http://0123456789ab@a http://0123456789ab@b",
       "http://" + twelve + "@a http://" + twelve + "@b"},
      {"none", "http://a.b/c?d=e@f", "http://a.b/c?d=e@f"},
      {"element", "x<CustomData>0123456789ab</CustomData>y",
       "x<CustomData>" + twelve + "</CustomData>y"},
      {"open element", "<CustomData>0123456789ab", "<CustomData>" + twelve},
      {"label", "la_url:, custom_data:0123456789ab\n", "la_url:, custom_data:" + twelve + "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trace::withoutSecrets(c.line, SecretsKept()), c.expected) << c.name;
    EXPECT_EQ(trace::withoutSecrets(c.line, SecretsKept{true, true, true, true}), c.line) << c.name;
  }
  const std::string answer = trace::withoutAnswer("<soap:Fault>12345<CustomData>678</CustomData>");
  EXPECT_EQ(answer.size(), strlen("<soap:Fault>12345<CustomData>678</CustomData>"));
  EXPECT_NE(answer.find("soap:Fault"), std::string::npos);
  EXPECT_EQ(answer.find("678"), std::string::npos);
  SecretsKept kept;
  EXPECT_FALSE(SecretsKept::parse("custom-data,nonsense", &kept));
  EXPECT_TRUE(kept.custom_data);
}

}  // namespace
