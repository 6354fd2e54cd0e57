#include "apps/platform_check/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "apps/platform_check/harness.h"

namespace check {
namespace {

using Manner = Server::Manner;

// The last part of the address.
const char* nameOf(Manner manner) {
  switch (manner) {
    case Manner::kSilent:
      return "silent";
    case Manner::kRefuses:
      return "refused";
    case Manner::kMissing:
      return "missing";
    case Manner::kForbidden:
      return "forbidden";
    case Manner::kNoMedia:
      return "no-media";
    case Manner::kPage:
      return "page";
    case Manner::kEmpty:
      return "empty";
    case Manner::kMedia:
      return "media";
    case Manner::kMistyped:
      return "mistyped";
    case Manner::kDamaged:
      return "damaged";
    case Manner::kTruncated:
      return "truncated";
    case Manner::kCut:
      return "cut";
    default:
      return "paced";
  }
}

const char* statusOf(Manner manner) {
  switch (manner) {
    case Manner::kMissing:
      return "404 Not Found";
    case Manner::kForbidden:
      return "403 Forbidden";
    default:
      return "200 OK";
  }
}

bool sendsMedia(Manner manner) { return manner >= Manner::kMedia; }

const char* typeOf(Manner manner) {
  const bool is_page = manner == Manner::kPage || manner == Manner::kMistyped;
  return is_page ? "text/html" : "application/octet-stream";
}

std::string linesOf(const char* line) {
  constexpr int kLines = 500;
  std::string body;
  for (int i = 0; i < kLines; ++i) {
    body += line;
  }
  return body;
}

// What is sent, of `media` where there are any.
std::string bodyOf(Manner manner, std::string media) {
  if (manner == Manner::kEmpty) {
    return "";
  }
  if (manner == Manner::kPage) {
    return "<!DOCTYPE html><html><head><title>Moved</title></head><body>" +
           linesOf("<p>This is a page and no media.</p>") + "</body></html>";
  }
  if (!sendsMedia(manner)) {
    return linesOf("This is a text and no media. ");
  }
  const std::size_t size = media.size();
  if (manner == Manner::kDamaged) {
    media.replace(size * 2 / 5, size / 5, size / 5, '\xA5');
  } else if (manner == Manner::kTruncated) {
    media.resize(size / 2);
  }
  return media;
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

std::string mediaBytes(const Options& options) {
  constexpr char kScheme[] = "file://";
  const std::string& url = options.media;
  if (url.compare(0, 4, "http") == 0) {
    skip("--media is no file that a server of this rule could send");
  }
  if (url.compare(0, std::size(kScheme) - 1, kScheme) != 0) {
    return "no file";
  }
  std::ifstream file(url.substr(std::size(kScheme) - 1), std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(file), {});
  if (bytes.empty()) {
    skip("--media is no file that a server of this rule could send");
  }
  return bytes;
}

struct Server::Site {
  const Manner manner;
  const std::string body;
  std::atomic<double> rate{static_cast<double>(body.size()) / 20};
  std::mutex mutex = {};
  std::vector<std::string> requests = {};
};

namespace {

constexpr milliseconds kPace{20};

// How many bytes may go at once from `at` on. Waits for them; 0: none yet.
std::size_t pacedPiece(std::size_t at, std::size_t size, double rate) {
  const std::size_t first = size / 10, last = size - size / 10;
  if (rate < 0 || at >= last) {
    return size - at;
  }
  if (at < first) {
    return first - at;
  }
  elapse(kPace);
  return static_cast<std::size_t>(rate * std::chrono::duration<double>(kPace).count());
}

}  // namespace

// False when the other side has gone.
bool Server::sendBody(int connection, const Site& site, std::size_t begin, std::size_t end) {
  const std::size_t size = site.body.size();
  end = site.manner == Manner::kCut ? std::min(end, size / 2) : end;
  for (std::size_t at = begin; at < end;) {
    const bool is_paced = site.manner == Manner::kPaced;
    const std::size_t piece = is_paced ? pacedPiece(at, size, site.rate) : size;
    const ssize_t sent = piece == 0 ? 0
                                    : send(connection, site.body.data() + at,
                                           std::min(piece, end - at), MSG_NOSIGNAL);
    if (sent < 0) {
      return false;
    }
    at += static_cast<std::size_t>(sent);
  }
  return true;
}

void Server::answer(int connection, Site* site) {
  const std::string head = readHead(connection);
  {
    const std::lock_guard<std::mutex> lock(site->mutex);
    site->requests.push_back(head);
  }
  const std::size_t size = site->body.size();
  std::size_t begin = 0, end = size;
  std::string status = statusOf(site->manner);
  if (sendsMedia(site->manner) && rangeOf(head, size, &begin, &end)) {
    status = "206 Partial Content\r\nContent-Range: bytes " + std::to_string(begin) + "-" +
             std::to_string(end - 1) + "/" + std::to_string(size);
  }
  const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: " + typeOf(site->manner) +
                            "\r\n" + (sendsMedia(site->manner) ? "Accept-Ranges: bytes\r\n" : "") +
                            "Connection: close\r\nContent-Length: " + std::to_string(end - begin) +
                            "\r\n\r\n";
  const bool is_there = send(connection, reply.data(), reply.size(), MSG_NOSIGNAL) > 0;
  if (is_there && (head.compare(0, 5, "head ") == 0 || sendBody(connection, *site, begin, end))) {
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

Server::Server(Manner manner, std::string body, const std::string& extension)
    : site_(new Site{manner, bodyOf(manner, std::move(body))}) {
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
  url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/" + nameOf(manner) +
         extension;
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

void Server::setRate(double bytes_per_second) { site_->rate = bytes_per_second; }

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
