// The DRM agent: the browser's thread, the agent's worker, and the engine's thread that answers by
// itself.
#include <algorithm>
#include <cstring>
#include <random>
#include <utility>

#include "platform/sim/sim.h"
#include "platform/sim/sim_drm.h"
#include "tests/explore/browser.h"
#include "tests/explore/programs.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

namespace explore {
namespace {

constexpr char kType[] = "application/vnd.ms-playready.initiator+xml";
constexpr char kSystem[] = "urn:dvb:casystemid:19219";
constexpr char kOverride[] =
    "<PlayReadyInitiator><LicenseServerUriOverride><LA_URL>http://la</LA_URL>"
    "</LicenseServerUriOverride></PlayReadyInitiator>";
constexpr char kCustom[] =
    "<PlayReadyInitiator><SetCustomData><CustomData>own</CustomData></SetCustomData>"
    "</PlayReadyInitiator>";
constexpr char kAcquisition[] =
    "<PlayReadyInitiator><LicenseAcquisition><Header><WRMHEADER><DATA>x</DATA></WRMHEADER></Header>"
    "</LicenseAcquisition></PlayReadyInitiator>";
constexpr char kQuery[] =
    "<PlayReadyInitiator><LicenseQuery><Header><WRMHEADER><DATA>x</DATA></WRMHEADER></Header>"
    "</LicenseQuery></PlayReadyInitiator>";

// What a page receives.
class Results : public vexa::IVmpDrmAgentListener {
 public:
  void OnDrmMessageResult(const std::string& id, const std::string&, int code) override {
    Scheduler::instance().trace("result " + id + " code " + std::to_string(code));
    demand(!over, "result after the end", "id " + id);
    ids += " " + id;
    demand(std::stoi(id) <= delivered, "message id",
           "id " + id + " after " + std::to_string(delivered) + " results");
    ++(code == 0 ? successes : failures);
    last_id = id;
    ++running;
    if (hook) {
      hook();
    }
    --running;
    ++delivered;
  }

  std::function<void()> hook;  // inside a result
  bool over = false;           // no result may come any more
  int running = 0;             // results that have not returned
  int delivered = 0;           // results that have
  std::string last_id;
  std::string ids;  // in the order of their results
  int successes = 0;
  int failures = 0;
};

struct DrmWorld {
  static constexpr bool kLinearisable = true;
  static constexpr char kOtherThread[] = "loader";
  static void prepare() {}

  DrmWorld() {
    sim::setBehaviour(sim::Behaviour::kAutomatic);
    agent = std::make_unique<vexa::VmpDrmAgent>();
    agent->Create();
    agent->SetListener(&results);
  }

  std::string send(const char* message) {
    ++sent;
    return agent->SendDRMMessage(kType, message, kSystem);
  }
  std::string observe();
  void demandAnswers();
  void demandForgotten();
  std::string left();

