// The simulator fetches nothing: requests for the rules that look at what a server receives.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/platform_check/broken.h"

namespace broken {
namespace {

constexpr char kServer[] = "http://127.0.0.1:";

// 0: not a server of a rule.
in_port_t portOf(const std::string& url) {
  const std::string start = kServer;
  return url.compare(0, start.size(), start) == 0
             ? static_cast<in_port_t>(atoi(url.c_str() + start.size()))
             : in_port_t{0};
}

}  // namespace

void fetch(const std::string& url, const std::string& proxy, const std::string& user_agent) {
  const in_port_t port = portOf(proxy.empty() || url.find("http:") != 0 ? url : proxy);
  if (port == 0) {
    return;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string path = proxy.empty() ? url.substr(url.rfind('/')) : url;
  const std::string request = "GET " + path + " HTTP/1.1\r\nUser-Agent: " + user_agent + "\r\n\r\n";
  const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    send(connection, request.data(), request.size(), MSG_NOSIGNAL);
  }
  close(connection);
}

}  // namespace broken
