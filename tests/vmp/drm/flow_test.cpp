// The way to a licence, each step delivered when the test says so, and what a URL player takes from
// the agent.
#include <functional>

#include "tests/vmp/browser_log_fixture.h"

namespace {

using sim::DrmAnswer;
using sim::DrmStep;

TEST(DrmFlow, AcquisitionTraceAndReuseOfTheSession) {
  DrmFixture fixture;
  sim::setDrmUrl("http://la/");
  const auto flow = [](const std::string& id) {
    return "d1.generate_request(" + id + ", session-1, \"video/mp4\", 2, " +
           summed(sim::drmInitData()) + ", 0)\nd1 <- session_update_request(" + id +
           ", session-1, 1)\n" + lines("OnSessionUpdateRequest", "#OnSessionUpdateRequest\n") +
           "d1.request_key_from_server(" + id + ", \"http://la/\", " + summed("<request/>") +
           ")\nd1 <- server_response(" + id + ", 10 bytes, 1)\n" +
           lines("OnServerResponse", "#OnServerResponse\n") +
           lines("HandleServerResponse",
                 "#HandleServerResponse ticket:" + id + ", response size:10\n") +
           "d1.update_session(" + id + ", " + summed("<licence/>") + ", session-1)\nd1 <- " +
           "session_update(" + id + ", session-1, 1)\n" +
           lines("OnSessionUpdated", "#OnSessionUpdated\n") +
           lines("HandleSessionUpdateSuccess", "#HandleSessionUpdateSuccess ticket:" + id + "\n");
  };
  const std::vector<std::string> steps = {"d1", "log {On", "log {Handle", "result"};
  std::string trace = fixture.acquire(steps);  // before `flow` asks what was sent
  EXPECT_EQ(trace, "d1.create_session(0, null)\nd1 <- session_created(0, -, 1)\n" +
                       lines("OnSessionCreated",
                             "#OnSessionCreated session id size:9, session id:session-1\n") +
                       flow("0") + ok(0));
  trace = fixture.acquire(steps);
  EXPECT_EQ(trace, flow("1") + ok(1));
}

// What the engine does in one acquisition.
using Script = std::function<void()>;

Script answer(DrmStep step, DrmAnswer how) {
  return [=] { sim::setDrmAnswer(step, how, 1); };
}
Script refuse(const char* function) {
  return [=] { sim::fail(std::string("vexa_drm_") + function, 1); };
}
Script respond(const char* response) {
  return [=] { sim::setDrmResponse(response); };
}

TEST(DrmFlow, FailureOfEachStepEndsTheMessageOnce) {
  const struct {
    const char* name;
    Script script;
    std::string results;
  } cases[] = {
      {"session refused", refuse("create_session"), failed(0)},
      {"session failed", answer(DrmStep::kCreateSession, DrmAnswer::kFailure), failed(0)},
      {"session never created", answer(DrmStep::kCreateSession, DrmAnswer::kNever), ""},
      {"session, other ticket", answer(DrmStep::kCreateSession, DrmAnswer::kWrongTicket), ok(0)},
      {"session created twice", answer(DrmStep::kCreateSession, DrmAnswer::kTwice), ok(0)},
      {"request refused", refuse("generate_request"), failed(0)},
      {"request, other ticket", answer(DrmStep::kGenerateRequest, DrmAnswer::kWrongTicket), ok(0)},
      {"request twice", answer(DrmStep::kGenerateRequest, DrmAnswer::kTwice), ok(0)},
      {"key refused", refuse("request_key_from_server"), failed(0)},
      {"key failed", answer(DrmStep::kRequestKey, DrmAnswer::kFailure), failed(0)},
      {"key, other ticket", answer(DrmStep::kRequestKey, DrmAnswer::kWrongTicket), ok(0)},
      {"key twice", answer(DrmStep::kRequestKey, DrmAnswer::kTwice), ok(0)},
      {"empty response", respond(""), failed(0)},
      {"fault", respond("<soap:Fault/>"), failed(0)},
      {"fault in custom data", respond("<CustomData>soap:Fault</CustomData>"), failed(0)},
      {"other case", respond("<soap:fault/>"), ok(0)},
      {"update refused", refuse("update_session"), failed(0)},
      {"update, other ticket", answer(DrmStep::kUpdateSession, DrmAnswer::kWrongTicket), ""},
      {"updated twice", answer(DrmStep::kUpdateSession, DrmAnswer::kTwice), ok(0)},
  };
  for (const auto& c : cases) {
    DrmFixture fixture;
    c.script();
    EXPECT_EQ(fixture.acquire({"result"}), c.results) << c.name;
  }
}

TEST(DrmFlow, KeyRequestCarriesTheTicketAndUpdateTheCurrentId) {
  DrmFixture fixture;
  sim::setDrmAnswer(DrmStep::kGenerateRequest, DrmAnswer::kWrongTicket, 1);
  EXPECT_EQ(fixture.acquire({"d1.request_key", "d1.update"}),
            "d1.request_key_from_server(1, \"http://licence.example/rights\", " +
                summed("<request/>") + ")\nd1.update_session(0, " + summed("<licence/>") +
                ", session-1)\n");
}

TEST(DrmFlow, FailureOfEachStepIsLoggedInItsOperation) {
  const struct {
    Script script;
    const char *operation, *text;
  } cases[] = {
      {refuse("create_session"), "SendDRMMessage", "create session error"},
      {answer(DrmStep::kCreateSession, DrmAnswer::kFailure), "OnSessionCreated",
       "OnSessionCreated failed"},
      {refuse("generate_request"), "OnSessionUpdateRequest", "OnSessionUpdateRequest failed"},
      {refuse("request_key_from_server"), "OnSessionUpdateRequest",
       "vexa_drm_request_key_from_server error"},
      {respond(""), "OnServerResponse", "requset key from server failed"},
      {respond("soap:Fault"), "HandleServerResponse", "get key failed, server response fault"},
      {refuse("update_session"), "OnSessionUpdated", "session update failed"},
      {answer(DrmStep::kUpdateSession, DrmAnswer::kWrongTicket), "HandleSessionUpdateSuccess",
       "invaliad ticket, should be:0"},
      {answer(DrmStep::kUpdateSession, DrmAnswer::kTwice), "HandleSessionUpdateSuccess",
       "invaliad ticket, should be:1"},
      {[] {
         sim::setDrmAnswer(DrmStep::kRequestKey, DrmAnswer::kWrongTicket, 1);
         sim::setDrmResponse("soap:Fault");
       },
       "HandleDrmError", "invaliad ticket, should be:0"},
  };
  for (const auto& c : cases) {
    DrmFixture fixture;
    c.script();
    const std::string line = lines(c.operation, std::string("#") + c.text + "\n");
    EXPECT_EQ(fixture.acquire({line.substr(0, line.size() - 1)}), line);
  }
}

TEST(DrmFlow, CallbacksAfterDestroyHaveNoEffect) {
  for (const DrmStep step : {DrmStep::kCreateSession, DrmStep::kGenerateRequest,
                             DrmStep::kRequestKey, DrmStep::kUpdateSession}) {
    DrmFixture fixture;
    sim::setDrmAnswer(step, DrmAnswer::kLate, 1);
    fixture.send(kAcquisition);
    for (int i = 0; i < static_cast<int>(step); ++i) {
      sim::deliverDrm();
    }
    fixture.agent->Destroy();
    fixture.take();
    EXPECT_TRUE(sim::deliverDrm());
    fixture.settle();
    EXPECT_EQ(fixture.take({"result", "d1.", "stale"}), "") << static_cast<int>(step);
  }
}

TEST(DrmFlow, LicenceQueryHasAResultOnlyWhileALicenceIsHeld) {
  DrmFixture fixture;
  const auto query = [&] { return fixture.sent(kQuery, {"result", "log {HandleLicenseQuery}"}); };
  const auto held = [](int id) {
    return lines("HandleLicenseQuery", "#HandleLicenseQuery\n") +
           result(id, 0,
                  "0<DRM_LICENSE_STATE>FROM<DATETIME>2012-01-01T08:00:00</DATETIME>"
                  "</DRM_LICENSE_STATE>");
  };
  EXPECT_EQ(query(), "");
  EXPECT_EQ(fixture.acquire({"result"}), ok(0));
  EXPECT_EQ(query(), held(1));
  EXPECT_EQ(query(), held(2));
  const sim::DrmReceiver to = fixture.receiver();
  to.callbacks.session_update(to.user_data, 2, VEXA_DRM_STATUS_FAILED, nullptr, 0, false);
  EXPECT_EQ(query(), held(3)) << "a failure of another message takes no licence away";
  sim::setDrmResponse("soap:Fault");
  EXPECT_EQ(fixture.acquire({"result"}), failed(4));
  EXPECT_EQ(query(), "");
}

TEST(DrmFlow, ServerCustomDataIsReplacedButNeverCleared) {
  DrmFixture fixture;
  struct Case {
    const char *response, *inside;
  };
  const Case cases[] = {
      {"<licence/>", "0"},
      {"</CustomData><CustomData>", "0"},
      {"<s><CustomData>a<b></CustomData></CustomData>", "0x00000000<CustomData>a<b></CustomData>"},
      {"<licence/>", "0x00000000<CustomData>a<b></CustomData>"},
      {"soap:Fault<CustomData>of a fault</CustomData>", nullptr},
      {"<licence/>", "0x00000000<CustomData>of a fault</CustomData>"},
      {"</CustomData><CustomData>2</CustomData>", "0x00000000<CustomData>2</CustomData>"},
      {"<CustomData></CustomData>", "0"},
  };
  int id = 0;
  for (const Case& c : cases) {
    sim::setDrmResponse(c.response);
    const std::string expected = c.inside != nullptr ? result(id, 0, c.inside) : failed(id);
    EXPECT_EQ(fixture.acquire({"result"}), expected) << c.response;
    ++id;
  }
  std::string url, data;
  fixture.agent->GetDrmInitiator(url, data);
  EXPECT_EQ(data, "") << "the page's own is another";
}

TEST(DrmFlow, CallbacksWithoutUserDataAreLoggedAndIgnored) {
  DrmFixture fixture;
  const VexaDrmCallbacks to = fixture.receiver().callbacks;
  const auto call = [&](void* agent) {
    fixture.take();
    to.session_created(agent, 0, VEXA_DRM_STATUS_OK, "s", 1, false);
    to.session_update_request(agent, 0, VEXA_DRM_STATUS_OK, VEXA_DRM_SESSION_REQUEST_RENEWAL, "s",
                              1, "r", 1, "u", false);
    to.session_update(agent, 0, VEXA_DRM_STATUS_OK, "s", 1, false);
    to.session_close(agent, 0, VEXA_DRM_STATUS_OK, "s", 1, true);
    to.server_response(agent, 0, VEXA_DRM_STATUS_OK, "r", 1, false);
  };
  call(nullptr);
  std::string expected;
  for (const char* name : {"session_created", "session_update_request", "session_update",
                           "session_close", "server_response"}) {
    expected += std::string("log {vmp_drm_") + name + "_cb} (0) NULL pointer\n";
  }
  EXPECT_EQ(fixture.take(), expected);
  const sim::DrmReceiver receiver = fixture.receiver();
  receiver.callbacks.session_close(receiver.user_data, 0, VEXA_DRM_STATUS_OK, "s", 1, false);
  EXPECT_EQ(fixture.take(), lines("OnSessionClose", "#OnSessionClose\n"));
  for (void* const agent : {receiver.user_data, static_cast<void*>(nullptr)}) {
    to.key_status_changed(agent, "s", 1, 1, nullptr, nullptr);
  }
  EXPECT_EQ(fixture.take(), "");
  receiver.callbacks.server_response(receiver.user_data, 0, VEXA_DRM_STATUS_OK, nullptr, -5, true);
  EXPECT_EQ(fixture.take({"result"}), failed(0)) << "bytes that are none";
}

TEST(DrmFlow, SessionWithoutBytesIsNotReused) {
  const struct {
    const void* id;
    int size;
    const char* passed;
  } cases[] = {{nullptr, 5, "null"}, {"s", 0, "ended session"}, {"s", -1, "ended session"}};
  for (const auto& c : cases) {
    DrmFixture fixture;
    const sim::DrmReceiver to = fixture.receiver();
    to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, c.id, c.size, true);
    fixture.take();
    fixture.send(kAcquisition);
    EXPECT_EQ(fixture.take({"d1.create"}), std::string("d1.create_session(0, ") + c.passed + ")\n");
    sim::takeViolations();  // the engine knows no such session
    to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, c.id, c.size, true);
    fixture.agent->Destroy();
    EXPECT_EQ(fixture.take({"d1.close"}), "") << c.size;
    sim::takeViolations();
  }
}

