#include "platform/gstreamer/url/limit_converter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using vexa_gst::AtLimit;

struct Passing {
  std::size_t left = 0;
  AtLimit at_limit = AtLimit::kFail;
  std::shared_ptr<const std::atomic<bool>> is_over;
};

struct VexaLimitConverter {
  GObject parent;
  Passing* passing;
};

struct VexaLimitConverterClass {
  GObjectClass parent;
};

void initInterface(GConverterIface* type);

G_DEFINE_TYPE_WITH_CODE(VexaLimitConverter, vexa_limit_converter, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_CONVERTER, initInterface))

Passing* passingOf(gpointer instance) {
  return static_cast<VexaLimitConverter*>(instance)->passing;
}

GConverterResult fail(GError** error, GIOErrorEnum code, const char* reason) {
  g_set_error_literal(error, G_IO_ERROR, code, reason);
  return G_CONVERTER_ERROR;
}

GConverterResult convert(GConverter* converter, const void* input, gsize input_size, void* output,
                         gsize output_size, GConverterFlags flags, gsize* bytes_read,
                         gsize* bytes_written, GError** error) {
  Passing* const passing = passingOf(converter);
  if (*passing->is_over) {
    return fail(error, G_IO_ERROR_CANCELLED, "the pipeline is stopped");
  }
  if (passing->left == 0 && input_size > 0 && passing->at_limit == AtLimit::kFail) {
    return fail(error, G_IO_ERROR_FAILED, "the body is too long");
  }
  const std::size_t size = std::min({input_size, output_size, passing->left});
  if (size > 0) {
    std::memcpy(output, input, size);
  }
  passing->left -= size;
  *bytes_read = size;
  *bytes_written = size;
  const bool is_at_end = (flags & G_CONVERTER_INPUT_AT_END) != 0 && size == input_size;
  if (is_at_end || (passing->left == 0 && passing->at_limit == AtLimit::kEnd)) {
    return G_CONVERTER_FINISHED;
  }
  return size > 0 ? G_CONVERTER_CONVERTED
                  : fail(error, G_IO_ERROR_PARTIAL_INPUT, "more is to come");
}

void reset(GConverter* /*converter*/) {}

void finalize(GObject* object) {
  delete passingOf(object);
  G_OBJECT_CLASS(vexa_limit_converter_parent_class)->finalize(object);
}

void initInterface(GConverterIface* type) {
  type->convert = convert;
  type->reset = reset;
}

void vexa_limit_converter_init(VexaLimitConverter* converter) { converter->passing = new Passing; }

void vexa_limit_converter_class_init(VexaLimitConverterClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize;
}

}  // namespace

namespace vexa_gst {

GConverter* makeLimitConverter(std::size_t size, AtLimit at_limit,
                               std::shared_ptr<const std::atomic<bool>> is_over) {
  const gpointer converter = g_object_new(vexa_limit_converter_get_type(), nullptr);
  *passingOf(converter) = {size, at_limit, std::move(is_over)};
  return G_CONVERTER(converter);
}

}  // namespace vexa_gst
