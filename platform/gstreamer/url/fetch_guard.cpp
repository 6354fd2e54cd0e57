#include "platform/gstreamer/url/fetch_guard.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/base/registry.h"
#include "platform/gstreamer/url/cancelled_body.h"
#include "platform/gstreamer/url/chunk_converter.h"
#include "platform/gstreamer/url/document_converter.h"
#include "platform/gstreamer/url/index_converter.h"
#include "platform/gstreamer/url/limit_converter.h"

// The framework loads libsoup at run time, so it is looked up
// and not linked.
namespace vexa_gst {

namespace {

constexpr char kLibrary[] = "libsoup-3.0.so.0";
constexpr char kUserAgent[] = "User-Agent";
constexpr char kRange[] = "Range";
constexpr char kContentEncoding[] = "Content-Encoding";
constexpr char kTransferEncoding[] = "Transfer-Encoding";
constexpr char kConnectionType[] = "SoupFilterInputStream";
constexpr char kSourceMark[] = "Vexa-Fetch";
constexpr char kReadsBoxes = 'b';  // after the number of a mark
constexpr char kExtraHeaders[] = "extra-headers";
constexpr char kFetch[] = "vexa-fetch";  // a request's data

// More than any segment has; a key and an index come with the same kind of request.
constexpr std::size_t kMaxMediaSize = std::size_t{128} * 1024 * 1024;
constexpr long long kMaxIndexSize = 1'048'576;
constexpr guint kWholeFile = 200;  // the status of a reply
constexpr std::size_t kMaxRedirectionSize = std::size_t{1024} * 1024;

// The stages of a body on its way. libsoup publishes neither these nor the interface below.
constexpr int kContentEncodingStage = 4;
constexpr int kBodyDataStage = 5;

// libsoup's `SoupContentProcessorInterface`, the same since 2.40.
struct ContentProcessor {
  GTypeInterface parent;
  int stage;
  // Null: the body stays as it is.
  GInputStream* (*wrap_input)(gpointer processor, GInputStream* body, GObject* message,
                              GError** error);
};

// What a request belongs to.
struct Fetch {
  std::shared_ptr<FetchState> state;
  bool is_demuxers = false;
  bool reads_boxes = false;
  bool may_be_index = false;  // of a file of segments
  long long last = -1;        // byte of the range that is requested; -1: none
};

// What is used of libsoup, written before the hook is there.
struct Library {
  GType (*session_type)() = nullptr;
  GType (*decoder_type)() = nullptr;  // unpacks bodies
  gboolean (*has_feature)(gpointer session, GType feature) = nullptr;
  void (*add_feature)(gpointer session, gpointer feature) = nullptr;
  gboolean (*is_disabled)(gpointer message, GType feature) = nullptr;
  gpointer (*request_headers)(gpointer message) = nullptr;
  gpointer (*response_headers)(gpointer message) = nullptr;
  const char* (*header)(gpointer headers, const char* name) = nullptr;
  void (*replace_header)(gpointer headers, const char* name, const char* value) = nullptr;
  void (*remove_header)(gpointer headers, const char* name) = nullptr;
};

Library library;
gpointer guard = nullptr;  // the feature of all sessions; it lives as long as the process

// Never destroyed: the framework's threads may outlive static objects.
Registry<FetchState>& states() {
  static auto* const all = new Registry<FetchState>;
  return *all;
}

// What no page can guess: requests of a browser must not look like a demuxer's.
const std::string& markStart() {
  static const std::string start =
      "vexa-fetch-" + std::to_string(g_random_int()) + std::to_string(g_random_int()) + "/";
  return start;
}

// The demuxers let everything be unpacked but media, which some servers pack all the same.
bool isPackedMedia(GObject* message) {
  const char* encoding = library.header(library.response_headers(message), kContentEncoding);
  return encoding != nullptr && g_ascii_strcasecmp(encoding, "gzip") == 0;
}

// What the chunks of `body` are read from; null when it has none.
GInputStream* chunkedConnection(GInputStream* body, GObject* message) {
  const char* encoding = library.header(library.response_headers(message), kTransferEncoding);
  if (encoding == nullptr || g_ascii_strcasecmp(encoding, "chunked") != 0) {
    return nullptr;
  }
  while (body != nullptr && !g_str_equal(G_OBJECT_TYPE_NAME(body), kConnectionType)) {
    body = G_IS_FILTER_INPUT_STREAM(body)
               ? g_filter_input_stream_get_base_stream(G_FILTER_INPUT_STREAM(body))
               : nullptr;
  }
  return G_IS_POLLABLE_INPUT_STREAM(body) ? body : nullptr;
}

// A server without ranges sends the whole file: it ends with the range. The demuxer drops what
// comes before that, and asserts that no media comes after a header.
GConverter* makeMediaConverter(const Fetch& fetch,
                               const std::shared_ptr<const std::atomic<bool>>& is_over,
                               guint status) {
  std::unique_ptr<BoxWalker> boxes;
  if (fetch.reads_boxes) {
    const auto last = static_cast<std::uint64_t>(fetch.last);
    boxes = std::make_unique<BoxWalker>(fetch.last < 0 || !fetch.state->headers.hasEnd(last));
  }
  const bool is_whole =
      status == kWholeFile && fetch.last >= 0 && fetch.last < static_cast<long long>(kMaxMediaSize);
  return is_whole ? makeLimitConverter(static_cast<std::size_t>(fetch.last) + 1, AtLimit::kEnd,
                                       is_over, std::move(boxes))
                  : makeLimitConverter(kMaxMediaSize, AtLimit::kFail, is_over, std::move(boxes));
}

// What `body` goes through, in that order. Whoever takes them owns them.
std::vector<GConverter*> convertersFor(const Fetch& fetch, GInputStream* body, GObject* message) {
  gchar* method = nullptr;
  guint status = 0;
  g_object_get(message, "method", &method, "status-code", &status, nullptr);
  const bool is_get = takeText(method) == "GET";
  const std::shared_ptr<std::atomic<bool>> is_over(fetch.state, &fetch.state->is_over);
  if (status / 100 == 3) {
    return {makeLimitConverter(kMaxRedirectionSize, AtLimit::kEnd, is_over)};
  }
  if (!fetch.is_demuxers) {
    GInputStream* const connection = chunkedConnection(body, message);
    return connection == nullptr ? std::vector<GConverter*>{}
                                 : std::vector<GConverter*>{makeChunkConverter(connection)};
  }
  const bool is_media = library.is_disabled(message, library.decoder_type()) == TRUE;
  if (is_get && !is_media) {
    return {makeDocumentConverter(is_over, {fetch.state, &fetch.state->headers})};
  }
  std::vector<GConverter*> converters;
  if (is_get && isPackedMedia(message)) {
    converters.push_back(G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP)));
  }
  converters.push_back(makeMediaConverter(fetch, is_over, status));
  if (fetch.may_be_index) {
    converters.push_back(makeIndexConverter());
  }
  return converters;
}

