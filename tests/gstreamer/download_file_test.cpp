#include "platform/gstreamer/url/download_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/gstreamer/base/gst_ref.h"

namespace {

constexpr guint kPiece = 1000;

void send(GstPad* line) {
  gst_pad_push(line, gst_buffer_new_allocate(nullptr, kPiece, nullptr));
  std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the rate of the line
}

void read(GstPad* output, guint64 offset) {
  GstBuffer* piece = nullptr;
  EXPECT_EQ(gst_pad_get_range(output, offset, kPiece, &piece), GST_FLOW_OK);
  gst_clear_buffer(&piece);
}

gboolean statesSize(GstPad* pad, GstObject* parent, GstQuery* query) {
  if (GST_QUERY_TYPE(query) != GST_QUERY_DURATION) {
    return gst_pad_query_default(pad, parent, query);
  }
  gst_query_set_duration(query, GST_FORMAT_BYTES, gint64{1'000'000'000});
  return TRUE;
}

TEST(DownloadFile, TimeAheadCountsFromTheLatestRead) {
  gst_init(nullptr, nullptr);
  const auto download = vexa_gst::makeElement("downloadbuffer");
  ASSERT_NE(download, nullptr);
  const std::string names = testing::TempDir() + "download-file-XXXXXX";
  g_object_set(download.get(), "temp-template", names.c_str(), nullptr);
  vexa_gst::DownloadFile file;
  file.setUp(download.get());
  const vexa_gst::GstRef<GstPad> input(gst_element_get_static_pad(download.get(), "sink"));
  const vexa_gst::GstRef<GstPad> output(gst_element_get_static_pad(download.get(), "src"));
  gst_pad_activate_mode(output.get(), GST_PAD_MODE_PULL, TRUE);
  gst_element_set_state(download.get(), GST_STATE_PLAYING);
  const vexa_gst::GstRef<GstPad> line(
      GST_PAD(gst_object_ref_sink(gst_pad_new("line", GST_PAD_SRC))));
  gst_pad_set_query_function(line.get(), statesSize);
  ASSERT_EQ(gst_pad_link(line.get(), input.get()), GST_PAD_LINK_OK);
  gst_pad_set_active(line.get(), TRUE);
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_BYTES);
  gst_pad_push_event(line.get(), gst_event_new_stream_start("file"));
  gst_pad_push_event(line.get(), gst_event_new_segment(&segment));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  guint64 sent = 0;
  const auto ahead = [&] { return file.timeAhead(download.get()).value_or(0); };
  while (ahead() < 50 * GST_MSECOND && std::chrono::steady_clock::now() < deadline) {
    send(line.get());
    sent += kPiece;
  }
  EXPECT_GE(ahead(), 50 * GST_MSECOND);
  read(output.get(), 0);
  EXPECT_GT(ahead(), 0U);

  // A read that waits has nothing ahead of it.
  std::atomic<bool> is_read{false};
  std::thread reader([&] {
    read(output.get(), sent + kPiece);
    is_read = true;
  });
  while (ahead() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(ahead(), 0U);
  while (!is_read) {
    send(line.get());
  }
  reader.join();
  send(line.get());
  EXPECT_GT(ahead(), 0U);
  gst_element_set_state(download.get(), GST_STATE_NULL);
}

}  // namespace
