// A page with the DRM agent on the simulated engine, what the page does with it, and what the
// engine answers and reports.
#ifndef TESTS_EXPLORE_DRM_WORLD_H_
#define TESTS_EXPLORE_DRM_WORLD_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/explore/browser.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

namespace explore::drm {

// Messages of a page.
extern const char kOverride[];
extern const char kCustom[];
extern const char kAcquisition[];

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

  DrmWorld();

  std::string send(const char* message);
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

using DrmStep = Step<DrmWorld>;

// --- The page's operations ---

// Does `run` unless the agent is gone.
DrmStep act(const std::string& name, const std::function<void(DrmWorld&)>& run);

DrmStep overrideServer();
DrmStep custom();
DrmStep acquire();
DrmStep bad();
DrmStep destroyIt();
DrmStep begin();
DrmStep deleteIt();
DrmStep listenToNobody();

// Each kind of message, and all operations.
std::vector<DrmStep> messages();
std::vector<DrmStep> operations();

// What another thread asks: a player that loads.
DrmStep readAll();

// --- The engine ---

// How the engine answers: the steps of the licence flow, one of which goes wrong.
struct Answers {
  std::string name;
  std::function<void()> set;
};

// The first of them is an engine with which nothing goes wrong.
std::vector<Answers> answers();

// Reports that no answer of the automatic engine is. `ticket` is that of the next message.
std::vector<DrmStep> reports(int ticket);

}  // namespace explore::drm

#endif  // TESTS_EXPLORE_DRM_WORLD_H_
