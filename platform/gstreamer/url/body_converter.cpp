#include "platform/gstreamer/url/body_converter.h"

#include <utility>

namespace {

using vexa_gst::BodyConverter;

struct VexaBodyConverter {
  GObject parent;
  BodyConverter* converter;
};

struct VexaBodyConverterClass {
  GObjectClass parent;
};

void initInterface(GConverterIface* type);

G_DEFINE_TYPE_WITH_CODE(VexaBodyConverter, vexa_body_converter, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_CONVERTER, initInterface))

BodyConverter*& converterOf(gpointer instance) {
  return static_cast<VexaBodyConverter*>(instance)->converter;
}

GConverterResult convert(GConverter* converter, const void* input, gsize input_size, void* output,
                         gsize output_size, GConverterFlags flags, gsize* bytes_read,
                         gsize* bytes_written, GError** error) {
  const BodyConverter::Step step = converterOf(converter)->convert(
      {static_cast<const char*>(input), input_size}, (flags & G_CONVERTER_INPUT_AT_END) != 0,
      static_cast<char*>(output), output_size);
  if (step.failure != nullptr) {
    g_set_error_literal(error, G_IO_ERROR, step.code, step.failure);
    return G_CONVERTER_ERROR;
  }
  *bytes_read = step.read;
  *bytes_written = step.written;
  return step.is_finished ? G_CONVERTER_FINISHED : G_CONVERTER_CONVERTED;
}

// A body is read once.
void reset(GConverter* /*converter*/) {}

void finalize(GObject* object) {
  delete converterOf(object);
  G_OBJECT_CLASS(vexa_body_converter_parent_class)->finalize(object);
}

void initInterface(GConverterIface* type) {
  type->convert = convert;
  type->reset = reset;
}

void vexa_body_converter_init(VexaBodyConverter* /*converter*/) {}

void vexa_body_converter_class_init(VexaBodyConverterClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize;
}

}  // namespace

namespace vexa_gst {

// Without any progress the stream asks again only when that is called an error.
BodyConverter::Step BodyConverter::awaitMore(std::size_t read) {
  Step step;
  step.read = read;
  if (read == 0) {
    step.failure = "more is to come";
    step.code = G_IO_ERROR_PARTIAL_INPUT;
  }
  return step;
}

GConverter* makeConverter(std::unique_ptr<BodyConverter> converter) {
  const gpointer made = g_object_new(vexa_body_converter_get_type(), nullptr);
  converterOf(made) = converter.release();
  return G_CONVERTER(made);
}

}  // namespace vexa_gst