// Null: the body stays as it is.
GInputStream* wrapInput(gpointer /*processor*/, GInputStream* body, GObject* message,
                        GError** /*error*/) {
  const auto* fetch = static_cast<Fetch*>(g_object_get_data(message, kFetch));
  if (fetch == nullptr) {
    return nullptr;
  }
  GInputStream* stream = nullptr;
  for (GConverter* converter : convertersFor(*fetch, body, message)) {
    GInputStream* converted =
        g_converter_input_stream_new(stream == nullptr ? body : stream, converter);
    g_object_unref(converter);
    g_clear_object(&stream);
    stream = converted;
  }
  return stream;
}

void initProcessor(gpointer type, gpointer /*data*/) {
  auto* const processor = static_cast<ContentProcessor*>(type);
  processor->stage = kBodyDataStage;
  processor->wrap_input = wrapInput;
}

// The value of a header that begins with a mark; empty for any other.
std::string markIn(gpointer headers, const char* name) {
  const char* value = library.header(headers, name);
  const std::string text = value == nullptr ? "" : value;
  return text.compare(0, markStart().size(), markStart()) == 0 ? text : "";
}

// Looks at a range with an end. One without bytes, that of the entry which `makeIndexConverter`
// adds, becomes one of the byte before it, for a server refuses it; the demuxer drops that byte.
void readRange(gpointer headers, Fetch* fetch) {
  const char* range = library.header(headers, kRange);
  long long first = 0;
  long long last = 0;
  if (range == nullptr || sscanf(range, "bytes=%lld-%lld", &first, &last) != 2) {
    return;
  }
  fetch->may_be_index = last - first < kMaxIndexSize;
  fetch->last = last;
  if (last == first - 1) {
    const std::string end = std::to_string(last);
    library.replace_header(headers, kRange, ("bytes=" + end + "-" + end).c_str());
  }
}

