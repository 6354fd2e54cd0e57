// The exchange between the library and its control tool, with a tool of our own and with
// vexa-logctl.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "tests/log/module_log_world.h"

namespace {

constexpr uint16_t kToolPort = 54321;

// A whole datagram: list, zeros, level.
std::string datagram(const std::string& list, int level) {
  std::string bytes = list;
  bytes.resize(VEXA_MODULES_INFO_SIZE);
  bytes.back() = static_cast<char>(level);
  return bytes;
}

struct Outcome {
  int status;
  std::string output;  // standard output and standard error
};

Outcome logctl(const std::string& arguments, const std::string& wrapper = "") {
  FILE* const pipe = popen((wrapper + LOGCTL " " + arguments + " 2>&1").c_str(), "r");
  Outcome run = {};
  char chunk[256];
  while (fgets(chunk, sizeof(chunk), pipe) != nullptr) {
    run.output += chunk;
  }
  run.status = WEXITSTATUS(pclose(pipe));
  return run;
}

bool has(const Outcome& run, const std::string& text) {
  return run.output.find(text) != std::string::npos;
}

// Whether a program that this process starts does without the socket that is bound to `local`.
bool closesOnExec(const sockaddr_in& local) {
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_in name = {};
    socklen_t size = sizeof(name);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&name), &size) == 0 &&
        name.sin_family == AF_INET && name.sin_port == local.sin_port) {
      return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
    }
  }
  return false;
}

class Exchange : public testing::Test {
 protected:
  void SetUp() override {
    std::string path;
    if (controlThreads(&path) == 0) {
      EXPECT_EQ(vexa_log_initialize(1), 0);
    }
    clear_modules_list();
  }
};

// Before anything has started the control thread.
TEST(ControlThread, StartsOnRequestOnlyAndOnce) {
  std::string path;
  EXPECT_EQ(vexa_log_initialize(2), -1);
  EXPECT_EQ(vexa_log_initialize(-1), -1);
  EXPECT_EQ(vexa_log_initialize(0), 0);
  ASSERT_EQ(controlThreads(&path), 0);
  for (const char* command : {"list", "set a 1"}) {
    const Outcome run = logctl(command);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_TRUE(has(run, "nobody announces a module list on 127.0.0.1:54321")) << run.output;
  }

  EXPECT_EQ(vexa_log_initialize(1), 0);
  EXPECT_EQ(vexa_log_initialize(1), 0);
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_FALSE(sigismember(&after, SIGTERM)) << "the caller keeps its own signals";
  EXPECT_EQ(vexa_log_finalize(0), 0);
  EXPECT_EQ(vexa_log_finalize(1), 0);
  EXPECT_EQ(vexa_log_finalize(2), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it names itself
  ASSERT_EQ(controlThreads(&path), 1);
  std::ifstream status(path + "/status");
  unsigned long long blocked = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigBlk:", 0) == 0) {
      blocked = std::stoull(line.substr(7), nullptr, 16);
    }
  }
  const auto blocks = [=](int signal) { return (blocked >> (signal - 1) & 1) != 0; };
  EXPECT_TRUE(blocks(SIGTERM) && blocks(SIGINT) && blocks(SIGCHLD) && blocks(SIGUSR1));
  EXPECT_FALSE(blocks(SIGSEGV));
}

TEST_F(Exchange, IsOnTheLoopbackAddressOnly) {
  Peer tool("127.0.0.1", kToolPort);
  sockaddr_in library = {};
  ASSERT_NE(tool.receive(&library), "(none)");
  char local[32];
  snprintf(local, sizeof(local), "0100007F:%04X", ntohs(library.sin_port));
  std::ifstream table("/proc/net/udp");
  const std::string sockets((std::istreambuf_iterator<char>(table)), {});
  EXPECT_NE(sockets.find(local), std::string::npos) << sockets;
  EXPECT_TRUE(closesOnExec(library));
}

TEST_F(Exchange, TakesListsAndClearsFromThisMachineOnly) {
  const struct {
    const char* name;
    std::string bytes;
    std::string announced;
    std::string printed;
    int level_of_a;
  } k_cases[] = {
      {"a list", datagram("b|a", 2), "a|b", "", 2},
      {"an unsigned level", datagram("a", 200), "a|b", "", 200},
      {"without the level byte", "a|c", "a|b|c", "", 0},
      {"nearly the clear command", datagram("__CLIEAR_LOG_MODULES__ ", 2),
       "__CLIEAR_LOG_MODULES__ |a|b|c", "", 0},
      {"the clear command", "__CLIEAR_LOG_MODULES__", "", "", 1},
      {"1025 bytes without a terminator", std::string(VEXA_MODULES_INFO_SIZE, '\x02'), "",
       "module:" + std::string(1023, '\x02') + " set error, length is 1023, out of max length:32\n",
       1},
      {"longer than any list", "a|" + std::string(1500, 'x'), "a",
       "module:" + std::string(1021, 'x') + " set error, length is 1021, out of max length:32\n",
       'x'},
  };
  Peer tool("127.0.0.1", kToolPort);
  Peer stranger("127.0.0.2");
  sockaddr_in library = {};
  ASSERT_EQ(tool.receive(&library), "");
  for (const auto& row : k_cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(printed([&] {
                stranger.say(datagram("stranger", 2), library);
                tool.say(row.bytes, library);
                EXPECT_EQ(tool.receive(&library), row.announced);
              }),
              row.printed);
    EXPECT_EQ(vexa_log_getLevel("a"), row.level_of_a);
    std::string kept = row.bytes;
    kept.resize(VEXA_MODULES_INFO_SIZE);
    kept[1023] = '\0';
    std::string info;
    for (char& byte : g_modules_info) {
      info += __atomic_load_n(&byte, __ATOMIC_RELAXED);
    }
    EXPECT_EQ(info, kept);
  }
}

