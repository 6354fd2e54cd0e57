#include "platform/gstreamer/base/framework.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

namespace {

// The level of `VexaMediaInitParam::log_level` when nothing is configured.
constexpr int kDefaultLogLevel = 2;

// Log lines of the framework, from any thread. `file` stays open until the process ends.
void writeLogLine(GstDebugCategory* category, GstDebugLevel level, const gchar* file,
                  const gchar* function, gint line, GObject* object, GstDebugMessage* message,
                  gpointer log) {
  if (level > gst_debug_category_get_threshold(category)) {
    return;
  }
  const std::string text =
      takeText(gst_debug_log_get_line(category, level, file, function, line, object, message));
  std::fputs(text.c_str(), static_cast<FILE*>(log));
}

// The path is a fixed name in a directory that everybody may write to: no symbolic link is
// followed.
FILE* openLog(const char* path) {
  const int descriptor =
      open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (descriptor < 0) {
    return nullptr;
  }
  FILE* log = fdopen(descriptor, "a");
  if (log == nullptr) {
    close(descriptor);
    return nullptr;
  }
  std::setvbuf(log, nullptr, _IOLBF, BUFSIZ);
  return log;
}

bool isHttp(const std::string& url) {
  return gst_uri_has_protocol(url.c_str(), "http") == TRUE ||
         gst_uri_has_protocol(url.c_str(), "https") == TRUE;
}

// Pages name URLs with a percent sign that escapes nothing ("?text=100%"). libsoup 3 refuses these.
std::string withoutLonePercent(const std::string& url) {
  constexpr std::size_t kDigits = 2;
  std::string result;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const bool is_escape = i + kDigits < url.size() && g_ascii_isxdigit(url[i + 1]) != FALSE &&
                           g_ascii_isxdigit(url[i + 2]) != FALSE;
    result += url[i] != '%' || is_escape ? std::string(1, url[i]) : "%25";
  }
  return result;
}

}  // namespace

bool ensureFramework() {
  static const bool ready = [] {
    if (gst_init_check(nullptr, nullptr, nullptr) == FALSE) {
      return false;
    }
    GST_DEBUG_CATEGORY_INIT(debug_category, "vexa", 0, "players of the media adaptation platform");
    watchHttpFailures();
    return true;
  }();
  return ready;
}

bool configureFramework(const VexaMediaInitParam& param) {
  if (!ensureFramework()) {
    return false;
  }
  const bool has_config = param.gst_debug != nullptr && param.gst_debug[0] != '\0';
  if (!has_config && param.log_level <= kDefaultLogLevel) {
    return true;
  }
  static std::once_flag redirected;
  std::call_once(redirected, [&param] {
    FILE* log = param.log_path == nullptr ? nullptr : openLog(param.log_path);
    // Without the file it is the framework's own function, which may have been removed before.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(log == nullptr ? gst_debug_log_default : writeLogLine, log, nullptr);
  });
  const int level = CLAMP(param.log_level, GST_LEVEL_NONE, GST_LEVEL_MEMDUMP);
  gst_debug_set_active(TRUE);
  gst_debug_set_default_threshold(static_cast<GstDebugLevel>(level));
  if (has_config) {
    gst_debug_set_threshold_from_string(param.gst_debug, FALSE);
  }
  return true;
}

std::string mediaUri(const std::string& url) {
  if (gst_uri_is_valid(url.c_str()) == TRUE) {
    return isHttp(url) ? withoutLonePercent(url) : url;
  }
  return takeText(gst_filename_to_uri(url.c_str(), nullptr));
}

bool isBlockingFile(const std::string& uri) {
  const std::string path = takeText(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  struct stat status {};
  return !path.empty() && stat(path.c_str(), &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

}  // namespace vexa_gst