// The id advances after the delivery, and nothing but the comparison with it guards a message: what
// the page sends from inside a result is answered under the id that it was given.
TEST(DrmFlow, MessageFromAnEnginesResultGetsTheIdThatSendReturned) {
  const struct {
    std::string message, answer;
  } cases[] = {{"<bad/>", failed(0)}, {kOverride, ok(0)}};
  for (const auto& c : cases) {
    DrmFixture fixture;
    fixture.results.hook = [&] {
      fixture.results.hook = nullptr;
      EXPECT_EQ(fixture.send(c.message), "0");
      fixture.settle();  // the worker comes first
    };
    EXPECT_EQ(fixture.acquire({"result"}), ok(0) + c.answer);
    EXPECT_EQ(fixture.send(kQuery), "2") << "both results have advanced the id";
    fixture.settle();
    EXPECT_EQ(fixture.take({"result(2, 0"}).empty(), false) << "the licence was recorded";
  }
}

TEST(DrmFlow, EnginesSuccessDuringAResultOfTheWorkerIsDeliveredAndRecorded) {
  DrmFixture fixture;
  const sim::DrmReceiver to = fixture.receiver();
  fixture.sendAndAwait(kOverride, [&] {
    fixture.results.hook = nullptr;
    to.callbacks.session_update(to.user_data, 0, VEXA_DRM_STATUS_OK, nullptr, 0, true);
  });
  EXPECT_EQ(fixture.take({"result"}), ok(0) + ok(0));
  EXPECT_EQ(fixture.send(kQuery), "2");
  fixture.settle();
  EXPECT_EQ(fixture.take({"result(2, 0"}).empty(), false);
}

