#include "platform/gstreamer/url/document_converter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gstreamer/base/diagnostics.h"
#include "platform/gstreamer/url/playlist_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// From the first byte to the last. A server that is silent ends the fetch by itself.
constexpr std::chrono::seconds kDocumentTimeout{15};

// Nothing that a demuxer can parse; it asserts that there is something at all.
constexpr char kRefused[] = "<refused/>";

struct Held {
  std::string document;  // what has come of it; what is to be read once `is_checked`
  std::size_t read = 0;
  bool is_checked = false;
  Clock::time_point deadline = Clock::now() + kDocumentTimeout;
  std::shared_ptr<const std::atomic<bool>> is_over;
};

struct VexaDocumentConverter {
  GObject parent;
  Held* held;
};

struct VexaDocumentConverterClass {
  GObjectClass parent;
};

void initInterface(GConverterIface* type);

G_DEFINE_TYPE_WITH_CODE(VexaDocumentConverter, vexa_document_converter, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_CONVERTER, initInterface))

Held* heldBy(gpointer instance) { return static_cast<VexaDocumentConverter*>(instance)->held; }

// False: more is to come, and `error` says so.
bool collect(Held* held, const void* input, std::size_t size, bool is_at_end, GError** error) {
  held->document.append(static_cast<const char*>(input), size);
  const bool is_too_large = held->document.size() > vexa_gst::kMaxPlaylistSize;
  if (!is_at_end && !is_too_large) {
    if (*held->is_over) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the pipeline is stopped");
    } else if (Clock::now() > held->deadline) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "the document takes too long");
    } else if (size == 0) {
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, "more is to come");
    }
    return false;
  }
  held->document = vexa_gst::safeDocument(std::exchange(held->document, {})).value_or(kRefused);
  held->is_checked = true;
  return true;
}

GConverterResult convert(GConverter* converter, const void* input, gsize input_size, void* output,
                         gsize output_size, GConverterFlags flags, gsize* bytes_read,
                         gsize* bytes_written, GError** error) {
  Held* const held = heldBy(converter);
  *bytes_read = input_size;
  *bytes_written = 0;
  const bool is_at_end = (flags & G_CONVERTER_INPUT_AT_END) != 0;
  GError* reason = nullptr;
  if (!held->is_checked && !collect(held, input, input_size, is_at_end, &reason)) {
    if (reason == nullptr) {
      return G_CONVERTER_CONVERTED;
    }
    g_propagate_error(error, reason);
    return G_CONVERTER_ERROR;
  }
  const std::size_t size = std::min(output_size, held->document.size() - held->read);
  std::memcpy(output, held->document.data() + held->read, size);
  held->read += size;
  *bytes_written = size;
  return held->read == held->document.size() ? G_CONVERTER_FINISHED : G_CONVERTER_CONVERTED;
}

void reset(GConverter* converter) {
  Held* const held = heldBy(converter);
  std::shared_ptr<const std::atomic<bool>> is_over = std::move(held->is_over);
  *held = Held();
  held->is_over = std::move(is_over);
}

void finalize(GObject* object) {
  delete heldBy(object);
  G_OBJECT_CLASS(vexa_document_converter_parent_class)->finalize(object);
}

void initInterface(GConverterIface* type) {
  type->convert = convert;
  type->reset = reset;
}

void vexa_document_converter_init(VexaDocumentConverter* converter) { converter->held = new Held; }

void vexa_document_converter_class_init(VexaDocumentConverterClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize;
}

}  // namespace

namespace vexa_gst {

GConverter* makeDocumentConverter(std::shared_ptr<const std::atomic<bool>> is_over) {
  const gpointer converter = g_object_new(vexa_document_converter_get_type(), nullptr);
  heldBy(converter)->is_over = std::move(is_over);
  return G_CONVERTER(converter);
}

}  // namespace vexa_gst
