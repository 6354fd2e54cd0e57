#include "log/media_log.h"

#include <gtest/gtest.h>
#include <regex.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "log/media_log_macros.h"
#include "platform/sim/sim.h"
#include "tests/player_fixture.h"

// The function itself: the linker's --wrap puts one of the fixture's before it, which formats.
extern "C" void writeLine(VexaMediaLogLevel level, int pid, int tid, const char* file,
                          const char* function, int line, const void* object, const char* format,
                          ...) __asm__("__real_vexa_media_log");

namespace {

bool matches(const std::string& text, const std::string& pattern) {
  regex_t compiled;
  EXPECT_EQ(regcomp(&compiled, ("^" + pattern + "$").c_str(), REG_EXTENDED | REG_NOSUB), 0);
  const bool found = regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&compiled);
  return found;
}

constexpr char kTime[] = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}";

std::string written(const std::function<void()>& act) {
  testing::internal::CaptureStderr();
  act();
  return testing::internal::GetCapturedStderr();
}

void log(int level, const std::string& message, const char* file = "vmp/vmp_impl.cpp",
         const void* object = nullptr) {
  writeLine(static_cast<VexaMediaLogLevel>(level), 1234, 1240, file, "seek", 42, object, "%s",
            message.c_str());
}

// Makes the threshold what the browser's store says; returns what was printed about it.
std::string reset(int level) {
  sim::setInt(sim::Store::kBrowser, "browser_media_log_level", level);
  return written(&reset_media_log);
}

class MediaLog : public testing::Test {
 protected:
  void SetUp() override { sim::reset(); }
  void TearDown() override { vexa::media_log_threshold = VEXA_MEDIA_LOG_NONE; }
};

TEST_F(MediaLog, LineHasTimeCallerPlaceObjectAndMessage) {
  reset(2);
  EXPECT_TRUE(matches(written([] { log(2, "seconds: 12"); }),
                      kTime + std::string(" 1234 1240 ###Vexa Media### vmp_impl\\.cpp:seek:42 "
                                          "seconds: 12\n")));
  const auto with_object = [] { log(1, "100%", "a/b/c.cpp", reinterpret_cast<void*>(0x1a2b)); };
  EXPECT_TRUE(matches(written(with_object),
                      kTime + std::string(" 1234 1240 ###Vexa Media### c\\.cpp:seek:42"
                                          "\\(0x1a2b\\) 100%\n")));
}

TEST_F(MediaLog, NothingIsWrittenBeforeTheFirstReset) {
  EXPECT_EQ(written([] { log(1, "x"); }), "");
  EXPECT_NE(written([] { log(0, "x"); }), "");
}

TEST_F(MediaLog, ResetClampsTheConfiguredLevel) {
  struct Case {
    int stored, threshold;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}, Case{7, 3},
                        Case{-1, 0}, Case{-5, 0}}) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(reset(c.stored),
              "###Vexa Media### media log level is " + std::to_string(c.threshold) + "\n");
    for (int level = 0; level <= 3; ++level) {
      EXPECT_EQ(!written([level] { log(level, "x"); }).empty(), level <= c.threshold) << level;
    }
  }
  sim::remove(sim::Store::kBrowser, "browser_media_log_level");
  reset(3);
  sim::fail("vexa_mas_config_get_int");
  EXPECT_EQ(written(&reset_media_log), "###Vexa Media### get browser_media_log_level error\n");
  EXPECT_EQ(written([] { log(1, "x"); }), "");
}

TEST_F(MediaLog, LongMessageIsCutAt1023Characters) {
  reset(1);
  for (const std::size_t size : {std::size_t{1023}, std::size_t{1024}, std::size_t{2000}}) {
    const std::string line = written([size] { log(1, std::string(size, 'x')); });
    EXPECT_EQ(line.substr(line.find(" x")), " " + std::string(1023, 'x') + "\n");
  }
}

