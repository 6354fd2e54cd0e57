// The fixture of tests/player_fixture.h with the browser's log in the transcript, for the MSE
// player and the DRM agent.
//
// A line of the browser's log reads "log {seek} (P) exit."; one with a wrong severity, place or
// beginning says so.
#ifndef TESTS_VMP_BROWSER_LOG_FIXTURE_H_
#define TESTS_VMP_BROWSER_LOG_FIXTURE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/drm_agent.h"
#include "interface/mse_data_sink.h"
#include "platform/sim/sim_drm.h"
#include "platform/sim/sim_mse.h"
#include "tests/player_fixture.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

// The transcript of one traced operation of the player: its entry line with `values` after
// "enter.", `body` with "#" at the beginning of a line for "log {operation} (P) ", its exit line.
std::string traced(const std::string& operation, const std::string& values,
                   const std::string& body = "");

// Bytes as the engines show them: "2 bytes 4d2505ca".
std::string summed(const std::string& bytes);

// An MSE player that its listener knows.
class MseFixture : public PlayerFixture {
 public:
  MseFixture();
  ~MseFixture();

  VexaMsePlayerHandle engine() const { return sim::msePlayers().at(0); }

  vexa::IMseDataSink* sink = nullptr;
};

constexpr char kInitiatorType[] = "application/vnd.ms-playready.initiator+xml";
constexpr char kPlayReady[] = "urn:dvb:casystemid:19219";

// A message of the page around the element that names its kind.
std::string initiator(const std::string& kind);

extern const char kOverride[];     // sets the licence server "http://la"
extern const char kAcquisition[];  // its header is kHeader
extern const char kHeader[];
extern const char kQuery[];

// Lines of the agent in one operation: `body` with "#" at the beginning of a line for "log
// {operation} (A) ".
std::string lines(const std::string& operation, const std::string& body);

// A result as the listener notes it; `inside` is the content of the document's root.
std::string result(int id, int code, const std::string& inside);
std::string ok(int id);
std::string failed(int id);

// Notes results, as "result(0, 0, DECLARATION<DRM_RESULT>0</DRM_RESULT>)" of id, code and document,
// the XML declaration spelt DECLARATION when it is exact.
class DrmListener : public vexa::IVmpDrmAgentListener {
 public:
  void OnDrmMessageResult(const std::string& id, const std::string& document, int code) override;

  std::function<void()> hook;  // runs inside the result, after it was noted
};

// Returns when the agent's worker has served everything that was queued before.
void settleAgent(vexa::VmpDrmAgent& agent);

// An agent with a DRM system and a listener.
class DrmFixture : public PlayerFixture {
 public:
  DrmFixture();
  ~DrmFixture();

  std::string send(const std::string& message) {
    return agent->SendDRMMessage(kInitiatorType, message, kPlayReady);
  }

  void settle() { settleAgent(*agent); }

  // Sends and returns when a result has been delivered and `inside` has run in it.
  void sendAndAwait(const std::string& message, const std::function<void()>& inside);

  // Sends, settles, and returns the transcript of the lines that begin with one of `beginnings`.
  std::string sent(const std::string& message, const std::vector<std::string>& beginnings);

  // Acquires a licence with whatever answers are set, delivers all of them, and returns as `sent`.
  std::string acquire(const std::vector<std::string>& beginnings);

  sim::DrmReceiver receiver() const { return sim::drmReceiver(sim::drmSystems().at(0)); }

  DrmListener results;
  std::unique_ptr<vexa::VmpDrmAgent> agent;
};

#endif  // TESTS_VMP_BROWSER_LOG_FIXTURE_H_
