#include "tests/vmp/browser_log_fixture.h"

#include <chrono>
#include <future>

#include "base/logging.h"
#include "platform/sim/sim_objects.h"

namespace {

constexpr char kBeginning[] = "[VMP_LOG] ";
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// `body` with each "#" that begins a line replaced.
std::string marked(const std::string& body, const std::string& beginning) {
  std::string text;
  for (const char c : body) {
    const bool at_begin = text.empty() || text.back() == '\n';
    if (at_begin && c == '#') {
      text += beginning;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

// Stands before the platform's own logger, as the browser's would.
namespace logging {

LogMessage::LogMessage(const char* file, int line, int severity)
    : file_(file), line_(line), severity_(severity) {}

LogMessage::~LogMessage() {
  const std::string line = stream_.str();
  const std::string file = file_;
  const bool honest =
      severity_ == 0 && line_ > 0 && file.rfind("vmp/", 0) == 0 && line.rfind(kBeginning, 0) == 0;
  sim::note(honest ? "log " + line.substr(sizeof(kBeginning) - 1) : "WRONG LINE " + line);
}

std::ostream& LogMessage::stream() { return stream_; }

}  // namespace logging

std::string summed(const std::string& bytes) {
  char text[32];
  snprintf(text, sizeof(text), "%zu bytes %08x", bytes.size(),
           sim::checksum(bytes.data(), bytes.size()));
  return text;
}

std::string traced(const std::string& operation, const std::string& values,
                   const std::string& body) {
  const std::string begin = "log {" + operation + "} (P) ";
  return begin + "enter." + values + "\n" + marked(body, begin) + begin + "exit.\n";
}

MseFixture::MseFixture() {
  player.reset(vexa::IMediaPlayer::create(7, vexa::LOAD_TYPE_MSE));
  listener.expected_id = player->getPlayerId();
  call(player.get(), "P");
  if (!sim::msePlayers().empty()) {
    call(engine(), "E");
  }
  sink = player->attachMSEDataSink();
  player->setPlayerListener(&listener);
  take();
}

MseFixture::~MseFixture() {
  player.reset();
  EXPECT_TRUE(sim::msePlayers().empty()) << "a player was not given back";
  sim::resetMse();
}

std::string initiator(const std::string& kind) {
  return std::string(kDeclaration) +
         "<PlayReadyInitiator xmlns=\"http://schemas.microsoft.com/DRM/" + "2007/03/protocols/\">" +
         kind + "</PlayReadyInitiator>";
}

const char kOverride[] =
    "<PlayReadyInitiator><LicenseServerUriOverride><LA_URL>http://la</LA_URL>"
    "</LicenseServerUriOverride></PlayReadyInitiator>";
const char kHeader[] = "<WRMHEADER><DATA>x</DATA></WRMHEADER>";
const char kAcquisition[] =
    "<PlayReadyInitiator><LicenseAcquisition><Header><WRMHEADER><DATA>x</DATA></WRMHEADER></Header>"
    "</LicenseAcquisition></PlayReadyInitiator>";
const char kQuery[] =
    "<PlayReadyInitiator><LicenseQuery><Header><WRMHEADER><DATA>x</DATA></WRMHEADER></Header>"
    "</LicenseQuery></PlayReadyInitiator>";

std::string lines(const std::string& operation, const std::string& body) {
  return marked(body, "log {" + operation + "} (A) ");
}

std::string result(int id, int code, const std::string& inside) {
  return "result(" + std::to_string(id) + ", " + std::to_string(code) +
         ", DECLARATION<DRM_RESULT>" + inside + "</DRM_RESULT>)\n";
}
std::string ok(int id) { return result(id, 0, "0"); }
std::string failed(int id) { return result(id, 2, "2147796480"); }

void DrmListener::OnDrmMessageResult(const std::string& id, const std::string& document, int code) {
  const std::size_t length = sizeof(kDeclaration) - 1;
  const bool declared = document.compare(0, length, kDeclaration) == 0;
  sim::note("result(" + id + ", " + std::to_string(code) + ", " +
            (declared ? "DECLARATION" + document.substr(length) : document) + ")");
  if (const auto running = hook) {  // a copy: it may replace itself
    running();
  }
}

DrmFixture::DrmFixture() {
  agent = std::make_unique<vexa::VmpDrmAgent>();
  call(agent.get(), "A");
  agent->Create();
  if (!sim::drmSystems().empty()) {
    call(sim::drmSystems()[0], "D");
  }
  agent->SetListener(&results);
  take();
}

DrmFixture::~DrmFixture() {
  agent.reset();
  EXPECT_TRUE(sim::drmSystems().empty()) << "a DRM system was not given back";
  sim::resetDrm();
}

void settleAgent(vexa::VmpDrmAgent& agent) {
  EXPECT_TRUE(agent.waitUntilIdle(std::chrono::seconds(60)))
      << "the worker does not come to its queue";
}

void DrmFixture::sendAndAwait(const std::string& message, const std::function<void()>& inside) {
  std::promise<void> answered;
  results.hook = [&] {
    inside();
    answered.set_value();
  };
  send(message);
  EXPECT_EQ(answered.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  settle();
  results.hook = nullptr;
}

std::string DrmFixture::sent(const std::string& message,
                             const std::vector<std::string>& beginnings) {
  take();
  send(message);
  settle();
  return take(beginnings);
}

std::string DrmFixture::acquire(const std::vector<std::string>& beginnings) {
  take();
  send(kAcquisition);
  sim::deliverAllDrm();
  settle();
  return take(beginnings);
}
