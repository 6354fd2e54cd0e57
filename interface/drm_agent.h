// The browser's OIPF DRM agent for Microsoft PlayReady.
//
// The page's messages go in through `SendDRMMessage`; every result comes back to the listener as a
// small XML document.
#ifndef INTERFACE_DRM_AGENT_H_
#define INTERFACE_DRM_AGENT_H_

#include <cstdint>
#include <string>

namespace vexa {

// The message type and the DRM system id that the agent accepts: those of the OIPF/HbbTV DRM agent
// for PlayReady.
constexpr char kPlayReadyMessageType[] = "application/vnd.ms-playready.initiator+xml";
constexpr char kPlayReadyDrmSystemId[] = "urn:dvb:casystemid:19219";

// Result codes of the OIPF application/oipfDrmAgent object, as far as the agent sends them.
enum VexaDrmResultCode : int32_t {
  DRM_RESULT_SUCCESS = 0,
  DRM_RESULT_CANNOT_PROCESS = 2,
  DRM_RESULT_UNKNOWN_MESSAGE_TYPE = 3,
  DRM_RESULT_UNKNOWN_DRM_SYSTEM = 5,
};

// The receiver of results, implemented by the browser.
//
// Thread: the agent's worker or the DRM engine's. From inside a result `SendDRMMessage` and
// `Destroy` may be called. Must not wait for the browser's media thread: that thread may be waiting
// for the agent's queue, which is held while the worker delivers. Owned by the browser; the
// listener must live until `Destroy`, called from outside a result, has returned: setting another
// one does not end a result in progress. The trailing number is the slot in the virtual table; the
// order is fixed.
class __attribute__((visibility("default"))) IVmpDrmAgentListener {
 public:
  // `msgId` is the decimal text that `SendDRMMessage` returned, `resultMsg` an XML document with
  // the root DRM_RESULT, `resultCode` a VexaDrmResultCode.
  virtual void OnDrmMessageResult(const std::string& msgId, const std::string& resultMsg,
                                  int resultCode) = 0;  // 0

 protected:
  ~IVmpDrmAgentListener() = default;
};

// The one agent of the process.
//
// Thread: the browser's media thread, and any thread from inside a result, unless an operation says
// otherwise. Failures reach the page as result documents, never as return values.
// The trailing number is the slot in the virtual table; the order is fixed; append only.
class __attribute__((visibility("default"))) IVmpDrmAgent {
 public:
  // Returns the process-wide agent, created on first use and never destroyed.
  // Thread: any.
  static IVmpDrmAgent* GetInstance();

  virtual ~IVmpDrmAgent() = default;  // 0, 1

  // Creates the engine's DRM system, if there is none yet. `GetDrmSystem` shows the outcome.
  virtual void Create() = 0;  // 2

  // Back to the state before `Create`: pending results are dropped, the session is closed, the
  // listener, the texts and the licence state are forgotten and message ids start at 0 again.
  // Waits for results in progress on other threads. From inside a result, what follows that one
  // still happens: the next id is 1, and a success leaves its licence.
  virtual void Destroy() = 0;  // 3

  // Names the receiver of results; null for none. Results without a receiver are dropped and use up
  // no id. Does not wait for a result in progress.
  virtual void SetListener(IVmpDrmAgentListener* listener) = 0;  // 4

  // Takes one message of the page and returns the id, as decimal text, under which its result will
  // come. Messages that are sent before a result has come share an id: successes then take the ids
  // in the order of their results, an error has no result when another result has used its id. A
  // licence query without a licence has none either.
  virtual std::string SendDRMMessage(const std::string& msgType, const std::string& msg,
                                     const std::string& drmSystemId) = 0;  // 5

  // The engine's DRM system; null when there is none. Thread: any.
  virtual void* GetDrmSystem();  // 6

  // The engine's current session: the id's bytes, borrowed from the engine and valid until the
  // session is closed, and their number. Null and 0 when there is none. Thread: any.
  virtual void GetSessionId(void** sessionId, int* sessionIdSize) = 0;  // 7

  // Licence server URL and custom data that the page has set; empty when it has not. Thread: any.
  virtual void GetDrmInitiator(std::string& laUrl, std::string& customData) = 0;  // 8

 private:
  static IVmpDrmAgent* instance_;
};

}  // namespace vexa

#endif  // INTERFACE_DRM_AGENT_H_
