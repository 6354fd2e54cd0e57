// What happens once in a process, and what a process pays. Each case runs in a child; the parent
// never makes a player.
#include <fcntl.h>
#include <pthread.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "interface/drm_agent.h"
#include "log/media_log_macros.h"
#include "log/module_log.h"
#include "tests/player_fixture.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

namespace {

using sim::Store;
using vexa::IMediaPlayer;

TEST(FirstPlayer, SetsTheEngineUpOnceForAll) {
  inChild([] {
    PlayerFixture fixture;
    fixture.player = PlayerFixture::create();
    fixture.call(fixture.player.get(), "P");
    fixture.call(fixture.engine(), "E");
    EXPECT_EQ(fixture.take({"1", "2", "3", "p", "read", "media", "create"}),
              "3 P.VmpImpl: construct Enter\n"
              "read vmp_config_gst_debug_config\nread vmp_config_log_level\n"
              "media_init(null, \"/tmp/output.log\", 4, 2)\n"
              "create() -> p1\np1.register_callback()\n"
              "2 P.VmpImpl: construct success, vmp id:E\nread MediaplayerProxy\n");
    const auto second = PlayerFixture::create();
    fixture.call(second.get(), "S");
    EXPECT_EQ(fixture.take({"3", "p", "read", "media", "create"}),
              "3 S.VmpImpl: construct Enter\ncreate() -> p2\np2.register_callback()\n"
              "read MediaplayerProxy\n");
  });
}

TEST(FirstPlayer, HandsOnWhatIsConfigured) {
  const struct {
    const char* name;
    std::string debug, proxy;
    sim::TextFault fault;
  } cases[] = {
      {"short", "3,foo:5", "http://proxy:80", sim::TextFault::kProper},
      {"as long as it may be", std::string(128, 'd'), std::string(512, 'p'),
       sim::TextFault::kProper},
      {"longer", std::string(300, 'd'), std::string(900, 'p'), sim::TextFault::kLengthTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    inChild([&c] {
      PlayerFixture fixture;
      sim::setText(Store::kBrowser, "vmp_config_gst_debug_config", c.debug, c.fault);
      sim::setInt(Store::kBrowser, "vmp_config_log_level", 5);
      sim::setText(Store::kBrowser, "MediaplayerProxy", c.proxy, c.fault);
      fixture.player = PlayerFixture::create();
      fixture.call(fixture.player.get(), "P");
      const std::string debug = c.debug.substr(0, 128), proxy = c.proxy.substr(0, 512);
      EXPECT_EQ(fixture.take({"2 P.VmpImpl: gst", "2 P.VmpImpl: log", "2 P.VmpImpl: set", "media",
                              "p1.set"}),
                "2 P.VmpImpl: gst_debug_config:" + debug + "\n2 P.VmpImpl: log_level:5\n" +
                    "media_init(\"" + debug + "\", \"/tmp/output.log\", 4, 5)\n" +
                    "2 P.VmpImpl: set proxy " + proxy + "\np1.set_proxy(\"" + proxy + "\")\n");
    });
  }
}

TEST(FirstPlayer, AFailedSetUpIsNeverRetried) {
  inChild([] {
    PlayerFixture fixture;
    sim::fail("vexa_media_init", 1);
    fixture.player = PlayerFixture::create();
    const auto second = PlayerFixture::create();
    EXPECT_EQ(fixture.take({"media", "create"}),
              "media_init(null, \"/tmp/output.log\", 4, 2) failed\ncreate() -> p1\n"
              "create() -> p2\n");
  });
}

TEST(FirstPlayer, ManyAtOnceSetTheEngineUpOnce) {
  for (int round = 0; round < 20; ++round) {
    inChild([] {
      PlayerFixture fixture;
      std::atomic<int> ready{0};
      std::unique_ptr<IMediaPlayer> players[4];
      std::vector<std::thread> threads;
      for (auto& player : players) {
        threads.emplace_back([&] {
          for (++ready; ready < 4;) {
          }
          player = PlayerFixture::create();
        });
      }
      for (std::thread& thread : threads) {
        thread.join();
      }
      EXPECT_EQ(fixture.take({"media"}), "media_init(null, \"/tmp/output.log\", 4, 2)\n");
      EXPECT_EQ(sim::players().size(), 4U);
    });
  }
}

// --- Threads that cannot be had ---

enum class Supply { kReal, kNone, kPretended };
Supply thread_supply = Supply::kReal;
int threads_asked_for = 0;

TEST(ShortOfThreads, TheModuleLogSaysSoAndMayBeAskedAgain) {
  inChild([] {
    thread_supply = Supply::kNone;
    EXPECT_EQ(vexa_log_initialize(1), -1);
    thread_supply = Supply::kPretended;
    EXPECT_EQ(vexa_log_initialize(1), 0);
    EXPECT_EQ(vexa_log_initialize(1), 0);
    EXPECT_EQ(threads_asked_for, 2) << "one that runs is enough";
  });
}

TEST(ShortOfThreads, AnAgentWithoutItsWorkerCanStillEnd) {
  inChild([] {
    PlayerFixture fixture;
    thread_supply = Supply::kNone;
    vexa::VmpDrmAgent agent;
    EXPECT_EQ(threads_asked_for, 1);
    agent.SendDRMMessage("", "<bad/>", "");
  });
}

// --- System calls, counted from outside ---

class Cost : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer asks the kernel for things of its own";
#endif
  }
};

