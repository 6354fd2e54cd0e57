// The module log as its users see it, without the control thread.
#include "log/module_log.h"

#include <sys/syscall.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/log/module_log_world.h"

namespace {

const std::string k32(32, 'n');
const std::string k33(33, 'n');

struct InsertCase {
  const char* name;
  std::string before;  // entered at level 2
  std::string list;
  unsigned int level;
  std::string after;
  std::string complaint;
};

const InsertCase kInsertCases[] = {
    {"sorted by bytes, not by length", "", "b|a|\xc3\xa4|ab", 2, "a|ab|b|\xc3\xa4", ""},
    {"empty names are skipped", "", "||a||b|", 2, "a|b", ""},
    {"nothing at all", "a", "", 2, "a", ""},
    {"32 characters are a name", "", k32, 2, k32, ""},
    {"33 characters are none, the rest goes on", "", k33 + "|a", 2, "a",
     "module:" + k33 + " set error, length is 33, out of max length:32\n"},
    {"the 21st name stops the rest", "", numbered("m", 22) + "|" + k33, 2, numbered("m", 20),
     "module:m20 set error, module_list map has number:20\n"},
    {"an overlong name before the stop is named", numbered("m", 20), k33 + "|x", 1,
     numbered("m", 20),
     "module:" + k33 + " set error, length is 33, out of max length:32\n" +
         "module:x set error, module_list map has number:20\n"},
    {"a full list refuses to change a name", numbered("m", 20), "m07", 1, numbered("m", 20),
     "module:m07 set error, module_list map has number:20\n"},
    {"level 0 does not stop at a full list", numbered("m", 20), "x|m07", 0, numbered("m", 20), ""},
    {"a hundred names at level 0", "", numbered("m", 100), 0, numbered("m", 20), ""},
    {"a name of any length is reported whole", "", std::string(2000, 'n') + "|a", 2, "a",
     "module:" + std::string(2000, 'n') + " set error, length is 2000, out of max length:32\n"},
    {"a name across the 1024th character is not cut", "",
     std::string(1010, '|') + std::string(20, 'n') + "|a", 2, "a|" + std::string(20, 'n'), ""},
};

TEST(ModuleList, InsertEntersUpdatesAndReportsRefusals) {
  for (const InsertCase& row : kInsertCases) {
    SCOPED_TRACE(row.name);
    clear_modules_list();
    insert_modules_list(row.before.c_str(), 2);
    EXPECT_EQ(printed([&] { EXPECT_EQ(insert_modules_list(row.list.c_str(), row.level), 0); }),
              row.complaint);
    EXPECT_EQ(listed(), row.after);
  }
  insert_modules_list(numbered("m", 20).c_str(), 2);
  insert_modules_list("m07", 0);
  EXPECT_EQ(vexa_log_getLevel("m07"), 0) << "level 0 changes a name of a full list";
}

TEST(ModuleList, NullAndEmptyTouchNothing) {
  clear_modules_list();
  EXPECT_EQ(insert_modules_list(nullptr, 2), -1);
  EXPECT_EQ(get_modules_list(nullptr), -1);
  char out[VEXA_MODULES_INFO_SIZE] = "before";
  EXPECT_EQ(get_modules_list(out), 0);
  EXPECT_STREQ(out, "before");
  EXPECT_EQ(vexa_log_getLevel(nullptr), 1);
  EXPECT_EQ(vexa_log_getLevel(""), 1);
  insert_modules_list("m", UINT_MAX);
  EXPECT_EQ(vexa_log_getLevel("m"), INT_MAX);
  EXPECT_EQ(get_modules_list(out), 1);
}

// Short alphabets make prefixes, shared words and full lists common.
TEST(ModuleList, AgreesWithAPlainMap) {
  clear_modules_list();
  std::mt19937 random(20);
  const auto below = [&](unsigned int limit) {
    return static_cast<unsigned int>(random() % limit);
  };
  const auto any_name = [&] {
    return std::string(1 + below(33), static_cast<char>('a' + below(2)));
  };
  std::map<std::string, int> model;
  for (int round = 0; round < 5000; ++round) {
    if (below(60) == 0) {
      clear_modules_list();
      model.clear();
    }
    const std::string name = any_name();
    const unsigned int level = below(4);
    printed([&] { insert_modules_list(name.c_str(), level); });
    const bool room = model.size() < 20 || (level == 0 && model.count(name) != 0);
    if (name.size() <= 32 && room) {
      model[name] = static_cast<int>(level);
    }

    const std::string asked = any_name();
    const auto known = model.find(asked);
    ASSERT_EQ(vexa_log_getLevel(asked.c_str()), known == model.end() ? 1 : known->second) << asked;
    std::string joined;
    for (const auto& entry : model) {
      joined += (joined.empty() ? "" : "|") + entry.first;
    }
    ASSERT_EQ(listed(), joined);
  }
}

// Replaces each header that fits this process, the clock and `tid` (0: any thread) by its level.
std::string withoutHeaders(std::string text, long tid = syscall(SYS_gettid)) {
  for (std::size_t at = 0; (at = text.find("time=", at)) != std::string::npos; ++at) {
    tm shown = {};
    time_t stamp = 0;
    int pid = 0;
    long thread = 0;
    char level[16];
    int length = 0;
    sscanf(text.c_str() + at,
           "time=%d/%d/%d %d:%d:%d,timestamp=%ld,pid=%d,tid=%ld,logtype=%15[a-z]%n", &shown.tm_mday,
           &shown.tm_mon, &shown.tm_year, &shown.tm_hour, &shown.tm_min, &shown.tm_sec, &stamp,
           &pid, &thread, level, &length);
    shown.tm_mon -= 1;
    shown.tm_year -= 1900;
    shown.tm_isdst = -1;
    if (length > 0 && mktime(&shown) == stamp && time(nullptr) - stamp <= 20 && pid == getpid() &&
        (tid == 0 || tid == thread)) {
      text.replace(at, static_cast<std::size_t>(length), std::string("<") + level + ">");
    }
  }
  return text;
}

TEST(ModuleLog, PrintsByTypeAndLevel) {
  clear_modules_list();
  for (const unsigned int level : {0U, 1U, 2U, 3U}) {
    insert_modules_list(("level" + std::to_string(level)).c_str(), level);
  }
  const int number = -7;
  const std::string all[] = {"\033[32m<info> File: f.cpp Function: run() Enter!\n\033[0m",
                             "\033[32m<info> File: f.cpp Function: run() Leave!\n\033[0m",
                             "\033[31m<info> File:f.cpp Function: run(), line: 9\n\033[0m",
                             "\033[32m<info> File:f.cpp Function: run(), line: 9, k:-7\n\033[0m",
                             "\033[32m<info> File:f.cpp Function: run(), line: 9, k:v\n\033[0m",
                             ""};
  const std::string error = "\033[31m<error> File:f.cpp Function: run(), line: 9\n\033[0m";
  const std::string refused = "log type set err, out of max enum value\n";
  for (const char* module : {"level0", "level1", "level2", "level3", "unknown"}) {
    for (const int type : {-1, 0, 1, 2, 3, 4, 5, 6, 7}) {
      SCOPED_TRACE(std::string(module) + ", type " + std::to_string(type));
      std::string expected;
      if (type > 5) {
        expected = refused;
      } else if (type < 0) {
        expected = "";
      } else if (module == std::string("level2")) {
        expected = all[type];
      } else if (module != std::string("level0") && type == 2) {
        expected = error;
      }
      const void* const value = type == 3 ? static_cast<const void*>(&number) : "v";
      EXPECT_EQ(withoutHeaders(printed(
                    [&] { vexa_log_print(type, module, "a/b/f.cpp", "run", 9, "k", value); })),
                expected);
    }
    const std::string message =
        module == std::string("level2") ? "<info> File:f.cpp Function: run(), line: 9, 1 of x" : "";
    EXPECT_EQ(withoutHeaders(printed(
                  [&] { EXPECT_EQ(vexa_log(module, "f.cpp", "run", 9, "%d of %s", 1, "x"), 0); })),
              message)
        << module;
  }
}

TEST(ModuleLog, CutsMessagesAndSurvivesNull) {
  clear_modules_list();
  insert_modules_list("m", 2);
  const std::string text(3000, 'x');
  const std::string cut = "<info> File:f Function: run(), line: 9, " + std::string(2047, 'x');
  EXPECT_EQ(withoutHeaders(printed([&] { vexa_log("m", "/f", "run", 9, "%s", text.c_str()); })),
            cut);
  const char* volatile null = nullptr;  // or the compiler warns of what is tested
  EXPECT_EQ(withoutHeaders(printed([&] {
              EXPECT_EQ(vexa_log("m", null, null, 9, null), -1);
              vexa_log_print(VEXA_MODULE_LOG_STRING, "m", null, null, 9, null, null);
              vexa_log_print(VEXA_MODULE_LOG_INT, "m", "f/", "run", 9, "k", null);
            })),
            "\033[32m<info> File:(null) Function: (null)(), line: 9, (null):(null)\n\033[0m"
            "\033[32m<info> File: Function: run(), line: 9, k:(null)\n\033[0m");
}

using Clock = std::chrono::steady_clock;

// Two writers, each of a half of the list, and readers, as fast as they can: no reader ever misses
// a name, and no writer undoes the other's change.
TEST(ModuleList, ReadersSeeWholeListsWhileItChanges) {
  clear_modules_list();
  const std::string halves[] = {numbered("a", 9), numbered("b", 9)};
  const std::string whole = halves[0] + "|" + halves[1];
  insert_modules_list(whole.c_str(), 2);
  const auto end = Clock::now() + std::chrono::milliseconds(500);
  std::atomic<int> missed{0};
  std::atomic<int> undone{0};
  std::vector<std::thread> threads;
  for (const std::string& half : halves) {
    threads.emplace_back([&] {
      const std::string name = half.substr(0, 3);
      for (int level = 2; Clock::now() < end; level = 5 - level) {
        insert_modules_list(half.c_str(), static_cast<unsigned int>(level));
        undone += vexa_log_getLevel(name.c_str()) == level ? 0 : 1;
      }
    });
  }
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      const std::string name = numbered("b", 9).substr(static_cast<std::size_t>(i) * 4, 3);
      while (Clock::now() < end) {
        missed += listed() == whole ? 0 : 1;
        for (int look = 0; look < 100; ++look) {
          missed += vexa_log_getLevel(name.c_str()) == 1 ? 1 : 0;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(undone, 0);
}

// Eight threads log while another changes the list, more than a thousand times a second; a fork in
// the middle leaves the child a list that works.
TEST(ModuleLog, LinesStayWholeWhileTheListChanges) {
  clear_modules_list();
  const auto end = Clock::now() + std::chrono::milliseconds(1500);
  std::atomic<int> changes{0};
  const std::string text = printed([&] {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] {
        const std::string module = "t0" + std::to_string(i);
        const std::string message = "<" + std::string(100, static_cast<char>('a' + i)) + ">";
        while (Clock::now() < end) {
          vexa_log(module.c_str(), "f", "run", 9, "%s\n", message.c_str());
          vexa_log_print(2, module.c_str(), "f", "run", 9, nullptr, nullptr);
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
      });
    }
    threads.emplace_back([&] {
      for (; Clock::now() < end; changes += 2) {
        insert_modules_list(numbered("t", 8).c_str(), 2);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        clear_modules_list();
      }
    });
    const pid_t child = fork();
    if (child == 0) {
      clear_modules_list();
      insert_modules_list("a", 2);
      _exit(vexa_log_getLevel("a") == 2 && listed() == "a" ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    for (std::thread& thread : threads) {
      thread.join();
    }
  });
  EXPECT_GE(changes, EMULATED ? 500 : 1500);

  std::set<std::string> lines = {"<error> File:f Function: run(), line: 9",
                                 "<info> File:f Function: run(), line: 9"};
  for (char c = 'a'; c < 'a' + 8; ++c) {
    lines.insert("<info> File:f Function: run(), line: 9, <" + std::string(100, c) + ">");
  }
  std::istringstream stream(text);
  int count = 0;
  for (std::string line; std::getline(stream, line); ++count) {
    // A colour is switched off after the line end.
    while (line.rfind("\033[", 0) == 0) {
      line.erase(0, line.find('m') + 1);
    }
    line = withoutHeaders(line, 0);
    ASSERT_TRUE(line.empty() || lines.count(line) == 1) << line;
  }
  EXPECT_GT(count, 1000);
}

}  // namespace
