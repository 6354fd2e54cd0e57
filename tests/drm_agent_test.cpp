// The agent's life, its queue and its results.
#include <thread>
#include <utility>

#include "tests/mse_drm_world.h"

namespace {

using vexa::VmpDrmAgent;

// --- Life ---

TEST(DrmAgent, ConstructionCreationAndEnd) {
  World world;
  auto agent = std::make_unique<VmpDrmAgent>();
  world.call(agent.get(), "A");
  EXPECT_EQ(world.take(), lines("VmpDrmAgent", "#VmpDrmAgent\ndrm init()\n"));
  EXPECT_EQ(agent->GetDrmSystem(), nullptr);
  const std::string create = "create_drm_system(\"com.microsoft.playready\")";
  sim::fail("vexa_drm_create_drm_system", 1);
  world.take();
  agent->Create();
  EXPECT_EQ(world.take(), lines("Create", "#enter.\n#Create\n" + create +
                                              " failed\n#create drm system error\n#exit.\n"));
  EXPECT_EQ(agent->GetDrmSystem(), nullptr) << "what a failed creation wrote is not kept";
  world.take();
  agent->Create();
  world.call(sim::drmSystems().at(0), "D");
  EXPECT_EQ(world.take(), lines("Create", "#enter.\n#Create\n" + create +
                                              " -> d1\n#drm system created: D\n#exit.\n"));
  agent->Create();
  EXPECT_EQ(world.take(),
            lines("Create", "#enter.\n#Create\n#drm system already exist: D\n#exit.\n"));
  EXPECT_EQ(agent->GetDrmSystem(), sim::drmSystems().at(0));
  EXPECT_EQ(agent->IVmpDrmAgent::GetDrmSystem(), sim::drmSystems().at(0)) << "the default body";
  EXPECT_EQ(sim::drmReceiver(sim::drmSystems().at(0)).user_data, agent.get());
  world.take();
  agent.reset();
  EXPECT_EQ(world.take(), lines("~VmpDrmAgent", "#~VmpDrmAgent\nd1.destroy_drm_system()\n"));
}

TEST(DrmAgent, AnEngineThatCannotStartIsLoggedOnly) {
  World world;
  sim::fail("vexa_drm_init");
  VmpDrmAgent agent;
  world.call(&agent, "A");
  EXPECT_EQ(world.take(),
            lines("VmpDrmAgent", "#VmpDrmAgent\ndrm init() failed\n#init vmp drm module error\n"));
}

TEST(DrmAgent, DestroyClosesTheSessionAndForgetsEverything) {
  DrmWorld world;
  sim::setDrmResponse("<CustomData>of the server</CustomData>");
  world.send(initiator("<SetCustomData><CustomData>c</CustomData></SetCustomData>"));
  world.send(kOverride);
  world.settle();
  sim::setDrmSessionTicket(2);
  world.acquire({});
  std::string url, data;
  world.agent->GetDrmInitiator(url, data);
  EXPECT_EQ(url + " " + data, "http://la c");
  void* session = nullptr;
  int size = 0;
  world.agent->GetSessionId(&session, &size);
  EXPECT_EQ(std::string(static_cast<char*>(session), static_cast<std::size_t>(size)), "session-1");
  world.agent->GetSessionId(nullptr, nullptr);
  world.take();

  world.agent->Destroy();
  EXPECT_EQ(world.take(), lines("Destroy",
                                "#enter.\n#Destroy\nd1.close_session(0, session-1)\n"
                                "d1.destroy_drm_system()\n#exit.\n"));
  world.agent->GetDrmInitiator(url, data);
  EXPECT_EQ(url + data, "");
  world.agent->GetSessionId(&session, &size);
  EXPECT_TRUE(session == nullptr && size == 0 && world.agent->GetDrmSystem() == nullptr);
  world.agent->Destroy();  // nothing is left to end
  EXPECT_EQ(world.take({"d1", "stale", "null"}), "");

  world.agent->Create();
  world.agent->SetListener(&world.results);
  EXPECT_EQ(world.send(kQuery), "0") << "ids begin again";
  world.settle();
  EXPECT_EQ(world.take({"result"}), "") << "the licence is forgotten";
  sim::setDrmResponse("<licence/>");
  sim::setDrmSessionTicket(0);
  EXPECT_EQ(world.acquire({"result", "d2.create"}), "d2.create_session(0, null)\n" + ok(0))
      << "so are session and server custom data";
}

TEST(DrmAgent, ASessionOfNoBytesIsNotClosed) {
  DrmWorld world;
  const sim::DrmReceiver to = world.receiver();
  to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, "", 0, true);
  world.take();
  world.agent->Destroy();
  EXPECT_EQ(world.take({"d1"}), "d1.destroy_drm_system()\n");
  EXPECT_EQ(sim::takeViolations().size(), 1U) << "the request for the made-up session";
}