// Makes the headers those that are to be sent. False: `message` is not ours.
bool takeMark(gpointer message, Fetch* fetch) {
  const gpointer headers = library.request_headers(message);
  std::string mark = markIn(headers, kSourceMark);
  if (!mark.empty()) {
    library.remove_header(headers, kSourceMark);
  } else {
    mark = markIn(headers, kUserAgent);
    if (mark.empty()) {
      return false;
    }
    fetch->is_demuxers = true;
    const std::string agent = mark.substr(mark.find(' ') + 1);
    agent.empty() ? library.remove_header(headers, kUserAgent)
                  : library.replace_header(headers, kUserAgent, agent.c_str());
    readRange(headers, fetch);
  }
  const char* number = mark.c_str() + markStart().size();
  char* end = nullptr;
  const auto handle = static_cast<std::uintptr_t>(std::strtoull(number, &end, 10));
  fetch->state = states().find(reinterpret_cast<void*>(handle));
  fetch->reads_boxes = *end == kReadsBoxes;
  if (fetch->state == nullptr) {
    // A pipeline that is gone fetches nothing more.
    fetch->state = std::make_shared<FetchState>();
    fetch->state->is_over = true;
  }
  return true;
}

// libsoup holds a session's features for each of its requests, from its beginning to its end: the
// request that is beginning must not let go of what it does not hold yet.
void addGuard(gpointer session) {
  if (library.has_feature(session, G_OBJECT_TYPE(guard)) == FALSE) {
    g_object_ref(guard);
    library.add_feature(session, guard);
  }
}

// On the thread of the session, before the request is sent. `values`: the session, its message.
gboolean onRequestQueued(GSignalInvocationHint* /*hint*/, guint /*count*/, const GValue* values,
                         gpointer /*data*/) {
  auto* const message = static_cast<GObject*>(g_value_get_object(&values[1]));
  Fetch fetch;
  if (takeMark(message, &fetch)) {
    g_object_set_data_full(message, kFetch, new Fetch(std::move(fetch)),
                           [](gpointer data) { delete static_cast<Fetch*>(data); });
    addGuard(g_value_get_object(&values[0]));
    guardCancelledBody(message);
  }
  return TRUE;
}

template <typename Function>
bool find(void* handle, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(handle, name));
  return *function != nullptr;
}

bool findLibrary(void* handle) {
  return find(handle, "soup_session_get_type", &library.session_type) &&
         find(handle, "soup_content_decoder_get_type", &library.decoder_type) &&
         find(handle, "soup_session_has_feature", &library.has_feature) &&
         find(handle, "soup_session_add_feature", &library.add_feature) &&
         find(handle, "soup_message_is_feature_disabled", &library.is_disabled) &&
         find(handle, "soup_message_get_request_headers", &library.request_headers) &&
         find(handle, "soup_message_get_response_headers", &library.response_headers) &&
         find(handle, "soup_message_headers_get_one", &library.header) &&
         find(handle, "soup_message_headers_replace", &library.replace_header) &&
         find(handle, "soup_message_headers_remove", &library.remove_header);
}

