// Owners for the reference-counted things of GStreamer.
#ifndef PLATFORM_GSTREAMER_BASE_GST_REF_H_
#define PLATFORM_GSTREAMER_BASE_GST_REF_H_

#include <gst/gst.h>

#include <memory>
#include <string>

namespace vexa_gst {

struct GstRelease {
  void operator()(GstElement* object) const { gst_object_unref(object); }
  void operator()(GstPad* object) const { gst_object_unref(object); }
  void operator()(GstBus* object) const { gst_object_unref(object); }
  void operator()(GstStream* object) const { gst_object_unref(object); }
  void operator()(GstStreamCollection* object) const { gst_object_unref(object); }
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
  void operator()(GstTagList* tags) const { gst_tag_list_unref(tags); }
  void operator()(GstSample* sample) const { gst_sample_unref(sample); }
  void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
  void operator()(GstEvent* event) const { gst_event_unref(event); }
  void operator()(GstQuery* query) const { gst_query_unref(query); }
  void operator()(GstMessage* message) const { gst_message_unref(message); }
  void operator()(GstDateTime* time) const { gst_date_time_unref(time); }
  void operator()(GDateTime* time) const { g_date_time_unref(time); }
  void operator()(GError* error) const { g_error_free(error); }
  void operator()(gchar* text) const { g_free(text); }
};

template <typename T>
using GstRef = std::unique_ptr<T, GstRelease>;

// Takes over a text of GLib; null becomes empty.
inline std::string takeText(gchar* text) {
  GstRef<gchar> owner(text);
  return owner ? std::string(owner.get()) : std::string();
}

// True when `element` has a property `name`.
inline bool hasProperty(GstElement* element, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// A new element that the caller owns outright; null when its plugin is not installed.
inline GstRef<GstElement> makeElement(const char* factory) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (element == nullptr) {
    return nullptr;
  }
  return GstRef<GstElement>(GST_ELEMENT(gst_object_ref_sink(element)));
}

}  // namespace vexa_gst

#endif  // PLATFORM_GSTREAMER_BASE_GST_REF_H_
