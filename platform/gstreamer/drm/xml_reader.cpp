#include "platform/gstreamer/drm/xml_reader.h"

#include <glib.h>

#include <memory>

#include "platform/gstreamer/base/gst_ref.h"

namespace vexa_gst {

namespace {

constexpr size_t kMaxDepth = 32;
// Above this size nothing is read: real documents stay below a hundredth of it.
constexpr size_t kMaxSize = 4 << 20;

struct Reader {
  std::vector<XmlElement> elements;
  std::vector<size_t> open;  // indices of the elements that surround the present place
};

std::string localName(const gchar* name) {
  const std::string_view text = name;
  return std::string(text.substr(text.rfind(':') + 1));
}

void onStart(GMarkupParseContext* /*context*/, const gchar* name, const gchar** attribute_names,
             const gchar** attribute_values, gpointer data, GError** error) {
  auto* reader = static_cast<Reader*>(data);
  if (reader->open.size() >= kMaxDepth) {
    g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "nested too deep");
    return;
  }
  XmlElement element;
  if (!reader->open.empty()) {
    element.path = reader->elements[reader->open.back()].path + '/';
  }
  element.path += localName(name);
  for (; *attribute_names != nullptr; ++attribute_names, ++attribute_values) {
    element.attributes.emplace_back(localName(*attribute_names), *attribute_values);
  }
  reader->open.push_back(reader->elements.size());
  reader->elements.push_back(std::move(element));
}

void onEnd(GMarkupParseContext* /*context*/, const gchar* /*name*/, gpointer data,
           GError** /*error*/) {
  static_cast<Reader*>(data)->open.pop_back();
}

void onText(GMarkupParseContext* /*context*/, const gchar* text, gsize size, gpointer data,
            GError** /*error*/) {
  auto* reader = static_cast<Reader*>(data);
  if (!reader->open.empty()) {
    reader->elements[reader->open.back()].text.append(text, size);
  }
}

struct ContextRelease {
  void operator()(GMarkupParseContext* context) const { g_markup_parse_context_free(context); }
};

constexpr GMarkupParser kParser = {onStart, onEnd, onText, nullptr, nullptr};

}  // namespace

const std::string* XmlElement::attribute(std::string_view name) const {
  for (const auto& [key, value] : attributes) {
    if (key == name) {
      return &value;
    }
  }
  return nullptr;
}

bool XmlElement::endsWith(std::string_view path_end) const {
  if (path.size() < path_end.size()) {
    return false;
  }
  const size_t start = path.size() - path_end.size();
  return path.compare(start, path_end.size(), path_end) == 0 &&
         (start == 0 || path[start - 1] == '/');
}

std::optional<std::vector<XmlElement>> readXml(std::string_view document) {
  if (document.empty() || document.size() > kMaxSize) {
    return std::nullopt;
  }
  Reader reader;
  const std::unique_ptr<GMarkupParseContext, ContextRelease> context(
      g_markup_parse_context_new(&kParser, G_MARKUP_TREAT_CDATA_AS_TEXT, &reader, nullptr));
  GError* error = nullptr;
  const bool is_read = g_markup_parse_context_parse(context.get(), document.data(),
                                                    static_cast<gssize>(document.size()), &error) &&
                       g_markup_parse_context_end_parse(context.get(), &error);
  const GstRef<GError> owned_error(error);
  if (!is_read) {
    return std::nullopt;
  }
  return std::move(reader.elements);
}

std::string escapeXml(const std::string& text) {
  return takeText(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())));
}

}  // namespace vexa_gst
