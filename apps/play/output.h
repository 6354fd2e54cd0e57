// The program's own output.
#ifndef APPS_PLAY_OUTPUT_H_
#define APPS_PLAY_OUTPUT_H_

#include <string>

namespace play {

// Opens in place of a standard file that the program was started without, so that no other file
// gets its number. Standard output then takes nothing. To be called first.
void keepStandardFiles();

// Thread: the main thread.
class Output {
 public:
  // Takes over standard output. The library and the engine print notes there, which would fall
  // into the events: from now on those go to standard error if `keeps_notes`, else nowhere.
  // `shares`: everything stays together on standard output.
  Output(bool keeps_notes, bool shares);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes all of `text`, at once. After a failure nothing more is written.
  void write(const std::string& text);

  // `errno` of the write that has failed; 0: none has.
  int error() const { return error_; }
  // Names it on standard error.
  void explainError() const;

  int fd() const { return fd_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace play

#endif  // APPS_PLAY_OUTPUT_H_
