#include "platform/gstreamer/drm/drm_playready.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gstreamer/drm/xml_reader.h"

namespace {

using vexa_gst::KeyId;
using vexa_gst::playReadyObjectOfBoxes;
using vexa_gst::readPlayReadyObject;
using vexa_gst::RightsHeader;

const std::string kSystem = "\x9A\x04\xF0\x79\x98\x40\x42\x86\xAB\x92\xE6\x5B\xE0\x88\x5F\x95";
const std::string kOtherSystem(16, '\x11');
// The GUID 13121110-1514-1716-1819-1a1b1c1d1e1f, and the same key id as a big-endian UUID.
constexpr char kGuid[] = "EBESExQVFhcYGRobHB0eHw==";
constexpr KeyId kId = {0x13, 0x12, 0x11, 0x10, 0x15, 0x14, 0x17, 0x16,
                       0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};

std::string big32(size_t value) {
  std::string bytes;
  for (const int shift : {24, 16, 8, 0}) {
    bytes += static_cast<char>(value >> shift);
  }
  return bytes;
}

std::string little(size_t value, size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) {
    bytes += static_cast<char>(value >> 8 * i);
  }
  return bytes;
}

std::string boxOf(const std::string& type, const std::string& body) {
  return big32(body.size() + 8) + type + body;
}

std::string protectionBox(int version, const std::string& system, const std::string& data) {
  const std::string key_ids = version > 0 ? big32(2) + std::string(32, 'k') : "";
  return boxOf("pssh", std::string(1, static_cast<char>(version)) + std::string(3, '\0') + system +
                           key_ids + big32(data.size()) + data);
}

std::string utf16(const std::string& text) {
  std::string bytes;
  for (const char c : text) {
    bytes += {c, '\0'};
  }
  return bytes;
}

std::string recordOf(size_t type, const std::string& data) {
  return little(type, 2) + little(data.size(), 2) + data;
}

std::string objectOf(const std::vector<std::string>& records) {
  std::string body;
  for (const std::string& record : records) {
    body += record;
  }
  return little(body.size() + 6, 4) + little(records.size(), 2) + body;
}

std::string objectOfHeader(const std::string& header) {
  return objectOf({recordOf(1, utf16(header))});
}

std::string headerOf(const std::string& data) {
  return "<WRMHEADER xmlns=\"urn:x\" version=\"4.0.0.0\"><DATA>" + data + "</DATA></WRMHEADER>";
}

TEST(PlayReadyObjectOfBoxes, IsTheDataOfTheFirstBoxOfPlayReady) {
  const std::string good = protectionBox(0, kSystem, "object");
  struct Case {
    const char* name;
    std::string boxes;
    const char* object;  // null: nothing
  };
  const Case cases[] = {
      {"version 0", good, "object"},
      {"version 1 with key ids", protectionBox(1, kSystem, "object"), "object"},
      {"another system first", protectionBox(0, kOtherSystem, "x") + good, "object"},
      {"another box first", boxOf("free", "x") + good, "object"},
      {"two of PlayReady", good + protectionBox(0, kSystem, "second"), "object"},
      {"another system only", protectionBox(0, kOtherSystem, "x"), nullptr},
      {"no box", "", nullptr},
      {"a box smaller than its head", big32(7) + "free" + good, nullptr},
      {"a box beyond the end", big32(good.size() + 1) + good.substr(4), nullptr},
      {"more key ids than the box holds", good.substr(0, 8) + "\1" + good.substr(9), nullptr},
      {"data beyond the box", good.substr(0, 28) + big32(7) + good.substr(32), nullptr},
      {"a damaged box of another system first", big32(12) + "pssh" + big32(0) + good, nullptr},
  };
  for (const Case& c : cases) {
    const auto object = playReadyObjectOfBoxes(c.boxes);
    ASSERT_EQ(object.has_value(), c.object != nullptr) << c.name;
    EXPECT_EQ(object.value_or(""), c.object == nullptr ? "" : c.object) << c.name;
  }
  for (size_t size = 0; size < good.size(); ++size) {
    EXPECT_FALSE(playReadyObjectOfBoxes(std::string_view(good).substr(0, size))) << size;
  }
}

