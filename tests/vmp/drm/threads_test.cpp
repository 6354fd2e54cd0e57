// The agent with the page, the engine and its listener on threads of their own.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "tests/vmp/browser_log_fixture.h"

namespace {

using std::chrono::microseconds;

// Counts the results of each id; what the transcript would cost is saved.
class Counter : public vexa::IVmpDrmAgentListener {
 public:
  void OnDrmMessageResult(const std::string& id, const std::string&, int code) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++answers_[std::stoi(id)];
      ++codes_[code];
    }
    if (hook) {
      hook();
    }
  }
  std::function<void()> hook;

  std::map<int, int> answers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }
  int withCode(int code) {
    std::lock_guard<std::mutex> lock(mutex_);
    return codes_[code];
  }

 private:
  std::mutex mutex_;
  std::map<int, int> answers_;
  std::map<int, int> codes_;
};

std::string acquisitionOf(std::size_t size) {
  return "<PlayReadyInitiator><LicenseAcquisition><Header><WRMHEADER><DATA>" +
         std::string(size, 'x') + "</DATA></WRMHEADER></Header></LicenseAcquisition>" +
         "</PlayReadyInitiator>";
}

class DrmThreads : public testing::Test {
 protected:
  DrmThreads() {
    sim::setBehaviour(sim::Behaviour::kAutomatic);
    sim::setRecording(false);
    sim::setMinLogLevel(1);
    fixture_.agent->SetListener(&counter_);
  }
  // The listener is gone before the agent, and no callback is on its way out of it.
  ~DrmThreads() override {
    fixture_.agent->Destroy();
    EXPECT_TRUE(sim::drainDrm());
  }

  void expectNoneTwice() {
    for (const auto& [id, times] : counter_.answers()) {
      EXPECT_EQ(times, 1) << "id " << id;
    }
  }

  Counter counter_;
  DrmFixture fixture_;
};

TEST_F(DrmThreads, BytesStayValidDuringEngineCalls) {
  fixture_.send(kAcquisition);
  EXPECT_TRUE(sim::drainDrm());  // a session is open: each message is a request at once
  for (const char* function : {"generate_request", "request_key_from_server", "update_session"}) {
    sim::delay(std::string("vexa_drm_") + function, microseconds(300));
  }
  for (std::size_t i = 0; i < 200; ++i) {
    sim::setDrmResponse(std::string(1 + i % 7 * 1000, 'r'));
    fixture_.send(acquisitionOf(1 + i % 5 * 5000));
  }
  EXPECT_TRUE(sim::drainDrm());
  EXPECT_GT(counter_.withCode(0), 1);
  expectNoneTwice();
}

TEST_F(DrmThreads, DestroyRunsConcurrentlyWithTheFlow) {
  sim::delay("vexa_drm_update_session", microseconds(50));
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      void* session = nullptr;
      int size = 0;
      std::string url, data;
      fixture_.agent->GetSessionId(&session, &size);
      fixture_.agent->GetDrmInitiator(url, data);
      fixture_.agent->GetDrmSystem();
      fixture_.send(kOverride);
      fixture_.send(kQuery);
    }
  });
  for (int i = 0; i < 200; ++i) {
    fixture_.send(acquisitionOf(static_cast<std::size_t>(i) * 10 + 1));
    std::this_thread::sleep_for(microseconds(i % 10 * 20));
    fixture_.agent->Destroy();
    fixture_.agent->Create();
    fixture_.agent->SetListener(&counter_);
  }
  done = true;
  reader.join();
  fixture_.settle();
  EXPECT_TRUE(sim::drainDrm());
  fixture_.agent->Destroy();
  fixture_.agent->Create();
  fixture_.agent->SetListener(&counter_);
  const int before = counter_.withCode(0);
  fixture_.send(kAcquisition);
  EXPECT_TRUE(sim::drainDrm());
  EXPECT_EQ(counter_.withCode(0), before + 1) << "the agent still works";
}

TEST_F(DrmThreads, DestroyFromAnEnginesResult) {
  for (int i = 0; i < 50; ++i) {
    std::atomic<bool> ended{false};
    counter_.hook = [&] {
      fixture_.agent->Destroy();
      ended = true;
    };
    fixture_.send(kAcquisition);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    ASSERT_TRUE(ended);
    EXPECT_TRUE(sim::drainDrm());  // the result has returned, too, and has advanced the id
    EXPECT_EQ(fixture_.agent->GetDrmSystem(), nullptr);
    fixture_.agent->Create();
    fixture_.agent->SetListener(&counter_);
  }
  EXPECT_EQ(counter_.answers(), (std::map<int, int>{{0, 1}, {1, 49}})) << "ids begin again at 0";
}

