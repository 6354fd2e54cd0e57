// The configuration that the library and the platform see in the page's process.
#ifndef APPS_BROWSER_CONFIGURATION_H_
#define APPS_BROWSER_CONFIGURATION_H_

#include <string>

#include "apps/browser/options.h"

namespace browser {

// While it lives, VEXA_CONFIG names what the options ask for: the configuration file, or a copy of
// it with the level of the media log after its lines. The page's process inherits the environment
// and reads the file at each use of a key.
//
// Thread: the main thread, before the first page.
class Configuration {
 public:
  explicit Configuration(const Options& options);
  ~Configuration();
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  // Empty, or a sentence: the copy cannot be written.
  const std::string& error() const { return error_; }

 private:
  void writeCopy(const Options& options, const std::string& source);

  std::string copy_;  // its path; empty: there is none
  std::string error_;
};

}  // namespace browser

#endif  // APPS_BROWSER_CONFIGURATION_H_
