#include "apps/log_control/tool_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace log_control {
namespace {

using vexa::module_log::kToolPort;

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

[[noreturn]] void fail(const std::string& what) { throw Failure(what + ": " + strerror(errno)); }

}  // namespace

Names split(const std::string& list, char separator) {
  Names names;
  std::istringstream stream(list);
  for (std::string name; std::getline(stream, name, separator);) {
    if (!name.empty()) {
      names.push_back(name);
    }
  }
  return names;
}

std::string join(const Names& names, const char* separator) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : separator) + name;
  }
  return text;
}

ToolSocket::ToolSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) {
    fail("cannot open a socket");
  }
  const sockaddr_in own = loopback(kToolPort);
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&own), sizeof(own)) == 0) {
    return;
  }
  const int error = errno;
  close(fd_);
  const std::string place = "127.0.0.1:" + std::to_string(kToolPort);
  if (error == EADDRINUSE) {
    throw Failure("another control tool holds " + place + "; only one can run at a time");
  }
  errno = error;
  fail("cannot listen on " + place);
}

ToolSocket::~ToolSocket() { close(fd_); }

std::optional<Announcement> ToolSocket::receive(Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd readable = {fd_, POLLIN, 0};
    // One millisecond more than left: the division has cut some of it off.
    const int ready = poll(&readable, 1, static_cast<int>(std::max<int64_t>(left, -1)) + 1);
    if (ready < 0 && errno != EINTR) {
      fail("cannot wait for announcements");
    }
    if (ready == 0) {
      return std::nullopt;
    }
    if (ready < 0) {
      continue;
    }

    Datagram datagram = {};
    sockaddr_in sender = {};
    socklen_t size = sizeof(sender);
    const ssize_t received = recvfrom(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&sender), &size);
    if (received >= 0 && sender.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
      const std::string list(datagram.data(),
                             strnlen(datagram.data(), static_cast<std::size_t>(received)));
      return Announcement{ntohs(sender.sin_port), split(list, vexa::module_log::kSeparator)};
    }
  }
}

void ToolSocket::send(uint16_t port, const Datagram& datagram) {
  const sockaddr_in library = loopback(port);
  if (sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&library),
             sizeof(library)) < 0) {
    fail("cannot reply to 127.0.0.1:" + std::to_string(port));
  }
}

}  // namespace log_control
