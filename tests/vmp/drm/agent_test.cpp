// The agent's life, its queue and its results.
#include <thread>
#include <utility>

#include "tests/vmp/browser_log_fixture.h"

namespace {

using vexa::VmpDrmAgent;

// --- Life ---

TEST(DrmAgent, CreateMakesOneDrmSystemAndTheDestructorEndsIt) {
  PlayerFixture fixture;
  auto agent = std::make_unique<VmpDrmAgent>();
  fixture.call(agent.get(), "A");
  EXPECT_EQ(fixture.take(), lines("VmpDrmAgent", "#VmpDrmAgent\ndrm init()\n"));
  EXPECT_EQ(agent->GetDrmSystem(), nullptr);
  const std::string create = "create_drm_system(\"com.microsoft.playready\")";
  sim::fail("vexa_drm_create_drm_system", 1);
  fixture.take();
  agent->Create();
  EXPECT_EQ(fixture.take(), lines("Create", "#enter.\n#Create\n" + create +
                                                " failed\n#create drm system error\n#exit.\n"));
  EXPECT_EQ(agent->GetDrmSystem(), nullptr) << "what a failed creation wrote is not kept";
  fixture.take();
  agent->Create();
  fixture.call(sim::drmSystems().at(0), "D");
  EXPECT_EQ(fixture.take(), lines("Create", "#enter.\n#Create\n" + create +
                                                " -> d1\n#drm system created: D\n#exit.\n"));
  agent->Create();
  EXPECT_EQ(fixture.take(),
            lines("Create", "#enter.\n#Create\n#drm system already exist: D\n#exit.\n"));
  EXPECT_EQ(agent->GetDrmSystem(), sim::drmSystems().at(0));
  EXPECT_EQ(agent->IVmpDrmAgent::GetDrmSystem(), sim::drmSystems().at(0)) << "the default body";
  EXPECT_EQ(sim::drmReceiver(sim::drmSystems().at(0)).user_data, agent.get());
  fixture.take();
  agent.reset();
  EXPECT_EQ(fixture.take(), lines("~VmpDrmAgent", "#~VmpDrmAgent\nd1.destroy_drm_system()\n"));
}

TEST(DrmAgent, FailedEngineStartIsLoggedOnly) {
  PlayerFixture fixture;
  sim::fail("vexa_drm_init");
  VmpDrmAgent agent;
  fixture.call(&agent, "A");
  EXPECT_EQ(fixture.take(),
            lines("VmpDrmAgent", "#VmpDrmAgent\ndrm init() failed\n#init vmp drm module error\n"));
}

TEST(DrmAgent, DestroyClosesTheSessionAndForgetsEverything) {
  DrmFixture fixture;
  sim::setDrmResponse("<CustomData>of the server</CustomData>");
  fixture.send(initiator("<SetCustomData><CustomData>c</CustomData></SetCustomData>"));
  fixture.send(kOverride);
  fixture.settle();
  sim::setDrmSessionTicket(2);
  fixture.acquire({});
  std::string url, data;
  fixture.agent->GetDrmInitiator(url, data);
  EXPECT_EQ(url + " " + data, "http://la c");
  void* session = nullptr;
  int size = 0;
  fixture.agent->GetSessionId(&session, &size);
  EXPECT_EQ(std::string(static_cast<char*>(session), static_cast<std::size_t>(size)), "session-1");
  fixture.agent->GetSessionId(nullptr, nullptr);
  fixture.take();

  fixture.agent->Destroy();
  EXPECT_EQ(fixture.take(), lines("Destroy",
                                  "#enter.\n#Destroy\nd1.close_session(0, session-1)\n"
                                  "d1.destroy_drm_system()\n#exit.\n"));
  fixture.agent->GetDrmInitiator(url, data);
  EXPECT_EQ(url + data, "");
  fixture.agent->GetSessionId(&session, &size);
  EXPECT_TRUE(session == nullptr && size == 0 && fixture.agent->GetDrmSystem() == nullptr);
  fixture.agent->Destroy();  // nothing is left to end
  EXPECT_EQ(fixture.take({"d1", "stale", "null"}), "");

  fixture.agent->Create();
  fixture.agent->SetListener(&fixture.results);
  EXPECT_EQ(fixture.send(kQuery), "0") << "ids begin again";
  fixture.settle();
  EXPECT_EQ(fixture.take({"result"}), "") << "the licence is forgotten";
  sim::setDrmResponse("<licence/>");
  sim::setDrmSessionTicket(0);
  EXPECT_EQ(fixture.acquire({"result", "d2.create"}), "d2.create_session(0, null)\n" + ok(0))
      << "so are session and server custom data";
}

TEST(DrmAgent, DestroyDoesNotCloseASessionWithoutBytes) {
  DrmFixture fixture;
  const sim::DrmReceiver to = fixture.receiver();
  to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, "", 0, true);
  fixture.take();
  fixture.agent->Destroy();
  EXPECT_EQ(fixture.take({"d1"}), "d1.destroy_drm_system()\n");
  EXPECT_EQ(sim::takeViolations().size(), 1U) << "the request for the made-up session";
}

