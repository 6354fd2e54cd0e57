#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "log/module_log.h"
#include "log/module_log_protocol.h"

namespace vexa::module_log {
namespace {

// Room for about seven whole datagrams (the kernel doubles it and counts its own overhead): one is
// taken a second, and after a flood the tool is not to wait for minutes. Unit: bytes.
constexpr int kReceiveBuffer = 8192;

// As many as the receive buffer can hold of the smallest, and more.
constexpr int kStrangersAPass = 512;

constexpr char kThreadName[] = "vexa_log_ctl";  // the kernel takes 15 characters

// The process that has a control thread, by its id: a forked child inherits the value and not the
// thread.
std::atomic<pid_t> controlled_process{0};

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Bound before the first send: an unbound socket would be open to every interface from then on.
// Returns -1 on failure.
int openSocket() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof(kReceiveBuffer));
  const sockaddr_in any_port = loopback(0);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&any_port), sizeof(any_port)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Nobody may be listening; the result tells nothing.
void announce(int fd) {
  char list[kInfoSize] = {};
  get_modules_list(list);
  const sockaddr_in tool = loopback(kToolPort);
  sendto(fd, list, strlen(list), MSG_DONTWAIT | MSG_NOSIGNAL,
         reinterpret_cast<const sockaddr*>(&tool), sizeof(tool));
}

// `info` holds what was received, with zeros after it.
void take(char (&info)[kInfoSize]) {
  info[kListSize - 1] = '\0';
  for (std::size_t i = 0; i < kInfoSize; ++i) {  // whoever looks at it takes no lock
    __atomic_store_n(&g_modules_info[i], info[i], __ATOMIC_RELAXED);
  }
  if (strcmp(g_modules_info, kClearCommand) == 0) {
    clear_modules_list();
  } else {
    insert_modules_list(g_modules_info, static_cast<unsigned char>(g_modules_info[kLevelByte]));
  }
}

// Takes one datagram, if one has arrived: the list is announced between any two. The kernel lets
// other addresses of this machine send to the loopback address; theirs are dropped.
void receive(int fd) {
  for (int count = 0; count < kStrangersAPass; ++count) {
    char info[kInfoSize] = {};
    sockaddr_in sender = {};
    socklen_t size = sizeof(sender);
    const ssize_t received =
        recvfrom(fd, info, sizeof(info), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &size);
    if (received < 0) {
      return;
    }
    if (sender.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
      if (received > 0) {
        take(info);
      }
      return;
    }
  }
}

void* controlThread(void* /*unused*/) {
  pthread_setname_np(pthread_self(), kThreadName);
  for (int fd = -1;;) {
    if (fd < 0) {
      fd = openSocket();
    }  // again next time: descriptors may be short for a while
    if (fd >= 0) {
      announce(fd);
    }
    std::this_thread::sleep_for(kAnnouncePeriod);
    if (fd >= 0) {
      receive(fd);
    }
  }
}

// The thread starts with all signals blocked, so that the host's handlers run on the host's
// threads; only a fault of its own reaches the host's crash reporter.
bool startControlThread() {
  sigset_t blocked;
  sigset_t before;
  sigfillset(&blocked);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    sigdelset(&blocked, fault);
  }
  pthread_attr_t detached;
  if (pthread_attr_init(&detached) != 0) {
    return false;
  }
  pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
  pthread_sigmask(SIG_SETMASK, &blocked, &before);
  pthread_t thread;
  const int result = pthread_create(&thread, &detached, &controlThread, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  pthread_attr_destroy(&detached);
  return result == 0;
}

}  // namespace
}  // namespace vexa::module_log

extern "C" {

char g_modules_info[VEXA_MODULES_INFO_SIZE];

int vexa_log_initialize(int state) {
  if (state == 0) {
    return 0;
  }
  if (state != 1) {
    return -1;
  }
  std::atomic<pid_t>& owner = vexa::module_log::controlled_process;
  const pid_t self = getpid();
  pid_t seen = owner.load();
  if (seen == self || !owner.compare_exchange_strong(seen, self)) {
    return 0;
  }
  if (vexa::module_log::startControlThread()) {
    return 0;
  }
  owner.store(0);
  return -1;
}

int vexa_log_finalize(unsigned int state) { return state <= 1 ? 0 : -1; }

}  // extern "C"