// libsoup's own processor shows whether the interface is laid out as above. 0: it is not.
GType findProcessor() {
  const gpointer decoder = g_type_class_ref(library.decoder_type());
  const GType processor = g_type_from_name("SoupContentProcessor");
  const auto* known = static_cast<ContentProcessor*>(
      processor == 0 ? nullptr : g_type_interface_peek(decoder, processor));
  Dl_info own{};
  Dl_info theirs{};
  const bool is_known = known != nullptr && known->stage == kContentEncodingStage &&
                        dladdr(reinterpret_cast<void*>(library.decoder_type), &own) != 0 &&
                        dladdr(reinterpret_cast<void*>(known->wrap_input), &theirs) != 0 &&
                        own.dli_fbase == theirs.dli_fbase;
  return is_known ? processor : 0;
}

bool install(void* handle) {
  const GType processor = findLibrary(handle) ? findProcessor() : 0;
  const GType feature = g_type_from_name("SoupSessionFeature");
  if (processor == 0 || feature == 0) {
    return false;
  }
  GTypeInfo type{};
  type.class_size = sizeof(GObjectClass);
  type.instance_size = sizeof(GObject);
  const GType guard_type =
      g_type_register_static(G_TYPE_OBJECT, "VexaFetchGuard", &type, static_cast<GTypeFlags>(0));
  const GInterfaceInfo of_feature{};
  const GInterfaceInfo of_processor{initProcessor, nullptr, nullptr};
  g_type_add_interface_static(guard_type, feature, &of_feature);
  g_type_add_interface_static(guard_type, processor, &of_processor);
  guard = g_object_new(guard_type, nullptr);
  g_type_class_ref(library.session_type());
  g_signal_add_emission_hook(g_signal_lookup("request-queued", library.session_type()), 0,
                             onRequestQueued, nullptr, nullptr);
  return true;
}

// The library is loaded with the first element that uses it.
bool isInstalled() {
  void* const handle = dlopen(kLibrary, RTLD_LAZY | RTLD_NOLOAD);
  static std::atomic<bool> is_warned{false};
  bool is_installed = false;
  if (handle != nullptr) {
    static const bool is_done = install(handle);
    is_installed = is_done;
  }
  if (!is_installed && !is_warned.exchange(true)) {
    noteWarning("what demuxers fetch is not looked at: unknown HTTP library");
  }
  return is_installed;
}

std::string makeMark(const void* handle, bool reads_boxes = false) {
  return markStart() + std::to_string(reinterpret_cast<std::uintptr_t>(handle)) +
         (reads_boxes ? std::string(1, kReadsBoxes) : "") + " ";
}

}  // namespace

FetchGuard::FetchGuard() : state_(std::make_shared<FetchState>()), handle_(states().add(state_)) {}

FetchGuard::~FetchGuard() { states().take(handle_); }

void FetchGuard::watchSource(GstElement* source) const {
  if (!hasProperty(source, kExtraHeaders) || !isInstalled()) {
    return;
  }
  GstStructure* headers = nullptr;
  g_object_get(source, kExtraHeaders, &headers, nullptr);
  if (headers == nullptr) {
    headers = gst_structure_new_empty(kExtraHeaders);
  }
  gst_structure_set(headers, kSourceMark, G_TYPE_STRING, makeMark(handle_).c_str(), nullptr);
  g_object_set(source, kExtraHeaders, headers, nullptr);
  gst_structure_free(headers);
}

std::string FetchGuard::demuxerAgent(const std::string& user_agent, bool reads_boxes) const {
  return isInstalled() ? makeMark(handle_, reads_boxes) + user_agent : user_agent;
}

}  // namespace vexa_gst