TEST_F(Exchange, TakesOneDatagramASecondInTheirOrder) {
  Peer tool("127.0.0.1", kToolPort);
  sockaddr_in library = {};
  ASSERT_EQ(tool.receive(&library), "");
  for (const std::string& bytes : {datagram("a|b", 2), std::string(), datagram("c", 2),
                                   std::string("__CLIEAR_LOG_MODULES__")}) {
    tool.say(bytes, library);
  }
  for (const char* announced : {"a|b", "a|b", "a|b|c", ""}) {
    EXPECT_EQ(tool.receive(&library), announced);
  }
}

TEST_F(Exchange, OutlivesAFloodAndTheToolsAbsence) {
  sockaddr_in library = {};
  {
    Peer tool("127.0.0.1", kToolPort);
    ASSERT_NE(tool.receive(&library), "(none)");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20000; ++i) {
      tool.say(datagram("flood", 1), library);
      std::this_thread::sleep_until(start + i * std::chrono::microseconds(100));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Peer tool("127.0.0.1", kToolPort);
  ASSERT_EQ(tool.receive(&library), "flood");
  tool.say(datagram("calm", 1), library);
  std::string announced = "flood";
  for (int seconds = 0; seconds < 12 && announced == "flood"; ++seconds) {
    announced = tool.receive(&library);
  }
  EXPECT_EQ(announced, "calm|flood");
}

#ifndef __SANITIZE_THREAD__  // which doesn't let a forked child start threads
TEST_F(Exchange, AForkedChildMayStartAThreadOfItsOwn) {
  if (EMULATED) {
    GTEST_SKIP() << "the emulator ends a forked child that starts a thread";
  }
  const pid_t child = fork();
  if (child == 0) {
    std::string path;
    const bool none = controlThreads(&path) == 0;
    rlimit files = {};
    getrlimit(RLIMIT_NOFILE, &files);
    const rlimit no_files = {0, files.rlim_max};
    setrlimit(RLIMIT_NOFILE, &no_files);
    insert_modules_list("late", 1);
    const bool started = vexa_log_initialize(1) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    setrlimit(RLIMIT_NOFILE, &files);
    bool running = false;
    for (int i = 0; i < 100 && !running; ++i) {  // it names itself
      running = controlThreads(&path) == 1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // it announces meanwhile
    _exit((none ? 0 : 1) | (started ? 0 : 2) | (running ? 0 : 4));
  }
  Peer tool("127.0.0.1", kToolPort);
  sockaddr_in library = {};
  std::string received;
  for (int i = 0; i < 20 && received != "late"; ++i) {
    received = tool.receive(&library);
  }
  EXPECT_EQ(received, "late") << "a thread that finds no descriptor tries again";
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}
#endif

TEST_F(Exchange, LogctlSwitchesAndShows) {
  Outcome run = logctl("set b,a 2");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(vexa_log_getLevel("a"), 2);
  run = logctl("list");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(has(run, ": 2 of 20 modules\na\nb\n")) << run.output;

  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    insert_modules_list("new\033[2J", 2);  // and not a word to the terminal
  });
  run = logctl("watch", "timeout --preserve-status -s INT 5 ");
  later.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(has(run, ": 2 of 20 modules\na\nb\n#")) << run.output;
  EXPECT_TRUE(has(run, ": 3 of 20 modules\na\nb\nnew?[2J\n")) << run.output;

  run = logctl("clear");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(listed(), "");
}

TEST_F(Exchange, LogctlRefusesWithASentence) {
  const struct {
    int present;
    std::string arguments;
    int status;
    std::string sentence;
  } k_cases[] = {
      {0, "set " + std::string(33, 'n') + " 1", 2, "has 33 characters, 32 are the most"},
      {0, "set 'a|b' 1", 2, "holds a '|'"},
      {0, "set , 1", 2, "no name given"},
      {0, "set 1,2,3,4,5,6,7,8,9,0,a,b,c,d,e,f,g,h,i,j,k 1", 2, "21 names given"},
      {0, "set __CLIEAR_LOG_MODULES__ 1", 2, "is the command that clears"},
      {0, "set a 256", 2, "256"},
      {0, "set a", 2, "LEVEL"},
      {0, "frobnicate", 2, "vexa-logctl: unknown command 'frobnicate'"},
      {0, "", 2, "vexa-logctl: a command is required"},
      {0, "--help", 0, "watch"},
      {19, "set m00,x,y 1", 1, "holds 19 of 20 names, 2 more do not fit"},
      {20, "set m00 1", 1, "is full and takes no level but 0"},
  };
  for (const auto& row : k_cases) {
    clear_modules_list();
    insert_modules_list(numbered("m", row.present).c_str(), 2);
    const std::string before = listed();
    const Outcome run = logctl(row.arguments);
    EXPECT_EQ(run.status, row.status) << row.arguments;
    EXPECT_TRUE(has(run, row.sentence)) << row.arguments << "\n" << run.output;
    EXPECT_EQ(listed(), before);
  }
  EXPECT_EQ(logctl("set m07 0").status, 0) << "a full list takes level 0";

  const Peer other("127.0.0.1", kToolPort);
  const Outcome run = logctl("list");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(has(run, "another control tool holds 127.0.0.1:54321")) << run.output;
}

}  // namespace
