// The configuration that the library and the platform see in the page's process.
#ifndef APPS_BROWSER_CONFIGURATION_H_
#define APPS_BROWSER_CONFIGURATION_H_

#include <string>

#include "apps/browser/options.h"

namespace browser {

// While it lives, VEXA_CONFIG names a copy of the user's file with what the options stand for: the
// name that the pages see, before the lines of the file, and the level of the media log, after
// them. The page's process inherits the environment and reads the copy at each use of a key; the
// copy lies in memory of this process and leaves nothing.
//
// Thread: the main thread, before the first page.
class Configuration {
 public:
  explicit Configuration(const Options& options);
  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  // Empty, or a sentence: the copy could not be made.
  const std::string& error() const { return error_; }

 private:
  int copy_ = -1;
  std::string error_;
};

}  // namespace browser

#endif  // APPS_BROWSER_CONFIGURATION_H_
