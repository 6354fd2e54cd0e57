// What a player asks of the kernel: system calls of a traced child, counted from outside.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "interface/drm_agent.h"
#include "log/media_log_macros.h"
#include "tests/player_fixture.h"

namespace {

using vexa::IMediaPlayer;

class SystemCalls : public testing::Test {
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

// A call that no library makes: it marks for the parent where the counting begins and ends.
constexpr long kMarkCall = SYS_getpriority;
constexpr int kMarkArgument = -81;

void mark() { syscall(kMarkCall, kMarkArgument, 0); }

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
    if (number == kMarkCall && static_cast<int>(info.entry.args[0]) == kMarkArgument) {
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

TEST_F(SystemCalls, PlayerWithoutLogLinesMakesNoSystemCall) {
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

TEST_F(SystemCalls, SuppressedLineMakesNoSystemCallAndAWrittenOneExactlyOne) {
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
