#include "platform/gstreamer/url/download_file.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

namespace {

constexpr char kDownload[] = "download";
constexpr char kLocation[] = "temp-location";
constexpr char kNames[] = "/vexa-film-XXXXXX";
constexpr guint64 kReserve = guint64{64} * 1024 * 1024;  // for others
constexpr guint64 kMaxTemporary = guint64{16} * 1024 * 1024;
constexpr int kPrivate = 0700;
constexpr const char* kSegmented[] = {"application/x-hls", "application/dash+xml",
                                      "application/vnd.ms-sstr+xml"};

bool hasRoom(const char* directory, guint64 size) {
  struct statvfs room {};
  return g_mkdir_with_parents(directory, kPrivate) == 0 && access(directory, W_OK | X_OK) == 0 &&
         statvfs(directory, &room) == 0 &&
         guint64{room.f_bavail} * room.f_frsize >= size + kReserve;
}

// Empty: none.
std::string directoryFor(guint64 size) {
  if (hasRoom(g_get_user_cache_dir(), size)) {
    return g_get_user_cache_dir();
  }
  return size <= kMaxTemporary && hasRoom(g_get_tmp_dir(), size) ? g_get_tmp_dir() : "";
}

// As urisourcebin decides. Local files are read where they are, and segmented media piece by piece.
bool isDownloaded(GstElement* typefind, GstElement* source, GstCaps* caps) {
  gboolean is_wanted = FALSE;
  if (hasProperty(source, kDownload)) {
    g_object_get(source, kDownload, &is_wanted, nullptr);
  }
  const GstStructure* type = gst_caps_get_structure(caps, 0);
  if (is_wanted == FALSE ||
      std::any_of(std::begin(kSegmented), std::end(kSegmented), [type](const char* name) {
        return gst_structure_has_name(type, name) == TRUE;
      })) {
    return false;
  }
  const GstRef<GstQuery> query(gst_query_new_scheduling());
  const GstRef<GstPad> pad(gst_element_get_static_pad(typefind, "sink"));
  GstSchedulingFlags flags{};
  if (gst_pad_peer_query(pad.get(), query.get()) == TRUE) {
    gst_query_parse_scheduling(query.get(), &flags, nullptr, nullptr, nullptr);
  }
  return (flags & GST_SCHEDULING_FLAG_BANDWIDTH_LIMITED) != 0;
}

void onLocation(GstElement* download_buffer, GParamSpec* /*property*/, gpointer /*data*/) {
  gchar* location = nullptr;
  g_object_get(download_buffer, kLocation, &location, nullptr);
  const std::string path = takeText(location);
  if (!path.empty()) {
    unlink(path.c_str());
  }
}

using ReadEnd = std::shared_ptr<std::atomic<guint64>>;

// A probe for blocking is called before the read, which may wait; this one never blocks.
GstPadProbeReturn onRead(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer read_end) {
  **static_cast<ReadEnd*>(read_end) =
      GST_PAD_PROBE_INFO_OFFSET(info) + GST_PAD_PROBE_INFO_SIZE(info);
  return GST_PAD_PROBE_PASS;
}

}  // namespace

void DownloadFile::watch(const std::shared_ptr<DownloadFile>& file, GstElement* typefind) {
  g_signal_connect_data(
      typefind, "have-type", G_CALLBACK(onType), new std::shared_ptr<DownloadFile>(file),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<DownloadFile>*>(data); },
      static_cast<GConnectFlags>(0));
}

void DownloadFile::setUp(GstElement* download_buffer) {
  const vexa::MutexLock lock(mutex_);
  if (!directory_.empty()) {
    g_object_set(download_buffer, "temp-template", (directory_ + kNames).c_str(), nullptr);
  }
  g_object_set(download_buffer, "temp-remove", FALSE, nullptr);
  g_signal_connect(download_buffer, "notify::temp-location", G_CALLBACK(onLocation), nullptr);
  const GstRef<GstPad> output(gst_element_get_static_pad(download_buffer, "src"));
  constexpr auto kReads =
      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_PULL | GST_PAD_PROBE_TYPE_BLOCK);
  gst_pad_add_probe(output.get(), kReads, onRead, new ReadEnd(read_end_),
                    [](gpointer data) { delete static_cast<ReadEnd*>(data); });
}

std::optional<GstClockTime> DownloadFile::timeAhead(GstElement* download_buffer) const {
  const GstRef<GstQuery> query(gst_query_new_buffering(GST_FORMAT_BYTES));
  gint rate = 0;
  if (gst_element_query(download_buffer, query.get()) == TRUE) {
    gst_query_parse_buffering_stats(query.get(), nullptr, &rate, nullptr, nullptr);
  }
  if (rate <= 0) {
    return std::nullopt;
  }
  const auto read_end = static_cast<gint64>(*read_end_);
  for (guint i = 0; i < gst_query_get_n_buffering_ranges(query.get()); ++i) {
    gint64 start = 0;
    gint64 stop = 0;
    gst_query_parse_nth_buffering_range(query.get(), i, &start, &stop);
    if (start <= read_end && read_end < stop) {
      return gst_util_uint64_scale(static_cast<guint64>(stop - read_end), GST_SECOND,
                                   static_cast<guint64>(rate));
    }
  }
  return 0;
}

void DownloadFile::onType(GstElement* typefind, guint /*probability*/, GstCaps* caps,
                          gpointer file) {
  const auto& shared = *static_cast<std::shared_ptr<DownloadFile>*>(file);
  const GstRef<GstElement> source(GST_ELEMENT(gst_element_get_parent(typefind)));
  gint64 size = -1;
  if (source == nullptr || !isDownloaded(typefind, source.get(), caps) ||
      gst_element_query_duration(typefind, GST_FORMAT_BYTES, &size) == FALSE || size <= 0) {
    return;
  }
  const std::string directory = directoryFor(static_cast<guint64>(size));
  if (directory.empty()) {
    noteWarning(std::string("the film is not kept while it plays: no room in ") +
                g_get_user_cache_dir());
    g_object_set(source.get(), kDownload, FALSE, nullptr);
  }
  const vexa::MutexLock lock(shared->mutex_);
  shared->directory_ = directory;
}

}  // namespace vexa_gst
