#include "apps/play/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace play {

Output::Output(bool keeps_notes, bool shares) : fd_(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)) {
  if (fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "standard output");
  }
  if (shares) {
    return;
  }
  const int notes = keeps_notes ? STDERR_FILENO : open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(notes, STDOUT_FILENO);
  if (!keeps_notes && notes >= 0) {
    close(notes);
  }
}

Output::~Output() { close(fd_); }

void Output::write(const std::string& text) {
  for (size_t done = 0; done < text.size() && error_ == 0;) {
    const ssize_t size = ::write(fd_, text.data() + done, text.size() - done);
    if (size >= 0) {
      done += static_cast<size_t>(size);
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
}

void Output::explainError() const {
  std::fprintf(stderr, "vexa-play: cannot write the events: %s\n", std::strerror(error_));
}

void keepStandardFiles() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    // The lowest number that is free is this one.
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDONLY) != fd) {
      _exit(1);
    }
  }
}

}  // namespace play