  Process process;
  Results results;
  std::unique_ptr<vexa::VmpDrmAgent> agent;
  int sent = 0;  // messages
  // Of the messages since the last Destroy.
  int overrides = 0;     // each is answered with success
  int errors = 0;        // each is answered with failure, unless another result was first
  int acquisitions = 0;  // likewise
  bool counts = true;    // nothing took the listener away or destroyed
  bool destroyed = false;
};

// Each message is answered as often as the rules say, and the id counts the results.
void DrmWorld::demandAnswers() {
  const std::string sum = text(
      "%d successes and %d failures for %d overrides, %d acquisitions, "
      "%d errors",
      results.successes, results.failures, overrides, acquisitions, errors);
  demand(results.successes >= overrides, "answers", sum);
  demand(results.successes + results.failures <= overrides + acquisitions + errors, "answers", sum);
  if (overrides == 0 && acquisitions + errors == 1) {
    demand(results.successes + results.failures == 1, "answers", sum);
  }
  const int delivered = results.delivered;
  demand(send(kOverride) == std::to_string(delivered), "message id",
         "it is not the number of results, " + std::to_string(delivered));
  Scheduler::instance().settle();
  demand(results.delivered == delivered + 1, "answers", "the agent does not serve its queue");
}

void DrmWorld::demandForgotten() {
  void* session = this;
  int size = 1;
  std::string url;
  std::string data;
  agent->GetSessionId(&session, &size);
  agent->GetDrmInitiator(url, data);
  demand(agent->GetDrmSystem() == nullptr && session == nullptr && size == 0 && url.empty() &&
             data.empty() && sim::drmSystems().empty(),
         "destroy", "it has left something");
  demand(send("<bad/>") == "0", "destroy", "message ids do not begin again");
}

// What is left to see of the agent. Two results that are delivered at one moment may carry one id:
// ids and the licence count where there was one message only.
std::string DrmWorld::left() {
  std::string state = text("%d successes, %d failures", results.successes, results.failures);
  if (sent <= 1) {
    state += " as" + results.ids;
  }
  void* session = nullptr;
  int size = 0;
  std::string url;
  std::string data;
  agent->GetSessionId(&session, &size);
  agent->GetDrmInitiator(url, data);
  return state + text("; %s, %d bytes of session, url '%s', data '%s'\n",
                      agent->GetDrmSystem() != nullptr ? "a system" : "no system", size,
                      url.c_str(), data.c_str());
}

std::string DrmWorld::observe() {
  if (agent == nullptr) {
    return "";
  }
  std::string state = left();
  const bool is_single = sent <= 1;
  if (destroyed) {
    demandForgotten();
  } else {
    void* session = nullptr;
    int size = 0;
    agent->GetSessionId(&session, &size);
    demand(session == nullptr
               ? size == 0
               : std::string(static_cast<char*>(session)).size() == static_cast<std::size_t>(size),
           "session", "id and size do not belong together");
    if (counts) {
      demandAnswers();
    }
  }
  results.hook = nullptr;
  if (is_single) {  // a query is answered only when there is a licence
    const int successes = results.successes;
    send(kQuery);
    Scheduler::instance().settle();
    state += results.successes > successes ? "a licence\n" : "no licence to see\n";
  }
  agent.reset();
  return state;
}

using DrmStep = Step<DrmWorld>;

DrmStep message(const std::string& name, const char* content, int DrmWorld::*count) {
  return {name, [=](DrmWorld& world) {
            if (world.agent == nullptr) {
              return std::string();
            }
            if (count != nullptr) {
              ++(world.*count);
            }
            world.destroyed = false;
            world.counts = world.counts && count != nullptr;
            world.send(content);
            return std::string();
          }};
}

DrmStep act(const std::string& name, const std::function<void(DrmWorld&)>& run) {
  return {name, [run](DrmWorld& world) {
            if (world.agent != nullptr) {
              run(world);
            }
            return std::string();
          }};
}

DrmStep overrideServer() { return message("override", kOverride, &DrmWorld::overrides); }
DrmStep acquire() { return message("acquire", kAcquisition, &DrmWorld::acquisitions); }

DrmStep destroyIt() {
  return act("Destroy", [](DrmWorld& world) {
    world.counts = false;
    world.agent->Destroy();
    demand(world.results.running == 0, "result after the end", "one is in progress");
    world.results.over = true;
    world.destroyed = true;
  });
}

DrmStep begin() {
  return act("Create", [](DrmWorld& world) {
    world.destroyed = false;
    world.agent->Create();
    world.results.over = false;
    world.counts = false;
    world.agent->SetListener(&world.results);
  });
}

DrmStep deleteIt() {
  return act("delete", [](DrmWorld& world) {
    delete world.agent.get();  // from inside results it can be called until it has ended
    static_cast<void>(world.agent.release());
    world.results.over = true;
  });
}

DrmStep listenToNobody() {
  return act("SetListener(null)", [](DrmWorld& world) {
    world.counts = false;
    world.agent->SetListener(nullptr);
  });
}

std::vector<DrmStep> messages() {
  return {acquire(), overrideServer(), message("custom", kCustom, &DrmWorld::overrides),
          message("query", kQuery, nullptr), message("bad", "<bad/>", &DrmWorld::errors)};
}

std::vector<DrmStep> operations() {
  std::vector<DrmStep> all = messages();
  const std::vector<DrmStep> rest = {
      act("unknown type",
          [](DrmWorld& world) {
            ++world.sent;
            ++world.errors;
            world.destroyed = false;
            world.agent->SendDRMMessage("text/plain", kOverride, kSystem);
          }),
      listenToNobody(),
      destroyIt(),
      begin(),
      deleteIt(),
      act("GetDrmSystem", [](DrmWorld& world) { world.agent->GetDrmSystem(); })};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// What another thread asks: a player that loads.
DrmStep readAll() {
  return act("load reads", [](DrmWorld& world) {
    void* session = nullptr;
    int size = 0;
    std::string url;
    std::string data;
    world.agent->GetDrmSystem();
    world.agent->GetSessionId(&session, &size);
    demand((session != nullptr) == (size > 0), "session", "id and size do not belong together");
    world.agent->GetDrmInitiator(url, data);
    demand(url.empty() || url == "http://la", "text", url);
    demand(data.empty() || data == "own", "text", data);
  });
}

// How the engine answers: the steps of the licence flow, one of which goes wrong.
struct Answers {
  std::string name;
  std::function<void()> set;
};

std::vector<Answers> answers() {
  using sim::DrmAnswer;
  using sim::DrmStep;
  return {
      {"", nullptr},
      {"no session", [] { sim::fail("vexa_drm_create_session", 1); }},
      {"session fails", [] { sim::setDrmAnswer(DrmStep::kCreateSession, DrmAnswer::kFailure); }},
      {"request fails", [] { sim::setDrmAnswer(DrmStep::kGenerateRequest, DrmAnswer::kFailure); }},
      {"server fails", [] { sim::setDrmAnswer(DrmStep::kRequestKey, DrmAnswer::kFailure); }},
      {"server refuses", [] { sim::setDrmResponse("<soap:Fault/>"); }},
      {"update fails", [] { sim::setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kFailure); }},
      {"update twice", [] { sim::setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kTwice); }},
      {"wrong ticket",
       [] { sim::setDrmAnswer(DrmStep::kUpdateSession, DrmAnswer::kWrongTicket); }}};
}

bool named(const std::vector<DrmStep>& steps, const std::string& name) {
  return std::any_of(steps.begin(), steps.end(),
                     [&](const DrmStep& step) { return step.name == name; });
}

// A second answer, or one with another ticket, is counted by nobody. An acquisition is many calls
// of the engine, and `Destroy` in their middle is no serial order's.
Program drmProgram(const Script<DrmWorld>& script, const Answers& how) {
  Script<DrmWorld> whole = script;
  const bool odd = how.name == "update twice" || how.name == "wrong ticket";
  whole.staged = script.staged + (script.staged.empty() || how.name.empty() ? "" : ", ") + how.name;
  whole.stage = [script, how, odd](DrmWorld& world) {
    if (how.set) {
      how.set();
    }
    world.counts = !odd;
    if (script.stage) {
      script.stage(world);
    }
  };
  Program program = programOf<DrmWorld>("drm", whole);
  const bool acquires = named(script.browser, "acquire");
  program.linearisable = !(acquires && named(script.browser, "Destroy"));
  return program;
}

Group pairs() {
  Group group = {"drm: operations x answers", {}};
  for (const Answers& how : answers()) {
    for (const DrmStep& second : operations()) {
      group.programs.push_back(drmProgram({{acquire(), second}, {}, nullptr, ""}, how));
    }
  }
  for (const DrmStep& first : operations()) {
    if (first.name != "delete") {
      group.programs.push_back(drmProgram({{first}, {readAll()}, nullptr, ""}, answers()[0]));
    }
    group.programs.push_back(
        drmProgram({{overrideServer(), first}, {}, nullptr, ""}, answers()[0]));
  }
  group.programs.push_back(
      drmProgram({{acquire(), destroyIt(), begin(), acquire()}, {}, nullptr, ""}, answers()[0]));
  return group;
}

// The agent ends, or begins again, after each two messages and before each operation.
Group ends() {
  Group group = {"drm: Destroy and delete", {}};
  for (const DrmStep& first : messages()) {
    for (const DrmStep& second : {acquire(), overrideServer()}) {
      group.programs.push_back(
          drmProgram({{first, second, deleteIt()}, {}, nullptr, ""}, answers()[0]));
      group.programs.push_back(
          drmProgram({{first, second, destroyIt()}, {}, nullptr, ""}, answers()[0]));
    }
  }
  for (const DrmStep& second : operations()) {
    group.programs.push_back(drmProgram({{destroyIt(), second}, {}, nullptr, ""}, answers()[0]));
  }
  return group;
}

// A report that no answer of the automatic engine is, on another of its threads.
DrmStep report(const std::string& name,
               const std::function<void(const VexaDrmCallbacks&, void* agent)>& deliver) {
  return act(name, [deliver](DrmWorld&) {
    const sim::DrmReceiver receiver = sim::drmReceiver(sim::drmSystems().at(0));
    deliver(receiver.callbacks, receiver.user_data);
  });
}

// `ticket` is that of the next message.
std::vector<DrmStep> reports(int ticket) {
  constexpr VexaDrmStatus_e kStatus = VEXA_DRM_STATUS_OK;
  const auto serve = [=](const char* response) {
    return [=](const VexaDrmCallbacks& to, void* agent) {
      to.server_response(agent, ticket, kStatus, response,
                         response != nullptr ? static_cast<int>(strlen(response)) : 0,
                         response != nullptr);
    };
  };
  return {report("session_update",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_update(agent, ticket, kStatus, nullptr, 0, true);
                 }),
          report("session_update(old ticket)",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_update(agent, ticket - 1, kStatus, nullptr, 0, true);
                 }),
          report("session_update(failed)",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_update(agent, ticket, kStatus, nullptr, 0, false);
                 }),
          report("session_created(failed)",
                 [=](const VexaDrmCallbacks& to, void* agent) {
                   to.session_created(agent, ticket, kStatus, nullptr, 0, false);
                 }),
          report("server_response", serve("<CustomData>theirs</CustomData>")),
          report("server_response(failed)", serve(nullptr)),
          report("session_close", [=](const VexaDrmCallbacks& to, void* agent) {
            to.session_close(agent, ticket, kStatus, nullptr, 0, true);
            to.key_status_changed(agent, nullptr, 0, 0, nullptr, nullptr);
          })};
}

