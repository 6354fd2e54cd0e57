#include "apps/browser/page/engine_registry.h"

#include <gst/gst.h>
#include <unistd.h>

#include "log/media_log.h"
#include "vexa_config.h"
#include "vexa_screen.h"

// A platform without a screen of its own still links.
#pragma weak vexa_screen_allow_windows

namespace browser {
namespace {

struct Rank {
  const char* element;
  guint rank;
};

// As the elements' own plugins register them; 0 for those of the page's engine.
constexpr Rank kRanks[] = {
    {"webkitwebsrc", 0}, {"webkitmediasrc", 0}, {"hlsdemux", 256},
    {"hlsdemux2", 257},  {"dashdemux", 256},    {"dashdemux2", 257},
};

}  // namespace

void prepareEngine() {
  if (vexa_screen_allow_windows != nullptr) {
    vexa_screen_allow_windows(0);
  }
  // Notes of the library and the page's console would fall among the program's lines of JSON.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  // A level that is not configured would be an error.
  int level = 0;
  if (vexa_mas_config_get_int("browser_media_log_level", &level) == 0) {
    reset_media_log();
  }
}

void protectEngineRegistry() {
  if (gst_is_initialized() == FALSE) {
    return;
  }
  for (const Rank& row : kRanks) {
    GstElementFactory* factory = gst_element_factory_find(row.element);
    if (factory != nullptr) {
      gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory), row.rank);
      gst_object_unref(factory);
    }
  }
}

}  // namespace browser
