#include "apps/platform_check/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include "apps/platform_check/harness.h"

namespace check {
namespace {

const char* nameOf(Server::Manner manner) {
  switch (manner) {
    case Server::Manner::kSilent:
      return "silent";
    case Server::Manner::kRefuses:
      return "refused";
    case Server::Manner::kMissing:
      return "missing";
    case Server::Manner::kForbidden:
      return "forbidden";
    default:
      return "no-media";
  }
}

std::string answerOf(Server::Manner manner) {
  const char* status = "200 OK";
  if (manner == Server::Manner::kMissing) {
    status = "404 Not Found";
  } else if (manner == Server::Manner::kForbidden) {
    status = "403 Forbidden";
  }
  std::string body;
  for (int line = 0; line < 500; ++line) {
    body += "This is a text and no media. ";
  }
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: application/octet-stream\r\n" +
         "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

struct Server::Log {
  std::mutex mutex;
  std::vector<std::string> requests;
};

// Answers every request of every connection in the same way, one connection after the other.
void Server::serve(int listener, const std::string& answer, Log* log) {
  while (true) {
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) {
      continue;
    }
    char request[4096];
    std::string text;
    ssize_t size = 0;
    while (text.find("\r\n\r\n") == std::string::npos &&
           (size = read(connection, request, sizeof(request))) > 0) {
      text.append(request, static_cast<std::size_t>(size));
    }
    const bool is_head = text.compare(0, 5, "HEAD ") == 0;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return tolower(c); });
    {
      const std::lock_guard<std::mutex> lock(log->mutex);
      log->requests.push_back(text);
    }
    const std::string reply = is_head ? answer.substr(0, answer.find("\r\n\r\n") + 4) : answer;
    if (send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) > 0) {
      shutdown(connection, SHUT_WR);
    }
    close(connection);
  }
}

Server::Server(Manner manner) : log_(new Log) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  auto* const raw = reinterpret_cast<sockaddr*>(&address);
  if (listener < 0 || bind(listener, raw, length) != 0 ||
      getsockname(listener, raw, &length) != 0) {
    skip("no server can be set up on this machine");
  }
  url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/" + nameOf(manner);
  // Bound and not listening: the port stays taken, and connections are refused.
  if (manner == Manner::kRefuses) {
    return;
  }
  if (listen(listener, 16) != 0) {
    skip("no server can be set up on this machine");
  }
  // The system completes connections that nobody accepts.
  if (manner != Manner::kSilent) {
    std::thread(serve, listener, answerOf(manner), log_).detach();
  }
}

std::vector<std::string> Server::awaitRequest(std::size_t count) const {
  for (const Time begin = now(); requests().size() <= count;) {
    expect(secondsSince(begin) < 5, "the server got no request");
    elapse(milliseconds(5));
  }
  return requests();
}

std::vector<std::string> Server::requests() const {
  const std::lock_guard<std::mutex> lock(log_->mutex);
  return log_->requests;
}

}  // namespace check
