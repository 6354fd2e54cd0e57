// The control tool's end of the exchange with the library.
#ifndef APPS_LOG_CONTROL_TOOL_SOCKET_H_
#define APPS_LOG_CONTROL_TOOL_SOCKET_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "log/module_log_protocol.h"

namespace log_control {

using Clock = std::chrono::steady_clock;
using Names = std::vector<std::string>;
using Datagram = std::array<char, vexa::module_log::kInfoSize>;

// The request cannot be done now; the text is a sentence for the user.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The list of a process that uses the library.
struct Announcement {
  uint16_t port;  // the process, as far as the exchange knows it
  Names names;
};

// The parts of `list` between its separators, without the empty ones.
Names split(const std::string& list, char separator);

std::string join(const Names& names, const char* separator);

// Listens on the tool's port of 127.0.0.1.
class ToolSocket {
 public:
  // Throws Failure when another program holds the port.
  ToolSocket();
  ~ToolSocket();
  ToolSocket(const ToolSocket&) = delete;
  ToolSocket& operator=(const ToolSocket&) = delete;

  // Waits for the next announcement until `deadline`.
  std::optional<Announcement> receive(Clock::time_point deadline);

  void send(uint16_t port, const Datagram& datagram);

 private:
  int fd_;
};

}  // namespace log_control

#endif  // APPS_LOG_CONTROL_TOOL_SOCKET_H_
