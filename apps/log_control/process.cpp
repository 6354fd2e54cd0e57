#include "apps/log_control/process.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace log_control {
namespace {

namespace fs = std::filesystem;

// The inode of the socket that is bound to the port; empty when there is none. The columns of
// /proc/net/udp: number, local address, remote address, state, queues, timer, retransmissions,
// user, timeout, inode.
std::string inodeOf(uint16_t port) {
  constexpr size_t kAddress = 1;
  constexpr size_t kInode = 9;
  std::ifstream table("/proc/net/udp");
  table.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  for (std::string line; std::getline(table, line);) {
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) {
      columns.push_back(word);
    }
    if (columns.size() <= kInode) {
      continue;
    }
    const std::string& address = columns[kAddress];  // hexadecimal: IP:PORT
    const size_t colon = address.find(':');
    if (colon != std::string::npos && std::stoul(address.substr(colon + 1), nullptr, 16) == port) {
      return columns[kInode];
    }
  }
  return {};
}

bool holdsSocket(const fs::path& process, const std::string& target) {
  std::error_code error;
  for (fs::directory_iterator entry(process / "fd", error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code unreadable;
    if (fs::read_symlink(entry->path(), unreadable) == target) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string processName(uint16_t port) {
  const std::string inode = inodeOf(port);
  const std::string socket = "socket:[" + inode + "]";
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !inode.empty() && !error && entry != end;
       entry.increment(error)) {
    const std::string pid = entry->path().filename();
    if (!std::all_of(pid.begin(), pid.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }) ||
        !holdsSocket(entry->path(), socket)) {
      continue;
    }
    std::string name;
    std::getline(std::ifstream(entry->path() / "comm"), name);
    return name.append(" (process ").append(pid).append(")");
  }
  return "127.0.0.1:" + std::to_string(port);
}

}  // namespace log_control