// A licence is there, the page goes on, and the engine reports on two of its threads.
Group reported() {
  Group group = {"drm: operations x reports", {}};
  const auto licensed = [](DrmWorld& world) {
    world.counts = false;
    world.send(kAcquisition);
    Scheduler::instance().settle();
  };
  for (const DrmStep& first : operations()) {
    if (first.name == "Destroy" || first.name == "delete" || first.name == "Create") {
      continue;  // the engine's own end of its reports is not in these
    }
    for (const DrmStep& told : reports(1)) {
      group.programs.push_back(drmProgram({{first}, {told}, licensed, "licensed"}, answers()[0]));
    }
  }
  return group;
}

// The page sends or ends from inside a result, which may come on the worker or on the engine's
// thread. What the other thread delivers at the same moment is then no serial order's.
Group callsBack() {
  Group group = {"drm: calls from inside results", {}};
  const std::vector<DrmStep> insides = {overrideServer(),
                                        act("Destroy",
                                            [](DrmWorld& world) {
                                              world.counts = false;
                                              world.agent->Destroy();
                                            }),
                                        listenToNobody(),
                                        message("bad", "<bad/>", &DrmWorld::errors)};
  for (const DrmStep& inside : insides) {
    for (const std::vector<DrmStep>& browser : {std::vector<DrmStep>{acquire()},
                                                {overrideServer()},
                                                {acquire(), overrideServer()},
                                                {acquire(), deleteIt()},
                                                {overrideServer(), deleteIt()}}) {
      // Who has ended the engine's system from inside its report is waited for by nobody.
      if (inside.name == "Destroy" && named(browser, "acquire") && named(browser, "delete")) {
        continue;
      }
      Program program =
          drmProgram({browser,
                      {},
                      [inside](DrmWorld& world) {
                        world.results.hook = [&world, inside, done = false]() mutable {
                          if (!std::exchange(done, true)) {
                            Scheduler::instance().trace("inside the result: " + inside.name);
                            inside.run(world);
                          }
                        };
                      },
                      inside.name + " in a result"},
                     answers()[0]);
      program.linearisable = browser.size() == 1 && inside.name != "bad";
      group.programs.push_back(program);
    }
  }
  return group;
}