TEST(DrmAgent, DestroyForgetsInitDataAndSessionsThatCannotBeClosed) {
  DrmFixture fixture;
  fixture.acquire({});
  fixture.agent->Destroy();
  fixture.agent->Create();
  const auto report_session = [&](int size) {
    const sim::DrmReceiver to = sim::drmReceiver(sim::drmSystems().at(0));
    to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, "s", size, true);
  };
  fixture.take();
  report_session(1);
  const std::string request = fixture.take({"d2.generate"});
  EXPECT_NE(request.find("\"video/mp4\", 2, null, 0, 0)"), std::string::npos) << request;
  report_session(0);
  fixture.agent->Destroy();
  void* session = nullptr;
  int size = 7;
  fixture.agent->GetSessionId(nullptr, &size);
  EXPECT_EQ(size, 0);
  fixture.agent->GetSessionId(&session, nullptr);
  EXPECT_EQ(session, nullptr);
  sim::takeViolations();  // the engine knows no such session
}

TEST(DrmAgent, DestroyWithoutADrmSystemDropsQueuedMessages) {
  DrmFixture fixture;
  fixture.agent->Destroy();
  fixture.agent->SetListener(&fixture.results);
  fixture.sendAndAwait("<bad/>", [&] {
    fixture.send(kOverride);
    fixture.agent->Destroy();
    fixture.agent->SetListener(&fixture.results);
  });
  EXPECT_EQ(fixture.take({"result"}), failed(0));
}

