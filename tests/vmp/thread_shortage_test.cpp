// What happens when no thread can be created. The linker's --wrap puts `pthread_create` of this
// file before the system's; each case runs in a child.
#include <pthread.h>

#include <cerrno>

#include "log/module_log.h"
#include "tests/player_fixture.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

namespace {

enum class Supply { kReal, kNone, kPretended };
Supply thread_supply = Supply::kReal;
int threads_requested = 0;

TEST(ThreadShortage, InitializeFailsWithoutAThreadAndSucceedsLater) {
  inChild([] {
    thread_supply = Supply::kNone;
    EXPECT_EQ(vexa_log_initialize(1), -1);
    thread_supply = Supply::kPretended;
    EXPECT_EQ(vexa_log_initialize(1), 0);
    EXPECT_EQ(vexa_log_initialize(1), 0);
    EXPECT_EQ(threads_requested, 2) << "one that runs is enough";
  });
}

TEST(ThreadShortage, AgentWithoutWorkerCanBeDestroyed) {
  inChild([] {
    PlayerFixture fixture;
    thread_supply = Supply::kNone;
    vexa::VmpDrmAgent agent;
    EXPECT_EQ(threads_requested, 1);
    agent.SendDRMMessage("", "<bad/>", "");
  });
}

}  // namespace

extern "C" {
int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*run)(void*),
                          void* argument) {
  ++threads_requested;
  if (thread_supply == Supply::kReal) {
    return __real_pthread_create(thread, attributes, run, argument);
  }
  return thread_supply == Supply::kNone ? EAGAIN : 0;
}
}