// The page sends from inside a result on the engine's thread and waits there until the worker has
// delivered the result of what it has sent, under the id that it was given.
Group awaitsInside() {
  Group group = {"drm: results inside results", {}};
  for (const char* kind : {"bad", "custom"}) {
    const bool bad = kind == std::string("bad");
    group.programs.push_back(
        drmProgram({{acquire()},
                    {},
                    [bad](DrmWorld& world) {
                      world.counts = false;
                      world.results.hook = [&world, bad, done = false]() mutable {
                        if (std::exchange(done, true)) {
                          return;
                        }
                        const int results = world.results.successes + world.results.failures;
                        const std::string id = world.send(bad ? "<bad/>" : kCustom);
                        Scheduler::instance().waitUntil([&] {
                          return world.results.successes + world.results.failures > results;
                        });
                        demand(world.results.last_id == id, "message id",
                               "sent as " + id + ", answered as " + world.results.last_id);
                      };
                    },
                    std::string(kind) + ", awaited, in a result"},
                   answers()[0]));
  }
  return group;
}

// The worker ends the engine's system from inside a result, which waits for the engine's callback;
// that one, in a result too, sends a message, which waits for the queue.
Group endsAndSendsInside() {
  Group group = {"drm: Destroy in one result, a message in another", {}};
  for (const std::vector<DrmStep>& browser :
       {std::vector<DrmStep>{acquire(), overrideServer()}, {overrideServer(), acquire()}}) {
    Program program = drmProgram({browser,
                                  {},
                                  [](DrmWorld& world) {
                                    world.counts = false;
                                    world.results.hook = [&world] {
                                      const Scheduler& scheduler = Scheduler::instance();
                                      if (scheduler.nameOf(scheduler.current()) == "worker") {
                                        world.agent->Destroy();
                                      } else {
                                        world.send(kOverride);
                                      }
                                    };
                                  },
                                  "Destroy in the worker's result, override in the engine's"},
                                 answers()[0]);
    program.linearisable = false;
    group.programs.push_back(program);
  }
  return group;
}