TEST(DrmAgent, TheInstanceIsOneForAllThreads) {
  World world;
  std::vector<vexa::IVmpDrmAgent*> found(4);
  std::vector<std::thread> threads;
  for (auto& agent : found) {
    threads.emplace_back([&agent] { agent = vexa::IVmpDrmAgent::GetInstance(); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  world.call(found[0], "A");
  for (const auto* agent : found) {
    EXPECT_EQ(agent, found[0]);
  }
  world.take();
  vexa::IVmpDrmAgent::GetInstance();
  EXPECT_EQ(world.take(), lines("GetInstance", "#GetInstance ### A\n"));
}

// --- Queue and results ---

TEST(DrmAgent, ResultsComeInTheOrderOfTheMessagesWithNewIds) {
  DrmWorld world;
  bool first = true;
  world.results.hook = [&] {
    if (std::exchange(first, false)) {  // all of them are waiting when the first result returns
      EXPECT_EQ(world.send(initiator("<SetCustomData><CustomData>1</CustomData></SetCustomData>")),
                "0");
      EXPECT_EQ(world.send("<bad/>"), "0");
      EXPECT_EQ(world.send(kOverride), "0");
    }
  };
  EXPECT_EQ(world.sent(kOverride, {"result", "log {HandleDrmError}", "log {HandleSet"}),
            lines("HandleSetLaUrl", "#HandleSetLaUrl\n") + ok(0) +
                lines("HandleSetCustomData", "#HandleSetCustomData\n") + ok(1) +
                lines("HandleDrmError",
                      "#HandleDrmError msg_id:0, error_code:2\n"
                      "#invaliad ticket, should be:2\n") +
                lines("HandleSetLaUrl", "#HandleSetLaUrl\n") + ok(2));
  EXPECT_EQ(world.send(kOverride), "3");
}

TEST(DrmAgent, DestroyFromInsideAResultDropsWhatWaits) {
  DrmWorld world;
  world.sendAndAwait("<bad/>", [&] {
    world.send(kOverride);
    world.send("<bad/>");
    world.agent->Destroy();
  });
  EXPECT_EQ(world.take({"result", "d1", "log {HandleSet"}),
            failed(0) + "d1.destroy_drm_system()\n");
  EXPECT_EQ(world.send(kOverride), "1") << "the result that was under way advances the id after it";
  world.settle();
  EXPECT_EQ(world.take({"result"}), "") << "no listener";
}

TEST(DrmAgent, DestroyFromInsideASuccessKeepsItsLicenceAndAdvancesTheId) {
  DrmWorld world;
  world.results.hook = [&] { world.agent->Destroy(); };
  EXPECT_EQ(world.acquire({"result"}), ok(0));
  world.results.hook = nullptr;
  world.agent->SetListener(&world.results);
  EXPECT_EQ(world.send(kQuery), "1");
  world.settle();
  EXPECT_EQ(world.take({"result(1, 0"}).empty(), false) << "the query is answered";
}

TEST(DrmAgent, WithoutAListenerTextsAreKeptAndNothingAdvances) {
  DrmWorld world;
  world.agent->SetListener(nullptr);
  EXPECT_EQ(world.sent(kOverride, {"result", "log {HandleSet"}),
            lines("HandleSetLaUrl", "#HandleSetLaUrl\n"));
  EXPECT_EQ(world.send("<bad/>"), "0");
  world.send(initiator("<SetCustomData><CustomData>c</CustomData></SetCustomData>"));
  EXPECT_EQ(world.acquire({"d1.update", "log {HandleServerResponse}"}),
            lines("HandleServerResponse", "#HandleServerResponse ticket:0, response size:10\n"))
      << "the flow stops there";
  world.agent->SetListener(&world.results);
  EXPECT_EQ(world.send("<bad/>"), "0");
  std::string url, data;
  world.agent->GetDrmInitiator(url, data);
  EXPECT_EQ(url + data, "http://lac");
}

TEST(DrmAgent, OddActionsHurtNobody) {
  DrmWorld world;
  world.agent->QueueAction(nullptr);
  auto action = std::make_unique<vexa::DrmAgentAction>();
  action->type = 7;
  world.agent->QueueAction(std::move(action));
  world.sendAndAwait(kOverride, [] {});
  EXPECT_EQ(world.take({"log {ProcessAction}", "result"}),
            lines("ProcessAction", "#Unknown action type\n") + ok(0));
}

}  // namespace
