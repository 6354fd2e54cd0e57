#include "platform/gstreamer/url/ttml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "start-end{text}" of each cue; "refused" when nothing is read.
std::string cuesOf(const std::string& document) {
  const auto cues = vexa_gst::readTtml(document);
  if (!cues) {
    return "refused";
  }
  std::string all;
  for (const vexa_gst::Cue& cue : *cues) {
    all += std::to_string(cue.start) + '-' +
           (cue.end == vexa_gst::kOpenEnd ? "" : std::to_string(cue.end)) + '{' + cue.text + '}';
  }
  return all;
}

struct Row {
  const char* name;
  std::string document;
  std::string cues;
};

std::string ofBody(const std::string& body, const std::string& attributes = {}) {
  return "<tt xmlns='http://www.w3.org/ns/ttml' xmlns:ttp='http://www.w3.org/ns/ttml#parameter'" +
         attributes + "><head><metadata>head</metadata></head><body>" + body + "</body></tt>";
}

TEST(Ttml, TimesInEveryFormCountFromTheElementAround) {
  const Row rows[] = {
      {"clock", ofBody("<div><p begin='00:00:01.5' end='01:00:00'>a</p></div>"), "1500-3600000{a}"},
      {"frames", ofBody("<p begin='00:00:01:15' end='60f'>a</p>"), "1500-2000{a}"},
      {"a frame rate",
       ofBody("<p begin='25f' dur='2s'>a</p>", " ttp:frameRate='25' ttp:frameRateMultiplier='1 2'"),
       "2000-4000{a}"},
      {"ticks", ofBody("<p begin='500t' end='1m'>a</p>", " ttp:tickRate='1000'"), "500-60000{a}"},
      {"of the elements around",
       "<tt><body begin='1h' end='2h'><div begin='10s' dur='500ms'><p begin='0.1s'>a</p></div>"
       "</body></tt>",
       "3610100-3610500{a}"},
      {"of a span", ofBody("<p begin='1s' end='9s'>a<span begin='2s' dur='1s'>b</span></p>"),
       "1000-9000{a}3000-4000{b}"},
      {"in the order of the starts", ofBody("<p begin='2s'>b</p><p begin='1s'>a</p>"),
       "1000-{a}2000-{b}"},
      {"that are none", ofBody("<p begin='1x' end='::'>a</p><p begin='-1s' end='1e99s'>b</p>"),
       "0-{a}0-{b}"},
      {"without a length", ofBody("<p begin='2s' end='1s'>a</p><p begin='2s' end='2s'>b</p>"), ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cuesOf(row.document), row.cues) << row.name;
  }
}

TEST(Ttml, TextIsWhatAPageShows) {
  const Row rows[] = {
      {"breaks and white space", ofBody("<p>\n  a  b <br/>\n <span>c</span>\n</p>"), "0-{a b\nc}"},
      {"white space that is kept", ofBody("<p xml:space='preserve'> a  b</p>"), "0-{ a  b}"},
      {"characters", ofBody("<p>&lt;i&gt; &#246;<![CDATA[&]]></p>"), "0-{<i> \xC3\xB6&}"},
      {"metadata is none", ofBody("<p><metadata>x</metadata>a<set>y</set></p><p> </p>"), "0-{a}"},
      {"prefixes", "<t:tt xmlns:t='urn:t'><t:body><t:p>a<t:br/>b</t:p></t:body></t:tt>",
       "0-{a\nb}"},
      {"another encoding",
       "<?xml version='1.0' encoding='iso-8859-1'?><tt><body><p>\xF6</p></body></tt>",
       "0-{\xC3\xB6}"},
      {"no cue", ofBody(""), ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cuesOf(row.document), row.cues) << row.name;
  }
}

TEST(Ttml, RefusesWhatIsNoDocumentOfASaneSize) {
  const Row rows[] = {
      {"nothing", "", "refused"},
      {"another root", "<html><body><p>a</p></body></html>", "refused"},
      {"cut", "<tt><body><p>a</p></body>", "refused"},
      {"a document type", "<!DOCTYPE tt [<!ENTITY a 'b'>]><tt><body><p>&a;</p></body></tt>",
       "refused"},
      {"too large", ofBody("<p>a</p>" + std::string(vexa_gst::kMaxTtmlSize, ' ')), "refused"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cuesOf(row.document), row.cues) << row.name;
  }
}

}  // namespace