TEST(ReadPlayReadyObject, FindsTheHeaderRecord) {
  const std::string header = headerOf("");
  const std::string record = recordOf(1, utf16(header));
  const std::string one = objectOf({record});
  struct Case {
    const char* name;
    std::string object;
    bool is_read;
  };
  const Case cases[] = {
      {"the only record", one, true},
      {"after another record", objectOf({recordOf(3, "x"), record}), true},
      {"the only record, with a length that has wrapped",
       one.substr(0, 8) + little(2, 2) + one.substr(10), true},
      {"bytes after the object", one + "x", true},
      {"a trailing odd byte", objectOf({recordOf(1, utf16(header) + "x")}), true},
      {"no records", objectOf({}), false},
      {"another record only", objectOf({recordOf(3, "x")}), false},
      {"a record beyond the end", objectOf({recordOf(3, "x"), little(1, 2) + little(9, 2)}), false},
      {"an object beyond the end", little(one.size() + 1, 4) + one.substr(4), false},
      {"an object smaller than its head", little(5, 4) + one.substr(4), false},
      {"a header in UTF-8", objectOf({recordOf(1, header)}), false},
      {"half a surrogate pair", objectOf({recordOf(1, utf16("<WRMHEADER>") + "\x01\xD8")}), false},
      {"another document", objectOfHeader("<HEADER/>"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readPlayReadyObject(c.object).has_value(), c.is_read) << c.name;
  }
  for (size_t size = 0; size < one.size(); ++size) {
    EXPECT_FALSE(readPlayReadyObject(std::string_view(one).substr(0, size))) << size;
  }
}

TEST(ReadPlayReadyObject, KeysOfEveryHeaderVersion) {
  const std::string guid = kGuid;
  struct Case {
    const char* name;
    std::string data;
    size_t keys;
    bool has_checksum;
  };
  const Case cases[] = {
      {"4.0", "<KID>" + guid + "</KID><CHECKSUM>MDEyMzQ1Njc=</CHECKSUM>", 1, true},
      {"4.0 without a checksum", "<KID>" + guid + "</KID>", 1, false},
      {"4.1", "<PROTECTINFO><KID VALUE='" + guid + "' CHECKSUM='MDEyMzQ1Njc='/></PROTECTINFO>", 1,
       true},
      {"4.2",
       "<PROTECTINFO><KIDS><KID VALUE='" + guid + "'/><KID VALUE='" + guid +
           "'/></KIDS></PROTECTINFO>",
       2, false},
      {"an id of 15 bytes", "<KID>EBESExQVFhcYGRobHB0e</KID>", 0, false},
      {"no value", "<PROTECTINFO><KID/></PROTECTINFO>", 0, false},
      {"a checksum of another size", "<KID>" + guid + "</KID><CHECKSUM>MDE=</CHECKSUM>", 1, false},
  };
  for (const Case& c : cases) {
    const auto header = readPlayReadyObject(objectOfHeader(headerOf(c.data)));
    ASSERT_TRUE(header) << c.name;
    ASSERT_EQ(header->keys.size(), c.keys) << c.name;
    for (const auto& key : header->keys) {
      EXPECT_EQ(key.id, kId) << c.name;
      EXPECT_EQ(key.checksum.has_value(), c.has_checksum) << c.name;
    }
  }
}

TEST(ReadPlayReadyObject, HeaderIsKeptWholeWithItsServer) {
  const std::string xml = headerOf("<LA_URL>http://server/?a=1&amp;b=2</LA_URL>");
  const auto header = readPlayReadyObject(objectOfHeader("<?xml version=\"1.0\"?>" + xml));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->xml, xml);
  EXPECT_EQ(header->la_url, "http://server/?a=1&b=2");
}

// The checksum is made by the key 000102...0f, as `openssl enc -aes-128-ecb -nopad` writes it.
TEST(MatchesChecksum, TellsAWrongKey) {
  vexa_gst::KeyDescription description{kId, std::nullopt};
  vexa_gst::ContentKey key{};
  for (size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<uint8_t>(i);
  }
  EXPECT_TRUE(matches(description, key));
  description.checksum = {0x07, 0xFE, 0xEF, 0x74, 0xE1, 0xD5, 0x03, 0x6E};
  EXPECT_TRUE(matches(description, key));
  key[15] ^= 1;
  EXPECT_FALSE(matches(description, key));
}

TEST(LicenceRequest, HoldsTheHeaderAndTheEscapedCustomData) {
  RightsHeader header;
  header.xml = headerOf("");
  for (const std::string& custom : {std::string(), std::string("a <b> & c")}) {
    const auto elements = vexa_gst::readXml(licenceRequest(header, custom));
    ASSERT_TRUE(elements);
    const auto find = [&](const char* end) {
      return std::find_if(elements->begin(), elements->end(),
                          [end](const auto& element) { return element.endsWith(end); });
    };
    const bool is_there =
        find("AcquireLicense/challenge/Challenge/LA/ContentHeader/WRMHEADER") != elements->end();
    EXPECT_TRUE(is_there);
    const auto data = find("LA/CustomData");
    EXPECT_EQ(data == elements->end() ? "" : data->text, custom);
  }
}

TEST(KeysOfAnswer, TakesWholeKeysOnly) {
  const auto answer = [](const std::string& keys) {
    return "<s:Envelope xmlns:s='urn:s'><s:Body><AcquireLicenseResponse><AcquireLicenseResult>"
           "<Response><ClearKeyLicense>" +
           keys +
           "</ClearKeyLicense></Response>"
           "</AcquireLicenseResult></AcquireLicenseResponse></s:Body></s:Envelope>";
  };
  const std::string good =
      "<ContentKey KID='" + std::string(kGuid) + "'>AAECAwQFBgcICQoLDA0ODw==</ContentKey>";
  const auto keys = vexa_gst::keysOfAnswer(answer(good + good));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].id, kId);
  EXPECT_EQ(keys[0].key[15], 15);
  for (const std::string& bad :
       {std::string("<ContentKey>AAECAwQFBgcICQoLDA0ODw==</ContentKey>"),
        std::string("<ContentKey KID='AAE='>AAECAwQFBgcICQoLDA0ODw==</ContentKey>"),
        "<ContentKey KID='" + std::string(kGuid) + "'>AAE=</ContentKey>",
        "<Other>" + good + "</Other>"}) {
    EXPECT_TRUE(vexa_gst::keysOfAnswer(answer(bad)).empty()) << bad;
  }
  EXPECT_TRUE(vexa_gst::keysOfAnswer("<soap:Fault/>").empty());
  EXPECT_TRUE(vexa_gst::keysOfAnswer("").empty());
}

}  // namespace
