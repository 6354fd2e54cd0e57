#include "apps/platform_check/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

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
    case Server::Manner::kMedia:
      return "media";
    default:
      return "no-media";
  }
}

const char* statusOf(Server::Manner manner) {
  switch (manner) {
    case Server::Manner::kMissing:
      return "404 Not Found";
    case Server::Manner::kForbidden:
      return "403 Forbidden";
    default:
      return "200 OK";
  }
}

std::string text() {
  std::string body;
  for (int line = 0; line < 500; ++line) {
    body += "This is a text and no media. ";
  }
  return body;
}

// The head of a request, in lower case.
std::string readHead(int connection) {
  char bytes[4096];
  std::string head;
  ssize_t size = 0;
  while (head.find("\r\n\r\n") == std::string::npos &&
         (size = read(connection, bytes, sizeof(bytes))) > 0) {
    head.append(bytes, static_cast<std::size_t>(size));
  }
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return head;
}

// Where the requested range of `size` bytes begins and ends; false: none is requested.
bool rangeOf(const std::string& head, std::size_t size, std::size_t* begin, std::size_t* end) {
  const std::size_t place = head.find("\r\nrange: bytes=");
  std::size_t last = size - 1;
  if (place == std::string::npos ||
      sscanf(head.c_str() + place, "\r\nrange: bytes=%zu-%zu", begin, &last) < 1) {
    return false;
  }
  *begin = std::min(*begin, size);
  *end = std::min(last, size - 1) + 1;
  return *begin < *end;
}

}  // namespace

struct Server::Site {
  const Manner manner;
  const std::string body;
  std::mutex mutex = {};
  std::vector<std::string> requests = {};
};

void Server::answer(int connection, Site* site) {
  const std::string head = readHead(connection);
  {
    const std::lock_guard<std::mutex> lock(site->mutex);
    site->requests.push_back(head);
  }
  const std::size_t size = site->body.size();
  std::size_t begin = 0, end = size;
  std::string status = statusOf(site->manner);
  if (site->manner == Manner::kMedia && rangeOf(head, size, &begin, &end)) {
    status = "206 Partial Content\r\nContent-Range: bytes " + std::to_string(begin) + "-" +
             std::to_string(end - 1) + "/" + std::to_string(size);
  }
  std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\n" +
                      (site->manner == Manner::kMedia ? "Accept-Ranges: bytes\r\n" : "") +
                      "Connection: close\r\nContent-Length: " + std::to_string(end - begin) +
                      "\r\n\r\n";
  if (head.compare(0, 5, "head ") != 0) {
    reply.append(site->body, begin, end - begin);
  }
  if (send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) > 0) {
    shutdown(connection, SHUT_WR);
  }
  close(connection);
}

// Answers each connection on a thread of its own: an engine may hold one and open another.
void Server::serve(int listener, Site* site) {
  while (true) {
    const int connection = accept(listener, nullptr, nullptr);
    if (connection >= 0) {
      std::thread(answer, connection, site).detach();
    }
  }
}

Server::Server(Manner manner, std::string body)
    : site_(new Site{manner, manner == Manner::kMedia ? std::move(body) : text()}) {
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
    std::thread(serve, listener, site_).detach();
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
  const std::lock_guard<std::mutex> lock(site_->mutex);
  return site_->requests;
}

}  // namespace check