TEST(DrmAgent, GetInstanceReturnsOneAgentToAllThreads) {
  PlayerFixture fixture;
  std::vector<vexa::IVmpDrmAgent*> found(4);
  std::vector<std::thread> threads;
  for (auto& agent : found) {
    threads.emplace_back([&agent] { agent = vexa::IVmpDrmAgent::GetInstance(); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  fixture.call(found[0], "A");
  for (const auto* agent : found) {
    EXPECT_EQ(agent, found[0]);
  }
  fixture.take();
  vexa::IVmpDrmAgent::GetInstance();
  EXPECT_EQ(fixture.take(), lines("GetInstance", "#GetInstance ### A\n"));
}

// --- Queue and results ---

TEST(DrmAgent, ResultsComeInTheOrderOfTheMessagesWithNewIds) {
  DrmFixture fixture;
  bool first = true;
  fixture.results.hook = [&] {
    if (std::exchange(first, false)) {  // all of them are waiting when the first result returns
      EXPECT_EQ(
          fixture.send(initiator("<SetCustomData><CustomData>1</CustomData></SetCustomData>")),
          "0");
      EXPECT_EQ(fixture.send("<bad/>"), "0");
      EXPECT_EQ(fixture.send(kOverride), "0");
    }
  };
  EXPECT_EQ(fixture.sent(kOverride, {"result", "log {HandleDrmError}", "log {HandleSet"}),
            lines("HandleSetLaUrl", "#HandleSetLaUrl\n") + ok(0) +
                lines("HandleSetCustomData", "#HandleSetCustomData\n") + ok(1) +
                lines("HandleDrmError",
                      "#HandleDrmError msg_id:0, error_code:2\n"
                      "#invaliad ticket, should be:2\n") +
                lines("HandleSetLaUrl", "#HandleSetLaUrl\n") + ok(2));
  EXPECT_EQ(fixture.send(kOverride), "3");
}

TEST(DrmAgent, DestroyFromAResultDropsQueuedMessages) {
  DrmFixture fixture;
  fixture.sendAndAwait("<bad/>", [&] {
    fixture.send(kOverride);
    fixture.send("<bad/>");
    fixture.agent->Destroy();
  });
  EXPECT_EQ(fixture.take({"result", "d1", "log {HandleSet"}),
            failed(0) + "d1.destroy_drm_system()\n");
  EXPECT_EQ(fixture.send(kOverride), "1")
      << "the result that was under way advances the id after it";
  fixture.settle();
  EXPECT_EQ(fixture.take({"result"}), "") << "no listener";
}

TEST(DrmAgent, DestroyFromASuccessKeepsItsLicenceAndAdvancesTheId) {
  DrmFixture fixture;
  fixture.results.hook = [&] { fixture.agent->Destroy(); };
  EXPECT_EQ(fixture.acquire({"result"}), ok(0));
  fixture.results.hook = nullptr;
  fixture.agent->SetListener(&fixture.results);
  EXPECT_EQ(fixture.send(kQuery), "1");
  fixture.settle();
  EXPECT_EQ(fixture.take({"result(1, 0"}).empty(), false) << "the query is answered";
}

TEST(DrmAgent, MessagesWithoutAListenerKeepTheirTextsAndAdvanceNothing) {
  DrmFixture fixture;
  fixture.agent->SetListener(nullptr);
  EXPECT_EQ(fixture.sent(kOverride, {"result", "log {HandleSet"}),
            lines("HandleSetLaUrl", "#HandleSetLaUrl\n"));
  EXPECT_EQ(fixture.send("<bad/>"), "0");
  fixture.send(initiator("<SetCustomData><CustomData>c</CustomData></SetCustomData>"));
  EXPECT_EQ(fixture.acquire({"d1.update", "log {HandleServerResponse}"}),
            lines("HandleServerResponse", "#HandleServerResponse ticket:0, response size:10\n"))
      << "the flow stops there";
  fixture.agent->SetListener(&fixture.results);
  EXPECT_EQ(fixture.send("<bad/>"), "0");
  std::string url, data;
  fixture.agent->GetDrmInitiator(url, data);
  EXPECT_EQ(url + data, "http://lac");
}

TEST(DrmAgent, EnginesReportsWithoutAListener) {
  DrmFixture fixture;
  const sim::DrmReceiver to = fixture.receiver();
  fixture.agent->SetListener(nullptr);
  const std::string response = "<CustomData>dropped</CustomData>";
  to.callbacks.server_response(to.user_data, 0, VEXA_DRM_STATUS_OK, response.data(),
                               static_cast<int>(response.size()), true);
  fixture.agent->SetListener(&fixture.results);
  EXPECT_EQ(fixture.acquire({"result"}), ok(0)) << "the response was not read";
  fixture.agent->SetListener(nullptr);
  to.callbacks.session_update(to.user_data, 1, VEXA_DRM_STATUS_FAILED, nullptr, 0, false);
  fixture.agent->SetListener(&fixture.results);
  EXPECT_EQ(fixture.sent(kQuery, {"result"}), "") << "the failure took the licence away";
}

TEST(DrmAgent, NullAndUnknownActionsAreSkipped) {
  DrmFixture fixture;
  fixture.agent->QueueAction(nullptr);
  auto action = std::make_unique<vexa::DrmAgentAction>();
  action->type = 7;
  fixture.agent->QueueAction(std::move(action));
  fixture.sendAndAwait(kOverride, [] {});
  EXPECT_EQ(fixture.take({"log {ProcessAction}", "result"}),
            lines("ProcessAction", "#Unknown action type\n") + ok(0));
}

}  // namespace
