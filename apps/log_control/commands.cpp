#include "apps/log_control/commands.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>

#include "apps/log_control/process.h"

namespace log_control {
namespace {

using vexa::module_log::kClearCommand;
using vexa::module_log::kLevelByte;
using vexa::module_log::kListSize;
using vexa::module_log::kMaxModules;
using vexa::module_log::kMaxNameLength;
using vexa::module_log::kSeparator;

// After this long a process is gone: announcements come once a second.
constexpr std::chrono::seconds kSilenceTimeout{3};
// In this time every process has announced once.
constexpr std::chrono::milliseconds kRound{1200};

struct Process {
  time_t since;  // when its list has changed last
  Clock::time_point received;
  Names names;
  std::string title;
};
using Processes = std::map<uint16_t, Process>;  // by port

[[noreturn]] void failForSilence() {
  throw Failure(
      "nobody announces a module list on 127.0.0.1:" + std::to_string(vexa::module_log::kToolPort) +
      "; does a process run that has called vexa_log_initialize(1)?");
}

// Whatever a process announces, only text reaches the terminal.
std::string harmless(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c > '~'; }, '?');
  return text;
}

bool has(const Names& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns whether the process is new or its list has changed.
bool note(const Announcement& announcement, Processes* processes) {
  const auto [entry, is_new] = processes->try_emplace(announcement.port);
  Process& process = entry->second;
  process.received = Clock::now();
  if (is_new) {
    process.title = processName(announcement.port);
  } else if (process.names == announcement.names) {
    return false;
  }
  process.since = time(nullptr);
  process.names = announcement.names;
  return true;
}

void show(const Processes& processes) {
  for (const auto& [port, process] : processes) {
    tm local = {};
    localtime_r(&process.since, &local);
    char since[32];
    strftime(since, sizeof(since), "%Y-%m-%d %H:%M:%S", &local);
    printf("# %s announces since %s: %zu of %zu modules\n", harmless(process.title).c_str(), since,
           process.names.size(), kMaxModules);
    for (const std::string& name : process.names) {
      printf("%s\n", harmless(name).c_str());
    }
  }
  if (fflush(stdout) != 0) {
    throw Failure(std::string("cannot write: ") + strerror(errno));
  }
}

Datagram makeDatagram(const std::string& text, unsigned int level) {
  Datagram datagram = {};
  memcpy(datagram.data(), text.data(), std::min(text.size(), kListSize - 1));
  datagram[kLevelByte] = static_cast<char>(level);
  return datagram;
}

// Replies to the first announcement of each process with what `reply` makes of it, and waits until
// a later one is `done`.
void broadcast(const std::function<Datagram(const Announcement&)>& reply,
               const std::function<bool(const Names&)>& done) {
  ToolSocket socket;
  std::map<uint16_t, bool> replied;  // true: done
  Clock::time_point deadline = Clock::now() + kSilenceTimeout;
  const auto pending = [&] {
    return std::find_if(replied.begin(), replied.end(),
                        [](const auto& each) { return !each.second; });
  };
  while (replied.empty() || pending() != replied.end()) {
    const std::optional<Announcement> announcement = socket.receive(deadline);
    if (!announcement) {
      if (replied.empty()) {
        failForSilence();
      }
      throw Failure(processName(pending()->first) + " has not taken the change");
    }
    const auto [entry, is_new] = replied.try_emplace(announcement->port, false);
    if (is_new) {
      socket.send(announcement->port, reply(*announcement));
      deadline = Clock::now() + kSilenceTimeout;
    } else if (done(announcement->names)) {
      entry->second = true;
    }
  }
}

// The library enters names one by one and stops where the list is full.
Datagram makeList(Names names, unsigned int level, const Announcement& announcement) {
  const Names& present = announcement.names;
  const auto fresh = std::stable_partition(
      names.begin(), names.end(), [&](const std::string& name) { return has(present, name); });
  const auto count = static_cast<std::size_t>(names.end() - fresh);
  const std::string whose = "the list of " + processName(announcement.port);
  if (level != 0 && present.size() >= kMaxModules) {
    throw Failure(whose + " is full and takes no level but 0: `vexa-logctl clear` empties it");
  }
  if (present.size() + count > kMaxModules) {
    throw Failure(whose + " holds " + std::to_string(present.size()) + " of " +
                  std::to_string(kMaxModules) + " names, " + std::to_string(count) +
                  " more do not fit: `vexa-logctl clear` empties it");
  }
  return makeDatagram(join(names, std::string(1, kSeparator).c_str()), level);
}

}  // namespace

std::string validate(const Names& names) {
  const auto too_long = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return name.size() > kMaxNameLength;
  });
  if (too_long != names.end()) {
    return "the name \"" + *too_long + "\" has " + std::to_string(too_long->size()) +
           " characters, " + std::to_string(kMaxNameLength) + " are the most";
  }
  const auto divided = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return name.find(kSeparator) != std::string::npos;
  });
  if (divided != names.end()) {
    return "the name \"" + *divided + "\" holds a '|', which separates names";
  }
  if (names.empty()) {
    return "no name given";
  }
  if (names.size() > kMaxModules) {
    return std::to_string(names.size()) + " names given, a list holds " +
           std::to_string(kMaxModules);
  }
  if (has(names, kClearCommand)) {
    return "that name is the command that clears the list";
  }
  return "";
}

void list() {
  ToolSocket socket;
  Processes processes;
  Clock::time_point deadline = Clock::now() + kSilenceTimeout;
  while (const std::optional<Announcement> announcement = socket.receive(deadline)) {
    if (processes.empty()) {
      deadline = Clock::now() + kRound;
    }
    note(*announcement, &processes);
  }
  if (processes.empty()) {
    failForSilence();
  }
  show(processes);
}

void set(Names names, unsigned int level) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  broadcast([&](const Announcement& announcement) { return makeList(names, level, announcement); },
            [&](const Names& announced) {
              return std::all_of(names.begin(), names.end(),
                                 [&](const std::string& name) { return has(announced, name); });
            });
  printf("%s: level %u\n", join(names, ", ").c_str(), level);
}

void clear() {
  broadcast([](const Announcement&) { return makeDatagram(kClearCommand, 0); },
            [](const Names& announced) { return announced.empty(); });
  printf("the list is empty\n");
}

void watch() {
  // Being ended is how a watch succeeds.
  const auto leave = [](int) { _exit(0); };
  signal(SIGINT, leave);
  signal(SIGTERM, leave);

  ToolSocket socket;
  Processes processes;
  bool silent = false;
  for (;;) {
    const std::optional<Announcement> announcement = socket.receive(Clock::now() + kSilenceTimeout);
    bool changed = announcement && note(*announcement, &processes);
    for (auto process = processes.begin(); process != processes.end();) {
      const bool gone = Clock::now() - process->second.received > kSilenceTimeout;
      changed = changed || gone;
      process = gone ? processes.erase(process) : std::next(process);
    }
    if (changed) {
      if (isatty(STDOUT_FILENO)) {
        printf("\033[H\033[2J");
      }
      show(processes);
    }
    if (processes.empty() && !silent) {
      fprintf(stderr, "vexa-logctl: nobody announces a module list; waiting\n");
    }
    silent = processes.empty();
  }
}

}  // namespace log_control