// The worker, inside a result, ends the engine's system, which waits for the engine's thread; that
// one, inside a result too, sends a message, which waits for the queue.
TEST_F(DrmThreads, DestroyFromAWorkersResultLetsAnEnginesResultSend) {
  std::atomic<int> entered{0};
  std::atomic<int> left{0};
  const auto await = [](const std::atomic<int>& count, int value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count < value) {
      if (std::chrono::steady_clock::now() > deadline) {
        fprintf(stderr, "a result never came back\n");
        abort();  // two threads hold each other: no way to clean up
      }
      std::this_thread::yield();
    }
  };
  counter_.hook = [&] {
    if (entered.fetch_add(1) == 0) {
      await(entered, 2);
      fixture_.send(kOverride);
    } else {
      fixture_.agent->Destroy();
    }
    ++left;
  };
  fixture_.send(kAcquisition);
  await(entered, 1);
  fixture_.send(kOverride);
  await(left, 2);
  EXPECT_EQ(fixture_.agent->GetDrmSystem(), nullptr);
}

// Worker and engine may deliver under one id at the same moment; each result advances it once.
TEST_F(DrmThreads, EveryResultOfTwoSendersAdvancesTheIdOnce) {
  constexpr int kEach = 500;
  std::atomic<int> inside{0};
  counter_.hook = [&] {
    if (inside < 100) {  // the page answers results with messages, on whatever thread
      ++inside;
      fixture_.send(kOverride);
    }
  };
  const auto page = [&](int kind) {
    for (int i = 0; i < kEach; ++i) {
      const int which = (i + kind) % 5;
      fixture_.send(which == 0   ? kAcquisition
                    : which == 1 ? kQuery
                    : which == 2 ? "<bad/>"
                                 : kOverride);
    }
  };
  std::thread other([&] { page(1); });
  page(0);
  other.join();
  fixture_.settle();
  EXPECT_TRUE(sim::drainDrm());
  fixture_.settle();
  int results = 0;
  for (const auto& [id, times] : counter_.answers()) {
    results += times;
  }
  EXPECT_GE(counter_.withCode(0), 2 * kEach * 2 / 5 + 100) << "every override is answered";
  EXPECT_EQ(fixture_.send("<bad/>"), std::to_string(results));
  fixture_.settle();  // the hook must not run after its variables
}

// A message that a result sends while the agent ends its system gets to the worker, whose result is
// over when `Destroy` returns: the listener may end then.
TEST(DrmLife, DestroyWaitsForAResultThatBeganInside) {
  DrmFixture fixture;
  std::promise<void> entered;
  std::atomic<bool> inside{false};
  std::atomic<bool> destroyed{false};
  fixture.results.hook = [&] {
    inside = true;
    entered.set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (!destroyed && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    inside = false;
  };
  sim::onCall("vexa_drm_destroy_drm_system", [&] {
    fixture.send(kOverride);
    EXPECT_EQ(entered.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  });
  fixture.agent->Destroy();
  EXPECT_FALSE(inside);
  destroyed = true;
  EXPECT_EQ(fixture.send(kQuery), "0");
  fixture.settle();
}

TEST(DrmLife, AgentsCanBeCreatedAndDestroyedRepeatedly) {
  PlayerFixture fixture;
  sim::setBehaviour(sim::Behaviour::kAutomatic);
  sim::setRecording(false);
  sim::setMinLogLevel(1);
  Counter counter;
  for (int i = 0; i < 300; ++i) {
    vexa::VmpDrmAgent agent;
    if (i % 3 != 0) {
      agent.Create();
      agent.SetListener(&counter);
    }
    for (int j = 0; j < i % 4; ++j) {  // the worker may not come to them
      agent.SendDRMMessage(kInitiatorType, j % 2 ? kAcquisition : kOverride, kPlayReady);
    }
    if (i % 5 == 0) {
      agent.Destroy();
    }
  }
  EXPECT_TRUE(sim::drmSystems().empty());
  sim::resetDrm();
}

}  // namespace
