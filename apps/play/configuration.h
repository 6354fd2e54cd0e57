// The configuration that the library and the platform see.
#ifndef APPS_PLAY_CONFIGURATION_H_
#define APPS_PLAY_CONFIGURATION_H_

#include <string>

#include "apps/play/options.h"

namespace play {

// Names the keys, for --help.
std::string configurationHelp();

// While it lives, VEXA_CONFIG names a copy of the user's file with the lines of the command line
// after it. Keys that nothing reads, and lines that are none, are named on standard error.
//
// Thread: the main thread, before the first player.
class Configuration {
 public:
  // Throws when the file cannot be read, or the copy not be written.
  explicit Configuration(const ConfigurationOptions& options);
  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

 private:
  std::string copy_;  // its path; empty: there is none
};

}  // namespace play

#endif  // APPS_PLAY_CONFIGURATION_H_