TEST_F(MediaLog, LineHasTheBytesThatPrintfWrites) {
  reset(1);
  const std::string long_name(5000, 'n');
  const std::string long_file = "d/" + long_name;
  const struct {
    int pid, tid, line;
    const char* file;
    const char* function;
    uintptr_t object;
  } cases[] = {
      {0, -1, 0, "d/f.cpp", "seek", 0},
      {INT_MIN, INT_MAX, INT_MIN, "d/f.cpp", "seek", UINTPTR_MAX},
      {1, 2, 3, "d/f.cpp", nullptr, 1},
      {1, 2, 3, long_file.c_str(), "seek", 0x10},
      {1, 2, 3, "d/f.cpp", long_name.c_str(), 0xabcdef},
  };
  for (const auto& c : cases) {
    const auto* const object = reinterpret_cast<const void*>(c.object);
    const std::string line = written([&] {
      // What follows a zero in the message is not written.
      writeLine(VEXA_MEDIA_LOG_ERROR, c.pid, c.tid, c.file, c.function, c.line, object,
                "%s %f%c tail", "message", -0.5, '\0');
    });
    char position[16000];
    snprintf(position, sizeof(position), c.object != 0 ? "%s:%s:%d(%p)" : "%s:%s:%d", c.file + 2,
             vexa::printable(c.function), c.line, object);
    EXPECT_EQ(line.substr(strlen("2026-01-31 12:00:00.123")),
              " " + std::to_string(c.pid) + " " + std::to_string(c.tid) + " ###Vexa Media### " +
                  position + " message -0.500000\n");
  }
}

TEST_F(MediaLog, MessageIsFormattedBeforeTheTimeIsTaken) {
  reset(1);
  char* const shown = get_current_time_string();
  const std::string earlier = shown;
  const auto millisecond = [] {
    timeval now = {};
    gettimeofday(&now, nullptr);
    return now.tv_usec / 1000;
  };
  for (const auto start = millisecond(); millisecond() == start;) {
  }
  const std::string line = written([shown] {
    writeLine(VEXA_MEDIA_LOG_ERROR, 1, 2, "d/f.cpp", "seek", 3, nullptr, "%s", shown);
  });
  EXPECT_NE(line.substr(0, earlier.size()), earlier);
  EXPECT_EQ(line.substr(line.find(":3 ")), ":3 " + earlier + "\n");
}

TEST_F(MediaLog, EachThreadHasItsOwnTimeString) {
  const char* const mine = get_current_time_string();
  std::thread([mine] { EXPECT_NE(get_current_time_string(), mine); }).join();
}

TEST_F(MediaLog, FilePartFollowsTheLastSlashThatIsNotTheFirstCharacter) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {{"vmp/mse/x.cpp", "x.cpp"},
               {"a/", ""},
               {"/x.cpp", nullptr},
               {"x.cpp", nullptr},
               {"", nullptr},
               {"/a/b", "b"},
               {"/", nullptr},
               {nullptr, nullptr},
               {"//", ""}};
  for (const auto& c : cases) {
    const char* part = get_filename_from_path(c.path);
    if (c.expected == nullptr) {
      EXPECT_EQ(part, nullptr) << vexa::printable(c.path);
    } else {
      EXPECT_STREQ(part, c.expected) << c.path;
      EXPECT_EQ(part, c.path + strlen(c.path) - strlen(c.expected)) << "points into the path";
    }
  }
  reset(1);
  EXPECT_NE(written([] { log(1, "x", "bare.cpp"); }).find(" (null):seek:42 x\n"),
            std::string::npos);
}

TEST_F(MediaLog, ForkedChildLogsItsOwnIds) {
  EXPECT_EQ(vexa::callerIds().pid, getpid());  // and is remembered
  inChild([] {
    EXPECT_EQ(vexa::callerIds().pid, getpid());
    EXPECT_EQ(vexa::callerIds().tid, getpid());
  });
}

TEST_F(MediaLog, TimeStringIsLocalTimeToTheMillisecond) {
  timeval before = {}, after = {};
  gettimeofday(&before, nullptr);
  const std::string shown = get_current_time_string();
  gettimeofday(&after, nullptr);
  tm local = {};
  int milliseconds = -1;
  ASSERT_EQ(sscanf(shown.c_str(), "%d-%d-%d %d:%d:%d.%d", &local.tm_year, &local.tm_mon,
                   &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &milliseconds),
            7);
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const int64_t at = int64_t{mktime(&local)} * 1000 + milliseconds;
  EXPECT_GE(at, int64_t{before.tv_sec} * 1000 + before.tv_usec / 1000);
  EXPECT_LE(at, int64_t{after.tv_sec} * 1000 + after.tv_usec / 1000);
}

TEST_F(MediaLog, LinesOfSeveralThreadsDoNotMix) {
  reset(2);
  constexpr int kLines = 300;
  const std::string text = written([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < kLines; ++i) {
          log(2, std::string(80, static_cast<char>('a' + t)));
        }
      });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  });
  const std::string whole = kTime + std::string(
                                        " 1234 1240 ###Vexa Media### vmp_impl\\.cpp:seek:42 "
                                        "(a{80}|b{80}|c{80}|d{80})");
  int lines = 0;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line); ++lines) {
    ASSERT_TRUE(matches(line, whole)) << line;
  }
  EXPECT_EQ(lines, 4 * kLines);
}

}  // namespace
