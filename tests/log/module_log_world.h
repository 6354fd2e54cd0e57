// What the module log tests share: captured standard output, the control tool's end of the
// exchange, the tasks of this process.
#ifndef TESTS_LOG_MODULE_LOG_WORLD_H_
#define TESTS_LOG_MODULE_LOG_WORLD_H_

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "log/module_log.h"

// What `action` writes to standard output.
inline std::string printed(const std::function<void()>& action) {
  fflush(stdout);
  FILE* const file = tmpfile();
  const int before = dup(STDOUT_FILENO);
  dup2(fileno(file), STDOUT_FILENO);
  action();
  fflush(stdout);
  dup2(before, STDOUT_FILENO);
  close(before);
  std::string text(static_cast<std::size_t>(lseek(fileno(file), 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(fileno(file), text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  fclose(file);
  return text;
}

inline std::string listed() {
  char out[VEXA_MODULES_INFO_SIZE] = "";
  get_modules_list(out);
  return out;
}

// "<prefix>00|<prefix>01|..." with `count` names.
inline std::string numbered(const std::string& prefix, int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    list += (i == 0 ? "" : "|") + prefix + std::to_string(i / 10) + std::to_string(i % 10);
  }
  return list;
}

// Returns the directory under /proc of the control thread, and how many there are.
inline int controlThreads(std::string* path) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == "vexa_log_ctl") {
      *path = task.path();
      ++count;
    }
  }
  return count;
}

inline sockaddr_in address(const char* host, uint16_t port) {
  sockaddr_in result = {};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  inet_pton(AF_INET, host, &result.sin_addr);
  return result;
}

// A datagram socket of this machine; the control tool's, with the port 54321.
class Peer {
 public:
  explicit Peer(const char* host, uint16_t port = 0) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    const timeval patience = {3, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    const sockaddr_in own = address(host, port);
    EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&own), sizeof(own)), 0);
  }
  ~Peer() { close(fd_); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // The next announcement, "(none)" if none arrives within three seconds; `library` becomes its
  // sender.
  std::string receive(sockaddr_in* library) {
    char list[2000];
    socklen_t size = sizeof(*library);
    const ssize_t length =
        recvfrom(fd_, list, sizeof(list), 0, reinterpret_cast<sockaddr*>(library), &size);
    return length < 0 ? "(none)" : std::string(list, static_cast<std::size_t>(length));
  }

  void say(const std::string& bytes, const sockaddr_in& library) {
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&library),
           sizeof(library));
  }

 private:
  int fd_;
};

#endif  // TESTS_LOG_MODULE_LOG_WORLD_H_
