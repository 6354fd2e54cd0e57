#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/trace/commands.h"
#include "trace/reader.h"

namespace trace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecorder = "libmediaplayer_adaptor_trace.so";

// Beside the program, where it was built or where it is installed.
fs::path findRecorder() {
  if (const char* const asked = getenv("VEXA_TRACE_RECORDER")) {
    return asked;
  }
  const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
  for (const char* const place : {".", "../../trace", "../" TRACE_LIBDIR, "../lib"}) {
    const fs::path candidate = folder / place / kRecorder;
    if (fs::exists(candidate)) {
      return fs::canonical(candidate);
    }
  }
  throw TraceError(std::string(kRecorder) + " is not where this program is");
}

// A folder in memory for the files of all processes: nothing waits for a disk.
class Folder {
 public:
  Folder() {
    const bool memory = access("/dev/shm", W_OK) == 0;
    std::string path = memory ? "/dev/shm" : fs::temp_directory_path().string();
    path += "/vexa-trace-XXXXXX";
    if (mkdtemp(path.data()) == nullptr) {
      throw TraceError(path + ": " + strerror(errno));
    }
    path_ = path;
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

pid_t child = 0;

void passOn(int number) { kill(child, number); }

void setEnvironment(const RecordOptions& options, const fs::path& recorder,
                    const fs::path& folder) {
  std::string preload = recorder.string();
  if (const char* const others = getenv("LD_PRELOAD"); others != nullptr && *others != '\0') {
    preload = std::string(others) + ":" + preload;  // a sanitizer wants to be first
  }
  setenv("LD_PRELOAD", preload.c_str(), 1);
  setenv("VEXA_TRACE_FILE", (folder / "%p").c_str(), 1);
  const std::pair<const char*, std::string> settings[] = {
      {"VEXA_TRACE_LIMIT", options.limit},
      {"VEXA_TRACE_SECRETS", options.secrets},
      {"VEXA_TRACE_FRAMES", options.frames ? "1" : ""}};
  for (const auto& [name, value] : settings) {
    if (!value.empty()) {
      setenv(name, value.c_str(), 1);
    }
  }
}

// The command's exit status, as a shell has it.
int run(const RecordOptions& options, const fs::path& recorder, const fs::path& folder) {
  std::vector<char*> arguments;
  for (const std::string& word : options.command) {
    arguments.push_back(const_cast<char*>(word.c_str()));
  }
  arguments.push_back(nullptr);
  child = fork();
  if (child < 0) {
    throw TraceError(std::string("fork: ") + strerror(errno));
  }
  if (child == 0) {
    setEnvironment(options, recorder, folder);
    execvp(arguments[0], arguments.data());
    fprintf(stderr, "vexa-trace: %s: %s\n", arguments[0], strerror(errno));
    _exit(127);
  }
  // A terminal interrupts both: the command decides what comes of it.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, &passOn);
  signal(SIGHUP, &passOn);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      throw TraceError(std::string("waitpid: ") + strerror(errno));
    }
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  file.close();
  if (!file) {
    throw TraceError(path + ": cannot be written");
  }
}

}  // namespace

int record(const RecordOptions& options) {
  const fs::path recorder = findRecorder();
  const Folder folder;
  const int status = run(options, recorder, folder.path());
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  int number = 0;
  for (const fs::path& path : files) {
    const std::string output =
        ++number == 1 ? options.output : options.output + "." + std::to_string(number);
    const Trace trace = Trace::load(path);
    write(output, trace.packed());
    fprintf(stderr, "vexa-trace: %zu records of %s, process %u, in %s\n", trace.events.size(),
            trace.program.c_str(), trace.process, output.c_str());
  }
  if (files.empty()) {
    fprintf(stderr, "vexa-trace: the command did not use the library; nothing was recorded\n");
  }
  return status;
}

}  // namespace trace