TEST(DrmFlow, ErrorCarriesTheIdThatIsCurrentWhenItIsQueued) {
  DrmFixture fixture;
  sim::onCall("vexa_drm_create_session", [&] {  // meanwhile another result lands
    fixture.send(kOverride);
    fixture.settle();
  });
  sim::fail("vexa_drm_create_session", 1);
  EXPECT_EQ(fixture.acquire({"result"}), ok(0) + failed(1));
}

TEST(DrmFlow, AcquisitionFailsWithoutADrmSystem) {
  DrmFixture fixture;
  fixture.agent->Destroy();
  fixture.agent->SetListener(&fixture.results);
  EXPECT_EQ(fixture.acquire({"result", "null"}),
            "null.create_session(0, null) failed\n" + failed(0));
}

// --- A URL player's load ---

TEST(DrmBinding, LoadPassesSystemSessionAndInitiator) {
  struct Case {
    const char* name;
    bool system;
    int session;  // its size; -1 without one
    const char *url, *data;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing", false, -1, "", "", ""},
      {"texts without a system", false, -1, "u", "d", ""},
      {"a system alone", true, -1, "", "", ""},
      {"a session", true, 9, "", "", "SESSION"},
      {"a session without bytes", true, 0, "", "", ""},
      {"a URL alone", true, -1, "u", "", "p1.set_external_drm_initiator(\"u\", \"\")\n"},
      {"data alone", true, -1, "", "d", "p1.set_external_drm_initiator(\"\", \"d\")\n"},
      {"everything", true, 9, "u", "d", "SESSIONp1.set_external_drm_initiator(\"u\", \"d\")\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture fixture;
    auto* const agent = vexa::IVmpDrmAgent::GetInstance();
    agent->Destroy();
    if (c.system) {
      agent->Create();
    }
    if (c.session > 0) {
      agent->SendDRMMessage(kInitiatorType, kAcquisition, kPlayReady);
      sim::deliverDrm();
    } else if (c.session == 0) {
      const sim::DrmReceiver to = sim::drmReceiver(sim::drmSystems().at(0));
      to.callbacks.session_created(to.user_data, 0, VEXA_DRM_STATUS_OK, "s", 0, true);
      sim::takeViolations();  // the engine knows no such session
    }
    const auto send = [&](const std::string& kind) {
      agent->SendDRMMessage(kInitiatorType, initiator(kind), kPlayReady);
    };
    send("<LicenseServerUriOverride><LA_URL>" + std::string(c.url) +
         "</LA_URL></LicenseServerUriOverride>");
    send("<SetCustomData><CustomData>" + std::string(c.data) + "</CustomData></SetCustomData>");
    settleAgent(*static_cast<vexa::VmpDrmAgent*>(agent));
    fixture.withPlayer();
    sim::setText(sim::Store::kReceiver, "PrefAudLang", "deu");
    EXPECT_EQ(fixture.player->load("http://x/a.mp4"), 0);
    std::string expected = c.expected;
    if (c.session > 0) {
      const auto handle = reinterpret_cast<uintptr_t>(agent->GetDrmSystem());
      expected.replace(0, 7,
                       "p1.set_drm_system(" + std::to_string(handle) + ", \"session-1\", 9)\n");
    }
    const std::string calls = fixture.take({"p1."});
    EXPECT_EQ(calls.substr(0, calls.find("p1.set_device_config")), expected);
    EXPECT_NE(calls.find("p1.load("), std::string::npos);
    agent->Destroy();
  }
}

}  // namespace
