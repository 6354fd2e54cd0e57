#include "platform/gstreamer/drm/drm_playready.h"

#include <glib.h>
// Its inline functions read unaligned words, which is undefined behaviour.
#define GST_BYTE_READER_DISABLE_INLINES
#include <gst/base/gstbytereader.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/drm/xml_reader.h"

namespace vexa_gst {

namespace {

constexpr uint8_t kSystemId[16] = {0x9A, 0x04, 0xF0, 0x79, 0x98, 0x40, 0x42, 0x86,
                                   0xAB, 0x92, 0xE6, 0x5B, 0xE0, 0x88, 0x5F, 0x95};

// A real header stays below 15 kB; what is larger than this is not read.
constexpr size_t kMaxObject = 1 << 20;
constexpr size_t kMaxBoxes = 1 << 24;
constexpr uint16_t kRightsHeaderRecord = 1;
constexpr size_t kObjectHead = 6;  // length and record count
constexpr size_t kBoxHead = 8;     // size and type
constexpr size_t kBoxFlags = 3;    // after the version

GstByteReader readerOf(std::string_view bytes) {
  GstByteReader reader;
  gst_byte_reader_init(&reader, reinterpret_cast<const guint8*>(bytes.data()),
                       static_cast<guint>(bytes.size()));
  return reader;
}

// The next `size` bytes, borrowed; nothing when fewer are left.
std::optional<std::string_view> take(GstByteReader* reader, size_t size) {
  const guint8* bytes = nullptr;
  if (size > gst_byte_reader_get_remaining(reader) ||
      gst_byte_reader_get_data(reader, static_cast<guint>(size), &bytes) == FALSE) {
    return std::nullopt;
  }
  return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

template <size_t kSize>
std::optional<std::array<uint8_t, kSize>> readBase64(const std::string& text) {
  gsize size = 0;
  const GstRef<gchar> bytes(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &size)));
  if (bytes == nullptr || size != kSize) {
    return std::nullopt;
  }
  std::array<uint8_t, kSize> value;
  std::memcpy(value.data(), bytes.get(), kSize);
  return value;
}

// Headers write a key id as a GUID: the first three fields little-endian. Its own inverse.
KeyId swapGuid(KeyId id) {
  std::reverse(id.begin(), id.begin() + 4);
  std::reverse(id.begin() + 4, id.begin() + 6);
  std::reverse(id.begin() + 6, id.begin() + 8);
  return id;
}

std::optional<KeyDescription> describeKey(const std::string& id, const std::string* checksum) {
  const auto guid = readBase64<16>(id);
  if (!guid) {
    return std::nullopt;
  }
  KeyDescription key{swapGuid(*guid), std::nullopt};
  if (checksum != nullptr) {
    key.checksum = readBase64<8>(*checksum);
  }
  return key;
}

// From UTF-16LE; a trailing odd byte is ignored. Empty when it is not UTF-16.
std::string toUtf8(std::string_view utf16) {
  const size_t size = utf16.size() / 2 * 2;
  return takeText(g_convert(utf16.data(), static_cast<gssize>(size), "UTF-8", "UTF-16LE", nullptr,
                            nullptr, nullptr));
}

// Version 4.0 writes one key as elements of DATA, 4.1 as an attribute of PROTECTINFO/KID, and from
// 4.2 on there are several below KIDS.
std::optional<RightsHeader> readRightsHeader(const std::string& xml) {
  const auto elements = readXml(xml);
  if (!elements || elements->empty() || elements->front().path != "WRMHEADER") {
    return std::nullopt;
  }
  RightsHeader header;
  const std::string* checksum = nullptr;
  for (const XmlElement& element : *elements) {
    if (element.path == "WRMHEADER/DATA/LA_URL") {
      header.la_url = element.text;
    }
    if (element.path == "WRMHEADER/DATA/CHECKSUM") {
      checksum = &element.text;
    }
  }
  for (const XmlElement& element : *elements) {
    std::optional<KeyDescription> key;
    if (element.path == "WRMHEADER/DATA/KID") {
      key = describeKey(element.text, checksum);
    } else if (element.endsWith("PROTECTINFO/KID") || element.endsWith("PROTECTINFO/KIDS/KID")) {
      const std::string* value = element.attribute("VALUE");
      if (value != nullptr) {
        key = describeKey(*value, element.attribute("CHECKSUM"));
      }
    }
    if (key) {
      header.keys.push_back(*key);
    }
  }
  // It becomes part of another document: without what may stand before it.
  const size_t start = xml.find("<WRMHEADER");
  if (start == std::string::npos) {
    return std::nullopt;
  }
  header.xml = xml.substr(start);
  return header;
}

struct CipherRelease {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

}  // namespace

namespace {

// The data of a `pssh` box of PlayReady; nothing for another system's. False for a damaged box.
bool readProtectionBox(std::string_view body, std::optional<std::string_view>* data) {
  GstByteReader box = readerOf(body);
  guint8 version = 0;
  guint32 key_id_count = 0;
  guint32 size = 0;
  if (gst_byte_reader_get_uint8(&box, &version) == FALSE || !take(&box, kBoxFlags)) {
    return false;
  }
  const auto system = take(&box, sizeof kSystemId);
  if (!system) {
    return false;
  }
  // Key ids in the clear; the header names them too.
  if (version > 0 && (gst_byte_reader_get_uint32_be(&box, &key_id_count) == FALSE ||
                      !take(&box, size_t{key_id_count} * sizeof(KeyId)))) {
    return false;
  }
  if (gst_byte_reader_get_uint32_be(&box, &size) == FALSE) {
    return false;
  }
  const auto content = take(&box, size);
  if (content && std::memcmp(system->data(), kSystemId, sizeof kSystemId) == 0) {
    *data = content;
  }
  return content.has_value();
}

}  // namespace

std::optional<std::string_view> playReadyObjectOfBoxes(std::string_view boxes) {
  if (boxes.size() > kMaxBoxes) {
    return std::nullopt;
  }
  GstByteReader reader = readerOf(boxes);
  std::optional<std::string_view> object;
  while (!object && gst_byte_reader_get_remaining(&reader) > 0) {
    guint32 size = 0;
    if (gst_byte_reader_get_uint32_be(&reader, &size) == FALSE || size < kBoxHead) {
      return std::nullopt;
    }
    const auto type = take(&reader, kBoxHead - sizeof size);
    const auto body = take(&reader, size - kBoxHead);
    if (!type || !body || (*type == "pssh" && !readProtectionBox(*body, &object))) {
      return std::nullopt;
    }
  }
  return object;
}

std::optional<RightsHeader> readPlayReadyObject(std::string_view object) {
  if (object.size() > kMaxBoxes) {
    return std::nullopt;
  }
  GstByteReader reader = readerOf(object);
  guint32 size = 0;
  guint16 count = 0;
  if (gst_byte_reader_get_uint32_le(&reader, &size) == FALSE ||
      gst_byte_reader_get_uint16_le(&reader, &count) == FALSE || size < kObjectHead ||
      size > object.size() || size > kMaxObject) {
    return std::nullopt;
  }
  GstByteReader records = readerOf(object.substr(kObjectHead, size - kObjectHead));
  for (guint16 i = 0; i < count; ++i) {
    guint16 type = 0;
    guint16 length = 0;
    if (gst_byte_reader_get_uint16_le(&records, &type) == FALSE ||
        gst_byte_reader_get_uint16_le(&records, &length) == FALSE) {
      return std::nullopt;
    }
    // A record's length has 16 bits only. The only record is as long as the object says.
    const auto record =
        take(&records, count == 1 ? gst_byte_reader_get_remaining(&records) : length);
    if (!record) {
      return std::nullopt;
    }
    if (type == kRightsHeaderRecord) {
      return readRightsHeader(toUtf8(*record));
    }
  }
  return std::nullopt;
}

bool matches(const KeyDescription& description, const ContentKey& key) {
  if (!description.checksum) {
    return true;
  }
  const KeyId guid = swapGuid(description.id);
  std::array<uint8_t, 32> sealed{};
  int size = 0;
  const std::unique_ptr<EVP_CIPHER_CTX, CipherRelease> cipher(EVP_CIPHER_CTX_new());
  return cipher != nullptr &&
         EVP_EncryptInit_ex(cipher.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) == 1 &&
         EVP_EncryptUpdate(cipher.get(), sealed.data(), &size, guid.data(),
                           static_cast<int>(guid.size())) == 1 &&
         std::equal(description.checksum->begin(), description.checksum->end(), sealed.begin());
}

std::string licenceRequest(const RightsHeader& header, const std::string& custom_data) {
  std::string request =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
      "<AcquireLicense xmlns=\"http://schemas.microsoft.com/DRM/2007/03/protocols\"><challenge>"
      "<Challenge xmlns=\"http://schemas.microsoft.com/DRM/2007/03/protocols/messages\">"
      "<LA xmlns=\"http://schemas.microsoft.com/DRM/2007/03/protocols\"><Version>1</Version>"
      "<ContentHeader>";
  request += header.xml;
  request += "</ContentHeader>";
  if (!custom_data.empty()) {
    request += "<CustomData>" + escapeXml(custom_data) + "</CustomData>";
  }
  request += "</LA></Challenge></challenge></AcquireLicense></soap:Body></soap:Envelope>";
  return request;
}

std::vector<KeyEntry> keysOfAnswer(std::string_view answer) {
  std::vector<KeyEntry> keys;
  const auto elements = readXml(answer);
  if (!elements) {
    return keys;
  }
  for (const XmlElement& element : *elements) {
    if (!element.endsWith("AcquireLicenseResult/Response/ClearKeyLicense/ContentKey")) {
      continue;
    }
    const std::string* id = element.attribute("KID");
    const auto guid = id == nullptr ? std::nullopt : readBase64<16>(*id);
    const auto key = readBase64<16>(element.text);
    if (guid && key) {
      keys.push_back({swapGuid(*guid), *key});
    }
  }
  return keys;
}

}  // namespace vexa_gst
