#include "platform/gstreamer/drm/xml_reader.h"

#include <gtest/gtest.h>

namespace {

using vexa_gst::readXml;
using vexa_gst::XmlElement;

// Every element as `path[name=value]{text}`, one after the other; "refused" when nothing is read.
std::string elementsOf(const std::string& document) {
  const auto elements = readXml(document);
  if (!elements) {
    return "refused";
  }
  std::string all;
  for (const XmlElement& element : *elements) {
    all += element.path;
    for (const auto& [name, value] : element.attributes) {
      all.append("[").append(name).append("=").append(value).append("]");
    }
    all += "{" + element.text + "}";
  }
  return all;
}

std::string nested(size_t depth) {
  std::string document;
  for (size_t i = 0; i < depth; ++i) {
    document.insert(0, "<a>");
    document += "</a>";
  }
  return document;
}

struct ReadCase {
  const char* name;
  std::string document;
  std::string elements;
};

TEST(XmlReader, ElementsInTheOrderOfTheirStartTags) {
  const ReadCase cases[] = {
      {"children", "<a>x<b>y</b>z<c/></a>", "a{xz}a/b{y}a/c{}"},
      {"prefixes are dropped", "<s:a xmlns:s='urn:s' s:i='1' j='2'/>", "a[i=1][j=2]{}"},
      {"a prefix that nobody has declared", "<s:a s:i='1'/>", "a[i=1]{}"},
      {"CDATA is text", "<a>1<![CDATA[<&]]>2</a>", "a{1<&2}"},
      {"predefined entities and references", "<a b='&lt;&quot;'>&amp;&#x41;</a>", "a[b=<\"]{&A}"},
      {"comments and instructions", "<?x y?><!--c--><a>1<!--c-->2</a>", "a{12}"},
      {"a declared encoding is ignored", "<?xml version='1.0' encoding='utf-16'?><a>\xC3\xB6</a>",
       "a{\xC3\xB6}"},
      {"a byte order mark", "\xEF\xBB\xBF<a/>", "a{}"},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(elementsOf(c.document), c.elements) << c.name;
  }
}

TEST(XmlReader, RefusesWhatIsNotASmallWellFormedDocument) {
  const ReadCase cases[] = {
      {"nothing", "", ""},
      {"blanks", "  ", ""},
      {"an open element", "<a><b></b>", ""},
      {"crossed elements", "<a><b></a></b>", ""},
      {"two roots", "<a/><b/>", ""},
      {"text after the root", "<a/>x", ""},
      {"an unknown entity", "<a>&x;</a>", ""},
      {"a document type", "<!DOCTYPE a><a/>", ""},
      {"entities of its own", "<!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>", ""},
      {"default attributes", "<!DOCTYPE a [<!ATTLIST a b CDATA 'c'>]><a/>", ""},
      {"bytes that are not UTF-8", "<a>\xFF\xFE</a>", ""},
      {"a NUL", std::string("<a>\0</a>", 8), ""},
      {"33 levels", nested(33), ""},
      {"more than 4 MiB", "<a>" + std::string(4 << 20, ' ') + "</a>", ""},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(elementsOf(c.document), "refused") << c.name;
  }
  EXPECT_EQ(readXml(nested(32))->size(), 32u);
}

TEST(XmlReader, PathEndsMatchAtNames) {
  const XmlElement element{"a/bc/d", {}, {}};
  EXPECT_TRUE(element.endsWith("bc/d"));
  EXPECT_TRUE(element.endsWith("a/bc/d"));
  EXPECT_FALSE(element.endsWith("c/d"));
  EXPECT_FALSE(element.endsWith("x/a/bc/d"));
}

TEST(XmlReader, EscapedTextIsReadBack) {
  const std::string text = "from <the> \"page\" & 'more'\r\n";
  EXPECT_EQ(readXml("<a>" + vexa_gst::escapeXml(text) + "</a>")->front().text, text);
}

}  // namespace
