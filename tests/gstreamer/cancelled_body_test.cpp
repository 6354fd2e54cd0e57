#include <arpa/inet.h>
#include <dlfcn.h>
#include <gio/gio.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/gstreamer/url/fetch_guard.h"

namespace {

constexpr int kRequests = 3;

// Sends a short reply to each of `kRequests` connections.
class Server {
 public:
  Server() : listener_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
    listen(listener_, kRequests);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    thread_ = std::thread([this] { serve(); });
  }
  ~Server() {
    thread_.join();
    close(listener_);
  }
  std::string url;

 private:
  void serve() const {
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    for (int i = 0; i < kRequests; ++i) {
      const int connection = accept(listener_, nullptr, nullptr);
      char request[4096];
      EXPECT_GT(recv(connection, request, sizeof(request), 0), 0);
      EXPECT_GT(send(connection, reply.data(), reply.size(), MSG_NOSIGNAL), 0);
      close(connection);
    }
  }

  const int listener_;
  std::thread thread_;
};

template <typename Function>
Function find(const char* name) {
  return reinterpret_cast<Function>(dlsym(dlopen("libsoup-3.0.so.0", RTLD_LAZY), name));
}

struct Request {
  GCancellable* cancellable;
  GMainLoop* loop;
  bool is_cancelled;
};

// The reply has come: the request is cancelled before it is taken.
void onReply(GObject* session, GAsyncResult* result, gpointer data) {
  auto* const request = static_cast<Request*>(data);
  g_cancellable_cancel(request->cancellable);
  GError* error = nullptr;
  const auto finish =
      find<GInputStream* (*)(GObject*, GAsyncResult*, GError**)>("soup_session_send_finish");
  EXPECT_EQ(finish(session, result, &error), nullptr);
  request->is_cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) == TRUE;
  g_clear_error(&error);
  g_main_loop_quit(request->loop);
}

// The framework's source, and with it libsoup, are needed to have a request of the guard's.
TEST(CancelledBody, ReplyThatIsNotTakenIsFreed) {
  gst_init(nullptr, nullptr);
  GstElement* const source = gst_element_factory_make("souphttpsrc", nullptr);
  ASSERT_NE(source, nullptr);
  gst_object_ref_sink(source);
  const vexa_gst::FetchGuard guard;
  guard.watchSource(source);
  GstStructure* headers = nullptr;
  g_object_get(source, "extra-headers", &headers, nullptr);
  ASSERT_NE(headers, nullptr);

  const Server server;
  for (int i = 0; i < kRequests; ++i) {
    GObject* const session = find<GObject* (*)()>("soup_session_new")();
    GObject* const message =
        find<GObject* (*)(const char*, const char*)>("soup_message_new")("GET", server.url.c_str());
    find<void (*)(gpointer, const char*, const char*)>("soup_message_headers_replace")(
        find<gpointer (*)(GObject*)>("soup_message_get_request_headers")(message), "Vexa-Fetch",
        gst_structure_get_string(headers, "Vexa-Fetch"));
    Request request{g_cancellable_new(), g_main_loop_new(nullptr, FALSE), false};
    find<void (*)(GObject*, GObject*, int, GCancellable*, GAsyncReadyCallback, gpointer)>(
        "soup_session_send_async")(session, message, 0, request.cancellable, onReply, &request);
    g_main_loop_run(request.loop);
    EXPECT_TRUE(request.is_cancelled);
    while (g_main_context_iteration(nullptr, FALSE) == TRUE) {
    }
    g_object_unref(message);
    g_object_unref(session);
    g_object_unref(request.cancellable);
    g_main_loop_unref(request.loop);
  }
  gst_structure_free(headers);
  gst_object_unref(source);
}

}  // namespace
