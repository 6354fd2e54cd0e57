// What the DRM agent's text work and its queue cost, beside the bare thing underneath.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/sim/sim.h"
#include "vmp/drm/playready_init_data.h"
#include "vmp/drm/playready_message.h"
#include "vmp/drm/vmp_drm_agent_impl.h"

namespace {

constexpr std::size_t kMegabyte = 1000000;

// --- Escaping ---

std::string urlMessage(const std::string& url) {
  return "<PlayReadyInitiator><LicenseServerUriOverride><LA_URL>" + url +
         "</LA_URL></LicenseServerUriOverride></PlayReadyInitiator>";
}

// One character in fifty is escaped, as in an address with a long query.
std::string plainUrl() {
  std::string url(kMegabyte, 'a');
  for (std::size_t i = 0; i < url.size(); i += 50) {
    url[i] = '&';
  }
  return url;
}

void escape(benchmark::State& state, const std::string& message) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa::escapeLaUrl(message));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}

void copyUrl(benchmark::State& state) {
  const std::string message = urlMessage(plainUrl());
  std::string copy(message.size(), '\0');
  for (auto _ : state) {
    memcpy(copy.data(), message.data(), message.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(message.size()));
}
void escapePlain(benchmark::State& state) { escape(state, urlMessage(plainUrl())); }
void escapeTenth(benchmark::State& state) {
  escape(state, urlMessage(std::string(kMegabyte / 10, '&')));
}
void escapeHostile(benchmark::State& state) {
  escape(state, urlMessage(std::string(kMegabyte, '&')));
}

// --- Init data ---

void fill(benchmark::State& state, std::size_t header_size) {
  std::vector<unsigned char> box(vexa::psshBoxSize(header_size));
  for (auto _ : state) {
    memset(box.data(), 0, box.size());
    benchmark::ClobberMemory();
  }
}

void build(benchmark::State& state, std::size_t header_size) {
  const std::string header(header_size, 'h');
  std::vector<unsigned char> box(vexa::psshBoxSize(header_size));
  for (auto _ : state) {
    vexa::writePsshBox(header.data(), header.size(), box.data());
    benchmark::ClobberMemory();
  }
}

void fillSmallBox(benchmark::State& state) { fill(state, 1200); }
void initDataSmall(benchmark::State& state) { build(state, 1200); }
void fillLargeBox(benchmark::State& state) { fill(state, kMegabyte); }
void initDataLarge(benchmark::State& state) { build(state, kMegabyte); }

// --- Parsing ---

std::string acquisition() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><PlayReadyInitiator "
         "xmlns=\"http://schemas.microsoft.com/DRM/2007/03/protocols/\"><LicenseAcquisition>"
         "<Header><WRMHEADER xmlns=\"http://schemas.microsoft.com/DRM/2007/03/PlayReadyHeader\" "
         "version=\"4.0.0.0\"><DATA><PROTECTINFO><KEYLEN>16</KEYLEN><ALGID>AESCTR</ALGID>"
         "</PROTECTINFO><KID>AAECAwQFBgcICQoLDA0ODw==</KID><CHECKSUM>AAECAwQFBgc=</CHECKSUM>"
         "<LA_URL>http://licence.example/rightsmanager.asmx?content=1</LA_URL></DATA></WRMHEADER>"
         "</Header></LicenseAcquisition></PlayReadyInitiator>";
}

// The child with the name, as any walk through the tree finds it.
const xmlNode* child(const xmlNode* node, const char* name) {
  for (node = node->children; node != nullptr; node = node->next) {
    if (node->type == XML_ELEMENT_NODE &&
        xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0) {
      return node;
    }
  }
  return nullptr;
}

void xmlParseAndWalk(benchmark::State& state) {
  const std::string message = acquisition();
  for (auto _ : state) {
    xmlDoc* const doc = xmlParseMemory(message.data(), static_cast<int>(message.size()));
    const xmlNode* node = xmlDocGetRootElement(doc);
    for (const char* name : {"LicenseAcquisition", "Header", "WRMHEADER", "DATA"}) {
      node = child(node, name);
    }
    xmlChar* const text = xmlNodeGetContent(node);
    benchmark::DoNotOptimize(text[0]);
    xmlFree(text);
    xmlFreeDoc(doc);
  }
}

void parseMessage(benchmark::State& state) {
  const std::string message = acquisition();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vexa::parsePlayreadyMessage(message));
  }
}

// --- Hand-off: one action to the worker, its result back ---

// Where the result arrives.
class Mailbox : public vexa::IVmpDrmAgentListener {
 public:
  void OnDrmMessageResult(const std::string&, const std::string&, int) override { arrive(); }

  void arrive() {
    const std::lock_guard<std::mutex> lock(mutex_);
    arrived_ = true;
    condition_.notify_one();
  }
  void take() {
    std::unique_lock<std::mutex> lock(mutex_);
    condition_.wait(lock, [this] { return arrived_; });
    arrived_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool arrived_ = false;
};

std::unique_ptr<vexa::DrmAgentAction> query() {
  auto action = std::make_unique<vexa::DrmAgentAction>();
  action->type = vexa::DRM_ACTION_LICENSE_QUERY;
  return action;
}

void bareHandOff(benchmark::State& state) {
  std::mutex mutex;
  std::condition_variable condition;
  std::deque<std::unique_ptr<vexa::DrmAgentAction>> queue;
  bool running = true;
  Mailbox mailbox;
  std::thread worker([&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (running) {
      while (!queue.empty()) {
        const auto action = std::move(queue.front());
        queue.pop_front();
        mailbox.arrive();
      }
      condition.wait(lock);
    }
  });
  for (auto _ : state) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(query());
      condition.notify_one();
    }
    mailbox.take();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    running = false;
    condition.notify_one();
  }
  worker.join();
}

void agentHandOff(benchmark::State& state) {
  sim::setRecording(false);
  sim::setMinLogLevel(1);
  Mailbox mailbox;
  vexa::VmpDrmAgent agent;
  agent.SetListener(&mailbox);
  for (auto _ : state) {
    agent.QueueAction(query());
    mailbox.take();
  }
}

BENCHMARK(copyUrl);
BENCHMARK(escapePlain);
BENCHMARK(escapeTenth);
BENCHMARK(escapeHostile);
BENCHMARK(fillSmallBox);
BENCHMARK(initDataSmall);
BENCHMARK(fillLargeBox);
BENCHMARK(initDataLarge);
BENCHMARK(xmlParseAndWalk);
BENCHMARK(parseMessage);
// The time of both threads; the wall clock stands in the table's first column.
BENCHMARK(bareHandOff)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(agentHandOff)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {{"escapePlain", "copyUrl", 0},
                     {"escapeHostile", "copyUrl", 0},
                     {"escapeHostile", "escapeTenth", 25},  // linear, and memory from the kernel
                     {"initDataSmall", "fillSmallBox", 4},
                     {"initDataLarge", "fillLargeBox", 4},
                     {"parseMessage", "xmlParseAndWalk", 1.1},
                     {"agentHandOff", "bareHandOff", 1.3}});
}
