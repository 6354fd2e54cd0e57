#include "platform/gstreamer/url/download_gap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gstreamer/base/gst_ref.h"

namespace {

constexpr gint64 kSize = 2'000'000;
constexpr gint64 kPiece = 1000;

// Gives the bytes of a file, all zero, to a downloadbuffer, and records where it seeks.
class Line {
 public:
  explicit Line(GstElement* download)
      : pad_(GST_PAD(gst_object_ref_sink(gst_pad_new("line", GST_PAD_SRC)))),
        peer_(gst_element_get_static_pad(download, "sink")),
        thread_(std::this_thread::get_id()) {
    GST_PAD_ELEMENT_PRIVATE(pad_.get()) = this;
    gst_pad_set_event_function(pad_.get(), onEvent);
    gst_pad_set_query_function(pad_.get(), onQuery);
    EXPECT_EQ(gst_pad_link(pad_.get(), peer_.get()), GST_PAD_LINK_OK);
    gst_pad_set_active(pad_.get(), TRUE);
    gst_pad_push_event(pad_.get(), gst_event_new_stream_start("file"));
  }

  // A piece from where the latest seek led, or after the piece before.
  void sendPiece() {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (needs_segment_) {
      GstSegment segment;
      gst_segment_init(&segment, GST_FORMAT_BYTES);
      segment.start = static_cast<guint64>(position_);
      needs_segment_ = false;
      gst_pad_push_event(pad_.get(), gst_event_new_segment(&segment));
    }
    const gint64 size = std::min(kPiece, kSize - position_);
    if (size > 0) {
      GstBuffer* const piece = gst_buffer_new_allocate(nullptr, static_cast<gsize>(size), nullptr);
      gst_buffer_memset(piece, 0, 0, static_cast<gsize>(size));
      position_ += size;
      gst_pad_push(pad_.get(), piece);
    }
  }

  std::vector<gint64> seeks;
  std::atomic<int> reads{0};  // that were begun

 private:
  static gboolean onEvent(GstPad* pad, GstObject* /*parent*/, GstEvent* event) {
    auto& line = *static_cast<Line*>(GST_PAD_ELEMENT_PRIVATE(pad));
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
      line.seek(event);
    }
    gst_event_unref(event);
    return TRUE;
  }

  void seek(GstEvent* event) {
    gint64 target = 0;
    gst_event_parse_seek(event, nullptr, nullptr, nullptr, nullptr, &target, nullptr, nullptr);
    if (std::this_thread::get_id() == thread_) {
      // The seek to a gap: it isn't through before the reader has asked for something else.
      while (reads < 2) {
        std::this_thread::yield();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    gst_pad_push_event(pad_.get(), gst_event_new_flush_start());
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    gst_pad_push_event(pad_.get(), gst_event_new_flush_stop(TRUE));
    position_ = target;
    needs_segment_ = true;
    seeks.push_back(target);
  }

  static gboolean onQuery(GstPad* pad, GstObject* parent, GstQuery* query) {
    if (GST_QUERY_TYPE(query) != GST_QUERY_DURATION) {
      return gst_pad_query_default(pad, parent, query);
    }
    gst_query_set_duration(query, GST_FORMAT_BYTES, kSize);
    return TRUE;
  }

  const vexa_gst::GstRef<GstPad> pad_;
  const vexa_gst::GstRef<GstPad> peer_;
  const std::thread::id thread_;
  std::recursive_mutex mutex_;  // held while a piece is under way, which may lead to a seek
  gint64 position_ = 0;
  bool needs_segment_ = true;
};

void read(GstPad* pad, gint64 offset, guint size) {
  GstBuffer* piece = nullptr;
  EXPECT_EQ(gst_pad_get_range(pad, static_cast<guint64>(offset), size, &piece), GST_FLOW_OK);
  const vexa_gst::GstRef<GstBuffer> owner(piece);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(gst_buffer_get_size(piece), size);
}

TEST(DownloadGap, ReadDuringTheSeekToAGapIsNotLost) {
  gst_init(nullptr, nullptr);
  const auto download = vexa_gst::makeElement("downloadbuffer");
  ASSERT_NE(download, nullptr);
  const std::string file = testing::TempDir() + "download-gap-XXXXXX";
  g_object_set(download.get(), "temp-template", file.c_str(), nullptr);
  const vexa_gst::GstRef<GstPad> output(gst_element_get_static_pad(download.get(), "src"));
  gst_pad_activate_mode(output.get(), GST_PAD_MODE_PULL, TRUE);
  gst_element_set_state(download.get(), GST_STATE_PLAYING);
  vexa_gst::watchGaps(download.get());

  Line line(download.get());
  line.sendPiece();
  std::atomic<bool> is_read{false};
  std::thread reader([&] {
    line.reads = 1;
    read(output.get(), kSize - 4, 4);
    line.reads = 2;
    read(output.get(), kSize - 20, 16);
    is_read = true;
  });
  while (!is_read) {
    line.sendPiece();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reader.join();
  gst_element_set_state(download.get(), GST_STATE_NULL);
  ASSERT_GE(line.seeks.size(), 3U);
  EXPECT_EQ(line.seeks[0], kSize - 4);
  EXPECT_LT(line.seeks[1], kSize / 2);
  EXPECT_EQ(line.seeks[2], kSize - 20);
}

}  // namespace
