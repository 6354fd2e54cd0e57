// Memory with an edge: touching it too late or too far ends the rule with its name.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

#include "apps/platform_check/harness.h"

namespace check {
namespace {

struct Region {
  const unsigned char* map;
  const unsigned char* edge;  // the inaccessible page
  std::size_t page;
  const char* what;
};
// Read by a signal handler: an array that does not move, filled before its count grows.
std::array<Region, 4096> regions;
std::atomic<std::size_t> region_count{0};

void onFault(int signal, siginfo_t* info, void*) {
  const auto* at = static_cast<const unsigned char*>(info->si_addr);
  for (std::size_t i = 0; i < region_count; ++i) {
    const Region& r = regions[i];
    if (at >= r.map && at < r.edge + r.page) {
      const char* how = at >= r.edge ? " was overrun" : " was used after the call had returned";
      endByFault(r.what, how);
    }
  }
  ::signal(signal, SIG_DFL);  // the fault happens again and is fatal
}

}  // namespace

void catchFaults() {
  struct sigaction action = {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, nullptr);
  sigaction(SIGBUS, &action, nullptr);
}

GuardedBuffer::GuardedBuffer(const char* what, const void* bytes, std::size_t size)
    : size_(size), region_(region_count) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t room = (size + page - 1) / page * page;
  void* map =
      mmap(nullptr, room + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED || region_ == regions.size()) {
    skip("no memory for %s", what);
  }
  auto* const edge = static_cast<unsigned char*>(map) + room;
  mprotect(edge, page, PROT_NONE);
  start_ = edge - size;
  if (bytes != nullptr) {
    memcpy(start_, bytes, size);
  }
  Region& region = regions[region_];
  region.map = static_cast<unsigned char*>(map);
  region.edge = edge;
  region.page = page;
  region.what = what;
  ++region_count;
}

void GuardedBuffer::revoke() {
  const Region& region = regions[region_];
  mprotect(const_cast<unsigned char*>(region.map),
           static_cast<std::size_t>(region.edge - region.map), PROT_NONE);
}

}  // namespace check
