#include "platform/gstreamer/base/diagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/logging.h"
#include "base/mutex.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "vexa_diagnostics.h"

namespace vexa_gst {

GstDebugCategory* debug_category = nullptr;

namespace {

constexpr int kWarningSeverity = 1;
constexpr int kErrorSeverity = 2;
constexpr char kReason[] = "vexa-reason";  // data of an element
constexpr char kHttpCategory[] = "souphttpsrc";

struct LastError {
  vexa::Mutex mutex;
  std::string words VEXA_GUARDED_BY(mutex);
};
// Never destroyed: event threads may outlive the end of `main`.
LastError& lastError() {
  static auto& last = *new LastError;
  return last;
}

// Texts of servers are part of the words: no control character of theirs reaches a terminal.
std::string oneLine(const std::string& text) {
  std::string line = takeText(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  std::replace_if(
      line.begin(), line.end(), [](unsigned char c) { return c < ' ' || c == 0x7F; }, ' ');
  return line;
}

void keep(const std::string& words) {
  LastError& last = lastError();
  const vexa::MutexLock lock(last.mutex);
  last.words = words;
}

void log(const std::string& line, int severity = kErrorSeverity) {
  if (logging::GetMinLogLevel() <= severity) {
    logging::LogMessage(__FILE__, __LINE__, severity).stream() << line;
  }
}

// What the debug log has shown, else the element's own sentence: the last line of a debug text,
// after the place in the source.
std::string reasonOf(GstObject* source, const std::string& debug) {
  if (source != nullptr) {
    const auto* known = static_cast<const char*>(g_object_get_data(G_OBJECT(source), kReason));
    if (known != nullptr) {
      return known;
    }
  }
  const std::size_t line = debug.rfind('\n');
  return line == std::string::npos ? std::string() : debug.substr(line + 1);
}

// Every line of the framework's debug log that a threshold lets through. The message is formatted
// only for the one function whose lines matter.
void onDebugLine(GstDebugCategory* category, GstDebugLevel /*level*/, const gchar* /*file*/,
                 const gchar* function, gint /*line*/, GObject* object, GstDebugMessage* message,
                 gpointer /*data*/) {
  constexpr char kPrefix[] = "Sending message failed: ";
  if (object == nullptr || std::strcmp(function, "_session_send_cb") != 0 ||
      std::strcmp(gst_debug_category_get_name(category), kHttpCategory) != 0) {
    return;
  }
  const gchar* text = gst_debug_message_get(message);
  if (text != nullptr && g_str_has_prefix(text, kPrefix)) {
    g_object_set_data_full(object, kReason, g_strdup(text + sizeof kPrefix - 1), g_free);
  }
}

// The kind of element, which says more than its name.
std::string kindOf(GstObject* source) {
  const GstElementFactory* factory =
      GST_IS_ELEMENT(source) ? gst_element_get_factory(GST_ELEMENT(source)) : nullptr;
  return factory != nullptr ? GST_OBJECT_NAME(factory) : takeText(gst_object_get_name(source));
}

}  // namespace

void noteError(GstMessage* message) {
  GError* raw_error = nullptr;
  gchar* raw_debug = nullptr;
  gst_message_parse_error(message, &raw_error, &raw_debug);
  GstRef<GError> error(raw_error);
  const std::string debug = takeText(raw_debug);
  const std::string reason = reasonOf(GST_MESSAGE_SRC(message), debug);
  std::string words = kindOf(GST_MESSAGE_SRC(message)) + ": " + error->message;
  if (!reason.empty() && reason != error->message) {
    words += " " + reason;
  }
  keep(oneLine(words));
  log(oneLine(takeText(gst_object_get_path_string(GST_MESSAGE_SRC(message))) + ": " +
              error->message + " (" + debug + ")"));
}

void noteError(const std::string& words) {
  const std::string line = oneLine(words);
  keep(line);
  log(line);
}

void watchHttpFailures() {
  if (std::getenv("GST_DEBUG") != nullptr) {
    return;
  }
  // It would print what is meant for the other function only.
  gst_debug_remove_log_function(gst_debug_log_default);
  gst_debug_add_log_function(onDebugLine, nullptr, nullptr);
  gst_debug_set_threshold_for_name(kHttpCategory, GST_LEVEL_DEBUG);
}

void noteWarning(const std::string& words) { log(oneLine(words), kWarningSeverity); }

void dumpGraph(GstElement* pipeline, const char* moment) {
  GST_DEBUG_BIN_TO_DOT_FILE_WITH_TS(GST_BIN(pipeline), GST_DEBUG_GRAPH_SHOW_ALL, moment);
}

}  // namespace vexa_gst

int vexa_diagnostics_last_error(char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) {
    return -1;
  }
  vexa_gst::LastError& last = vexa_gst::lastError();
  const vexa::MutexLock lock(last.mutex);
  if (last.words.empty()) {
    return -1;
  }
  std::string words = last.words.substr(0, static_cast<std::size_t>(capacity) - 1);
  // Not in the middle of a character.
  const gchar* end = nullptr;
  if (g_utf8_validate(words.data(), static_cast<gssize>(words.size()), &end) == FALSE) {
    words.resize(static_cast<std::size_t>(end - words.data()));
  }
  std::memcpy(buffer, words.c_str(), words.size() + 1);
  return 0;
}