// The listener sends from inside a result on the engine's thread while the browser ends the agent:
// what it has sent ends with the agent.
Group sendsInsideMeanwhile() {
  Group group = {"drm: Destroy while a result sends", {}};
  for (const DrmStep& inside :
       {overrideServer(), message("custom", kCustom, &DrmWorld::overrides)}) {
    const auto stage = [inside](DrmWorld& world) {
      world.results.hook = [&world, inside, done = false]() mutable {
        if (!std::exchange(done, true)) {
          inside.run(world);
        }
      };
    };
    group.programs.push_back(drmProgram(
        {{acquire(), destroyIt()}, {}, stage, inside.name + " in a result"}, answers()[0]));
  }
  return group;
}

}  // namespace

std::vector<Group> drmGroups() {
  return {pairs(),
          reported(),
          ends(),
          callsBack(),
          awaitsInside(),
          endsAndSendsInside(),
          sendsInsideMeanwhile()};
}

Group randomDrmGroup(uint64_t seed, int count) {
  Group group = {"drm: at random", {}};
  const std::vector<DrmStep> acts = operations();
  const std::vector<Answers> how = answers();
  for (int i = 0; i < count; ++i) {
    std::mt19937_64 random(seed + static_cast<uint64_t>(i));
    Script<DrmWorld> script;
    for (int steps = 0; steps < 3; ++steps) {
      script.browser.push_back(acts[random() % acts.size()]);
    }
    const Answers& answer = how[random() % how.size()];
    Program program = drmProgram(script, answer);
    // A failed acquisition and another failure, at one moment, answer one id.
    const bool fails = named(script.browser, "bad") || named(script.browser, "unknown type");
    program.linearisable = program.linearisable && (answer.name.empty() || !fails);
    program.name +=
        text(" #%llu", static_cast<unsigned long long>(seed) + static_cast<unsigned>(i));
    group.programs.push_back(program);
  }
  return group;
}

}  // namespace explore
