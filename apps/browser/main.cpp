// vexa-browser: shows pages for televisions, whose media objects play through the library.
#include <gtk/gtk.h>
#include <signal.h>

#include "apps/browser/configuration.h"
#include "apps/browser/options.h"
#include "apps/browser/script_console.h"
#include "apps/browser/window.h"

namespace browser {
namespace {

int run(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = parseOptions(argc, argv, &options)) {
    return *status;
  }
  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    g_printerr("vexa-browser: there is no display; DISPLAY names one, and xvfb-run makes one\n");
    return 1;
  }
  signal(SIGPIPE, SIG_IGN);
  const Configuration configuration(options);
  if (!configuration.error().empty()) {
    g_printerr("vexa-browser: %s\n", configuration.error().c_str());
    return 1;
  }
  Window window(options, [](const std::string& members) { printLine(members); });
  ScriptConsole console(&window, [] { gtk_main_quit(); });
  const auto begin = [&] { return options.script.empty() || console.start(options.script); };
  bool good = true;
  if (options.url.empty()) {
    good = begin();
  } else {
    window.load(options.url, [&](const Outcome& outcome) {
      if (!outcome.error.empty()) {
        g_printerr("vexa-browser: %s\n", outcome.error.c_str());
      }
      if (!options.snapshot.empty()) {
        window.saveImage(options.snapshot, [](const Outcome& saved) {
          if (!saved.error.empty()) {
            g_printerr("vexa-browser: %s\n", saved.error.c_str());
          }
        });
      }
      if (!begin()) {
        good = false;
        gtk_main_quit();
      }
    });
  }
  if (good) {
    gtk_main();
  }
  return good ? 0 : 1;
}

}  // namespace
}  // namespace browser

int main(int argc, char** argv) { return browser::run(argc, argv); }
