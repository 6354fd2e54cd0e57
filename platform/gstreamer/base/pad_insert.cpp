#include "platform/gstreamer/base/pad_insert.h"

namespace vexa_gst {

bool insertBehind(GstPad* pad, GstElement* element, const char* input) {
  GstRef<GstPad> next(gst_pad_get_peer(pad));
  GstRef<GstElement> following(next == nullptr ? nullptr : gst_pad_get_parent_element(next.get()));
  GstRef<GstElement> bin(
      following == nullptr ? nullptr : GST_ELEMENT(gst_element_get_parent(following.get())));
  if (bin == nullptr) {
    return false;
  }
  gst_bin_add(GST_BIN(bin.get()), element);
  gst_element_sync_state_with_parent(element);
  GstRef<GstPad> entry(gst_element_get_static_pad(element, input));
  GstRef<GstPad> exit(gst_element_get_static_pad(element, "src"));
  gst_pad_unlink(pad, next.get());
  gst_pad_link_full(exit.get(), next.get(), GST_PAD_LINK_CHECK_NOTHING);
  gst_pad_link_full(pad, entry.get(), GST_PAD_LINK_CHECK_NOTHING);
  return true;
}

}  // namespace vexa_gst
