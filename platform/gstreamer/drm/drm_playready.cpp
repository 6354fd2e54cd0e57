#include "platform/gstreamer/drm/drm_playready.h"

#include <glib.h>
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
constexpr uint16_t kRightsHeaderRecord = 1;
constexpr size_t kObjectHead = 6;  // length and record count
constexpr size_t kRecordHead = 4;  // type and length

// Reads from the front of bytes that may end anywhere. After a read beyond the end it stays failed.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : rest_(bytes) {}

  std::string_view take(size_t count) {
    if (count > rest_.size()) {
      failed_ = true;
      rest_ = {};
      return {};
    }
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }
  uint32_t bigEndian(size_t count) {
    uint32_t value = 0;
    for (const char byte : take(count)) {
      value = (value << 8) | static_cast<uint8_t>(byte);
    }
    return value;
  }
  uint32_t littleEndian(size_t count) {
    const std::string_view bytes = take(count);
    uint32_t value = 0;
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
      value = (value << 8) | static_cast<uint8_t>(*byte);
    }
    return value;
  }
  std::string_view rest() const { return rest_; }
  bool failed() const { return failed_; }

 private:
  std::string_view rest_;
  bool failed_ = false;
};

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

// UTF-16LE; an odd byte at the end is none of it. Empty when it is no UTF-16.
std::string toUtf8(std::string_view utf16) {
  std::vector<gunichar2> units(utf16.size() / 2);
  if (units.empty()) {
    return {};
  }
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<gunichar2>(static_cast<uint8_t>(utf16[2 * i]) |
                                      static_cast<uint8_t>(utf16[2 * i + 1]) << 8);
  }
  return takeText(
      g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, nullptr, nullptr));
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

std::optional<std::string_view> playReadyObjectOfBoxes(std::string_view boxes) {
  ByteReader reader(boxes);
  while (!reader.rest().empty()) {
    const size_t size = reader.bigEndian(4);
    const std::string_view type = reader.take(4);
    if (size < 8) {
      return std::nullopt;
    }
    ByteReader box(reader.take(size - 8));
    if (reader.failed()) {
      return std::nullopt;
    }
    if (type != "pssh") {
      continue;
    }
    const uint32_t version = box.bigEndian(1);
    box.take(3);
    const std::string_view system = box.take(sizeof kSystemId);
    if (version > 0) {
      // Key ids in the clear; the header names them too.
      const size_t count = box.bigEndian(4);
      box.take(count > box.rest().size() ? SIZE_MAX : count * sizeof(KeyId));
    }
    const std::string_view data = box.take(box.bigEndian(4));
    if (box.failed()) {
      return std::nullopt;
    }
    if (std::memcmp(system.data(), kSystemId, sizeof kSystemId) == 0) {
      return data;
    }
  }
  return std::nullopt;
}

std::optional<RightsHeader> readPlayReadyObject(std::string_view object) {
  ByteReader reader(object);
  const size_t size = reader.littleEndian(4);
  const uint32_t count = reader.littleEndian(2);
  if (reader.failed() || size < kObjectHead || size > object.size() || size > kMaxObject) {
    return std::nullopt;
  }
  ByteReader records(object.substr(kObjectHead, size - kObjectHead));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t type = records.littleEndian(2);
    size_t length = records.littleEndian(2);
    // A record's length has 16 bits only. The only record is as long as the object says.
    if (count == 1) {
      length = records.rest().size();
    }
    const std::string_view record = records.take(length);
    if (records.failed()) {
      return std::nullopt;
    }
    if (type == kRightsHeaderRecord) {
      return readRightsHeader(toUtf8(record));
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