#ifdef SYS_mmap2
constexpr long kMapCall = SYS_mmap2;  // 32-bit kernels map by pages
#else
constexpr long kMapCall = SYS_mmap;
#endif

// A call that no library makes, to tell the parent where the counting begins and ends.
void mark() { syscall(SYS_getpriority, -81, 0); }

struct Calls {
  bool permitted = false;
  int others = 0;
  int writes = 0;  // to standard error
  int memory = 0;  // more memory for the allocator
};

// Runs `prepare` and then `act` in a traced child and counts what `act` asks of the kernel.
Calls systemCallsOf(const std::function<void()>& prepare, const std::function<void()>& act) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Nothing that it prints reaches the test's own output.
    dup2(open("/dev/null", O_WRONLY), STDERR_FILENO);
    prepare();
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      _exit(3);
    }
    raise(SIGSTOP);
    mark();
    act();
    mark();
    _exit(0);
  }
  Calls calls;
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFSTOPPED(status)) {
    return calls;
  }
  calls.permitted = true;
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  bool counting = false, entering = true;
  while (ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 && waitpid(child, &status, 0) > 0 &&
         WIFSTOPPED(status)) {
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      continue;
    }
    __ptrace_syscall_info info = {};
    ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof(info), &info);
    entering = info.op == PTRACE_SYSCALL_INFO_ENTRY;
    if (!entering) {
      continue;
    }
    const auto number = static_cast<long>(info.entry.nr);
    if (number == SYS_getpriority && static_cast<int>(info.entry.args[0]) == -81) {
      counting = !counting;
    } else if (counting && number == SYS_write && info.entry.args[0] == STDERR_FILENO) {
      ++calls.writes;
    } else if (counting && (number == SYS_brk || number == SYS_munmap || number == SYS_mprotect ||
                            number == SYS_madvise || number == kMapCall)) {
      ++calls.memory;
    } else if (counting) {
      ++calls.others;
    }
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return calls;
}

void wholeLife() {
  IMediaPlayer* player = IMediaPlayer::create(1, vexa::LOAD_TYPE_URL);
  Listener listener;
  player->setPlayerListener(&listener);
  player->setVideoWindow({0, 0, 1280, 720}, false);
  player->load("http://a/b");
  player->stop(false);
  player->destroy(false);
  delete player;
}

TEST_F(Cost, ASilentLifeAsksNothingOfTheKernel) {
  const auto quiet = [] {
    sim::reset();
    sim::setRecording(false);
    sim::setMinLogLevel(1);
    vexa::IVmpDrmAgent::GetInstance();  // has a thread of its own, started once
  };
  const Calls first = systemCallsOf(quiet, &wholeLife);
  if (!first.permitted) {
    GTEST_SKIP() << "ptrace is not permitted here";
  }
  EXPECT_EQ(first.others, 0);
  EXPECT_EQ(first.writes, 0);
  const Calls later = systemCallsOf(
      [quiet] {
        quiet();
        wholeLife();
      },
      &wholeLife);
  EXPECT_EQ(later.others + later.writes + later.memory, 0);
}

TEST_F(Cost, ALineThatIsSuppressedCostsNoCallAndOneThatIsWrittenExactlyOne) {
  for (const int threshold : {0, 1, 2, 3}) {
    SCOPED_TRACE(threshold);
    static IMediaPlayer* player;
    const Calls calls = systemCallsOf(
        [threshold] {
          sim::reset();
          sim::setRecording(false);
          player = IMediaPlayer::create(1, vexa::LOAD_TYPE_URL);
          vexa::media_log_threshold = threshold;
          player->setVolume(5);
        },
        [] {
          for (int i = 0; i < 10; ++i) {
            player->setVolume(i);
          }
        });
    if (!calls.permitted) {
      GTEST_SKIP() << "ptrace is not permitted here";
    }
    EXPECT_EQ(calls.writes, threshold >= 2 ? 10 : 0);
    EXPECT_EQ(calls.others + calls.memory, 0);
  }
}

}  // namespace

extern "C" {
int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                          void* argument) {
  ++threads_asked_for;
  if (thread_supply == Supply::kReal) {
    return __real_pthread_create(thread, attributes, run, argument);
  }
  return thread_supply == Supply::kNone ? EAGAIN : 0;
}
}
