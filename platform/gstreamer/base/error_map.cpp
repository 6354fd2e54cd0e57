#include "platform/gstreamer/base/error_map.h"

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

namespace {

VexaMediaError_e errorOfResource(int code, bool is_network) {
  switch (code) {
    case GST_RESOURCE_ERROR_NOT_FOUND:
      // With a status the server has answered; without one its name has not been found.
      return is_network ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_NOT_FOUND;
    case GST_RESOURCE_ERROR_OPEN_READ:
      return is_network ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_NOT_PERMITTED;
    case GST_RESOURCE_ERROR_READ:
      return is_network ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_CONTENT;
    case GST_RESOURCE_ERROR_NOT_AUTHORIZED:
      return VEXA_MEDIA_ERROR_NOT_PERMITTED;
    case GST_RESOURCE_ERROR_SEEK:
      return VEXA_MEDIA_ERROR_POSITION_UNAVAILABLE;
    case GST_RESOURCE_ERROR_BUSY:
    case GST_RESOURCE_ERROR_NO_SPACE_LEFT:
    case GST_RESOURCE_ERROR_SETTINGS:
    case GST_RESOURCE_ERROR_OPEN_WRITE:
    case GST_RESOURCE_ERROR_WRITE:
      return VEXA_MEDIA_ERROR_RESOURCES;
    default:
      return is_network ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_NOT_FOUND;
  }
}

VexaMediaError_e errorOfStream(int code) {
  switch (code) {
    case GST_STREAM_ERROR_TYPE_NOT_FOUND:
    case GST_STREAM_ERROR_WRONG_TYPE:
    case GST_STREAM_ERROR_CODEC_NOT_FOUND:
    case GST_STREAM_ERROR_NOT_IMPLEMENTED:
    case GST_STREAM_ERROR_FORMAT:
      return VEXA_MEDIA_ERROR_FORMAT;
    case GST_STREAM_ERROR_DECRYPT:
    case GST_STREAM_ERROR_DECRYPT_NOKEY:
      return VEXA_MEDIA_ERROR_NOT_PERMITTED;
    default:
      return VEXA_MEDIA_ERROR_CONTENT;
  }
}

// A source of HTTP whose connection is cut has no better words than these.
bool isCutConnection(GstMessage* message, const GError& error) {
  return error.domain == GST_STREAM_ERROR && error.code == GST_STREAM_ERROR_FAILED &&
         GST_IS_ELEMENT(GST_MESSAGE_SRC(message)) == TRUE &&
         hasProperty(GST_ELEMENT(GST_MESSAGE_SRC(message)), "user-agent");
}

}  // namespace

VexaMediaError_e errorOfHttpStatus(int status) {
  switch (status) {
    case 0:
      return VEXA_MEDIA_ERROR_CONNECTION;
    case 401:
    case 402:
    case 403:
    case 407:
    case 451:
      return VEXA_MEDIA_ERROR_NOT_PERMITTED;
    case 416:
      return VEXA_MEDIA_ERROR_POSITION_UNAVAILABLE;
    default:
      break;
  }
  if (status >= 400 && status < 500) {
    return VEXA_MEDIA_ERROR_NOT_FOUND;
  }
  return status >= 500 ? VEXA_MEDIA_ERROR_CONNECTION : VEXA_MEDIA_ERROR_NONE;
}

VexaMediaError_e errorOfMessage(GstMessage* message, bool is_network, int http_status) {
  const GstStructure* details = nullptr;
  gst_message_parse_error_details(message, &details);
  guint detailed_status = 0;
  if (details != nullptr &&
      gst_structure_get_uint(details, "http-status-code", &detailed_status) == TRUE) {
    http_status = static_cast<int>(detailed_status);
  }
  GError* raw = nullptr;
  gst_message_parse_error(message, &raw, nullptr);
  GstRef<GError> error(raw);
  if (is_network && isCutConnection(message, *error)) {
    return VEXA_MEDIA_ERROR_CONNECTION;
  }
  const bool is_resource = error->domain == GST_RESOURCE_ERROR;
  if (is_resource && http_status != kNoHttpStatus) {
    const VexaMediaError_e mapped = errorOfHttpStatus(http_status);
    if (mapped != VEXA_MEDIA_ERROR_NONE) {
      return mapped;
    }
  }
  if (is_resource) {
    return errorOfResource(error->code, is_network);
  }
  if (error->domain == GST_STREAM_ERROR) {
    return errorOfStream(error->code);
  }
  if (error->domain == GST_CORE_ERROR) {
    const bool is_format = error->code == GST_CORE_ERROR_MISSING_PLUGIN ||
                           error->code == GST_CORE_ERROR_NEGOTIATION ||
                           error->code == GST_CORE_ERROR_CAPS;
    return is_format ? VEXA_MEDIA_ERROR_FORMAT : VEXA_MEDIA_ERROR_RESOURCES;
  }
  return VEXA_MEDIA_ERROR_RESOURCES;
}

}  // namespace vexa_gst
