// The page's messages: what is read out of them, how they fail, and what hostile ones cost.
#include <pthread.h>
#include <sys/resource.h>

#include <functional>

#include "tests/vmp/browser_log_fixture.h"
#include "vmp/drm/playready_init_data.h"
#include "vmp/drm/playready_message.h"

namespace {

std::string repeated(const std::string& part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    text += part;
  }
  return text;
}

std::string acquisition(const std::string& inside) {
  return initiator("<LicenseAcquisition>" + inside + "</LicenseAcquisition>");
}

const char* const kParseOp = "log {ParseDrmMessage} (A) ";
const char* const kDrmMsg = "log {SendDRMMessage} (A) drm_msg type:";

// --- Reading ---

TEST(DrmMessage, ParserDoesNotPrint) {
  testing::internal::CaptureStderr();
  for (const char* message : {"<bad", "<a>&unknown;</a>", "<a xmlns='relative'/>", "\xff"}) {
    vexa::parsePlayreadyMessage(message);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DrmMessage, InvalidMessagesAreLoggedAndFailWithCode2) {
  struct Case {
    const char* name;
    std::string message;
    std::vector<std::string> lines;
  };
  const std::string take = "get type name LicenseAcquisition";
  const std::string data = "<DATA>x</DATA>";
  const Case cases[] = {
      {"nothing", "", {"xmlParseMemory fail"}},
      {"no XML", "hello", {"xmlParseMemory fail"}},
      {"cut short", kAcquisition + std::string("<"), {"xmlParseMemory fail"}},
      {"a raw ampersand outside the URL",
       initiator("<SetCustomData>&</SetCustomData>"),
       {"xmlParseMemory fail"}},
      {"binary bytes", std::string("<a>\0\xff\x01</a>", 10), {"xmlParseMemory fail"}},
      {"deep nesting", repeated("<a>", 5000) + repeated("</a>", 5000), {"xmlParseMemory fail"}},
      {"another root", "<Initiator><SetCustomData/></Initiator>", {"get PlayReadyInitiator fail"}},
      {"the root's children don't count",
       "<a><PlayReadyInitiator><SetCustomData/>"
       "</PlayReadyInitiator></a>",
       {"get PlayReadyInitiator fail"}},
      {"case matters", "<playReadyInitiator/>", {"get PlayReadyInitiator fail"}},
      {"no element child", initiator(" text <!-- <SetCustomData/> --> "), {"get type name fail"}},
      {"unknown kind first", initiator("<Foo/><SetCustomData/>"), {"get type name fail Foo"}},
      {"no header", acquisition("<DATA/>"), {take, "get header fail"}},
      {"no inner header",
       acquisition("<Header>" + data + "</Header>"),
       {take, "get wrmheader fail"}},
      {"no data", acquisition("<Header><WRMHEADER/></Header>"), {take, "get data fail"}},
      {"data without text",
       acquisition("<Header><WRMHEADER><DATA><A/></DATA></WRMHEADER></Header>"),
       {take, "get data fail"}},
      {"a query is no better",
       initiator("<LicenseQuery><Header><WRMHEADER/></Header></LicenseQuery>"),
       {"get type name LicenseQuery", "get data fail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrmFixture fixture;
    std::string expected;
    for (const std::string& line : c.lines) {
      expected += kParseOp + line + "\n";
    }
    expected += kDrmMsg + std::string("0, header:, la_url:, custom_data:\n");
    EXPECT_EQ(fixture.sent(c.message, {kParseOp, kDrmMsg, "d1", "result"}), expected + failed(0));
  }
}

TEST(DrmMessage, MessageKindsAreParsedExactly) {
  struct Case {
    const char* name;
    std::string message;
    const char* kind;
    std::string drm_msg;  // as logged
  };
  const std::string header = " <WRMHEADER a='1'><DATA>x&amp;y</DATA></WRMHEADER>\n";
  const Case cases[] = {
      {"the header keeps its markup", acquisition("<Header>" + header + "</Header>"),
       "LicenseAcquisition", "1, header:" + header + ", la_url:, custom_data:"},
      {"the first header of the text counts",
       acquisition("<!--<Header>c</Header>--><Header>" + header + "</Header>"),
       "LicenseAcquisition", "1, header:c, la_url:, custom_data:"},
      {"a header with attributes cannot be cut",
       acquisition("<Header a=''>" + header + "</Header>"), "LicenseAcquisition",
       "1, header:, la_url:, custom_data:"},
      {"the header is cut from the escaped copy",
       acquisition("<LA_URL><Header></LA_URL><Header>" + header + "</Header>"),
       "LicenseAcquisition", "1, header:" + header + ", la_url:, custom_data:"},
      {"a query", kQuery, "LicenseQuery",
       std::string("2, header:") + kHeader + ", la_url:, custom_data:"},
      {"a URL with raw characters",
       initiator("<LicenseServerUriOverride>\n <LA_URL>http://a?b=1&c='<\">&amp;</LA_URL>"
                 "</LicenseServerUriOverride>"),
       "LicenseServerUriOverride", "3, header:, la_url:http://a?b=1&c='<\">&amp;, custom_data:"},
      {"an override without a URL", initiator("<LicenseServerUriOverride/>"),
       "LicenseServerUriOverride", "3, header:, la_url:, custom_data:"},
      {"only children count",
       initiator("<LicenseServerUriOverride><A><LA_URL>u</LA_URL></A></LicenseServerUriOverride>"),
       "LicenseServerUriOverride", "3, header:, la_url:, custom_data:"},
      {"custom data with elements and entities",
       initiator("text<SetCustomData><CustomData>a<b>&lt;c</b></CustomData></SetCustomData>"),
       "SetCustomData", "4, header:, la_url:, custom_data:a<c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrmFixture fixture;
    EXPECT_EQ(
        fixture.sent(c.message, {kParseOp, kDrmMsg}),
        kParseOp + std::string("get type name ") + c.kind + "\n" + kDrmMsg + c.drm_msg + "\n");
  }
}

TEST(DrmMessage, SendDrmMessageTrace) {
  DrmFixture fixture;
  const std::string message =
      "<PlayReadyInitiator><LicenseServerUriOverride><LA_URL>a&b</LA_URL>"
      "</LicenseServerUriOverride></PlayReadyInitiator>";
  const std::string escaped =
      "<PlayReadyInitiator><LicenseServerUriOverride><LA_URL>a&amp;b</LA_URL>"
      "</LicenseServerUriOverride></PlayReadyInitiator>";
  const std::string op = "log {SendDRMMessage} (A) ";
  EXPECT_EQ(fixture.sent(message, {op, kParseOp}),
            op + "enter.\n" + op + "SendDRMMessage,msg type:" + kInitiatorType + ",msg:" + message +
                ",drm systemid:" + kPlayReady + ",msg_final:" + escaped + "\n" + op +
                "playready message type\n" + kParseOp + "get type name LicenseServerUriOverride\n" +
                kDrmMsg + "3, header:, la_url:a&b, custom_data:\n" + op + "exit.\n");
}

TEST(DrmMessage, SendDrmMessageNeedsTheExactTypeAndSystem) {
  struct Case {
    const char *type, *system, *line;
    int code;
  };
  const Case cases[] = {
      {"application/vnd.ms-playready.initiator+XML", kPlayReady, "unknown message type", 3},
      {"", "", "unknown message type", 3},
      {kInitiatorType, "urn:dvb:casystemid:19218", "unknown drm systemid", 5},
      {kInitiatorType, "", "unknown drm systemid", 5},
  };
  for (const Case& c : cases) {
    DrmFixture fixture;
    EXPECT_EQ(fixture.agent->SendDRMMessage(c.type, kOverride, c.system), "0");
    fixture.settle();
    const std::string op = "log {SendDRMMessage} (A) ";
    const bool typed = c.code == 5;
    EXPECT_EQ(fixture.take({op + "unknown", op + "playready", "log {HandleDrmError}", "result"}),
              (typed ? op + "playready message type\n" : "") + op + c.line +
                  "\nlog {HandleDrmError} (A) HandleDrmError msg_id:0, error_code:" +
                  std::to_string(c.code) + "\n" + result(0, c.code, "2147796480"));
  }
}

TEST(DrmMessage, EscapeLaUrlChangesTheFirstUrlOnly) {
  struct Case {
    const char *name, *message, *escaped;
  };
  const Case cases[] = {
      {"all five", "<LA_URL>&'\"><</LA_URL>", "<LA_URL>&amp;&apos;&quot;&gt;&lt;</LA_URL>"},
      {"entities are escaped again", "<LA_URL>&amp;</LA_URL>", "<LA_URL>&amp;amp;</LA_URL>"},
      {"no URL", "&<a>", "&<a>"},
      {"to the end when it is not closed", "&<LA_URL>a&b<c", "&<LA_URL>a&amp;b&lt;c"},
      {"a closing tag before it is none", "</LA_URL><LA_URL>&", "</LA_URL><LA_URL>&amp;"},
      {"to the first closing tag", "<LA_URL>&</LA_URL>&</LA_URL>",
       "<LA_URL>&amp;</LA_URL>&</LA_URL>"},
      {"the second one stays", "<LA_URL>&</LA_URL><LA_URL>&</LA_URL>",
       "<LA_URL>&amp;</LA_URL><LA_URL>&</LA_URL>"},
      {"an opening tag inside", "<LA_URL><LA_URL></LA_URL>", "<LA_URL>&lt;LA_URL&gt;</LA_URL>"},
      {"empty", "<LA_URL></LA_URL>", "<LA_URL></LA_URL>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vexa::escapeLaUrl(c.message), c.escaped) << c.name;
  }
  EXPECT_EQ(vexa::escapeLaUrl(std::string("<LA_URL>a\0&", 11)),
            std::string("<LA_URL>a\0&amp;", 15));
}

TEST(DrmMessage, ResultDocumentsAreExact) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  EXPECT_EQ(xml.size(), 38U);
  EXPECT_EQ(vexa::GenerateMsgResult("0", ""), xml + "<DRM_RESULT>0</DRM_RESULT>");
  EXPECT_EQ(vexa::GenerateMsgResult("0x00000000", "a<b"),
            xml + "<DRM_RESULT>0x00000000<CustomData>a<b</CustomData></DRM_RESULT>");
  EXPECT_EQ(vexa::licenceStateDocument(),
            xml +
                "<DRM_RESULT>0<DRM_LICENSE_STATE>FROM<DATETIME>2012-01-01T08:00:00</DATETIME>"
                "</DRM_LICENSE_STATE></DRM_RESULT>");
}

// --- Init data ---

std::string box(const std::string& header) {
  std::string bytes(vexa::psshBoxSize(header.size()), '\x55');
  vexa::writePsshBox(header.data(), header.size(), reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

TEST(DrmInitData, BytesForShortAndLongHeaders) {
  const std::string system("\x9A\x04\xF0\x79\x98\x40\x42\x86\xAB\x92\xE6\x5B\xE0\x88\x5F\x95", 16);
  EXPECT_EQ(box("ab"), std::string("\0\0\0\x2Epssh\0\0\0\0", 12) + system +
                           std::string("\0\0\0\x0E\x0E\0\0\0\1\0\1\0\4\0a\0b\0", 18));
  EXPECT_EQ(box(""), std::string("\0\0\0\x20pssh\0\0\0\0", 12) + system + std::string(4, '\0'));
  EXPECT_EQ(box("\xC3\xA4").substr(42), std::string("\xC3\0\xA4\0", 4)) << "a byte, a unit";

  const std::string large = box(std::string(40000, 'z'));  // 80010 = 0x1388A, 80042 = 0x138AA
  EXPECT_EQ(large.size(), 80042U);
  EXPECT_EQ(large.substr(0, 4), std::string("\0\1\x38\xAA", 4));
  EXPECT_EQ(large.substr(28, 14), std::string("\0\1\x38\x8A\x8A\x38\1\0\1\0\1\0\x80\x38", 14));
  EXPECT_EQ(large.substr(42), repeated(std::string("z\0", 2), 40000));
}

TEST(DrmInitData, AcquisitionPassesInitDataWithItsTrace) {
  DrmFixture fixture;
  fixture.take();
  fixture.send(kAcquisition);
  sim::deliverDrm();
  EXPECT_EQ(sim::drmInitData(), box(kHeader));
  EXPECT_EQ(fixture.take({"log {GenerateInitData}"}),
            "log {GenerateInitData} (A) pssh_box_length: 116\n"
            "log {GenerateInitData} (A) type_pssh: 0x68737370\n"
            "log {GenerateInitData} (A) size: 0x54\n"
            "log {GenerateInitData} (A) msg: <WRMHEADER><DATA>x</DATA></WRMHEADER>\n"
            "log {GenerateInitData} (A) init_data_size: 116\n");
  fixture.send(acquisition("<Header a=''><WRMHEADER><DATA>x</DATA></WRMHEADER></Header>"));
  EXPECT_EQ(sim::drmInitData(), box("")) << "the second replaces the first";
  EXPECT_EQ(fixture.take({"log {GenerateInitData}"}),
            "log {GenerateInitData} (A) pssh_box_length: 32\n"
            "log {GenerateInitData} (A) type_pssh: 0x68737370\n"
            "log {GenerateInitData} (A) size: 0x0\n"
            "log {GenerateInitData} (A) init_data_size: 32\n");
}

// --- Hostile pages ---

// Runs `act` on a thread with a stack of 256 kB.
void onASmallStack(std::function<void()> act) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread = {};
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* what) -> void* {
                  (*static_cast<std::function<void()>*>(what))();
                  return nullptr;
                },
                &act),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(DrmHostile, HeaderOfTenMillionCharactersNeedsNoLargeStack) {
  DrmFixture fixture;
  sim::setMinLogLevel(1);
  const std::string header = "<WRMHEADER><DATA>x</DATA>" +
                             repeated("<A>" + std::string(99993, 'y') + "</A>", 100) +
                             "</WRMHEADER>";
  ASSERT_GE(header.size(), 10000000U);
  onASmallStack([&] { fixture.send(acquisition("<Header>" + header + "</Header>")); });
  sim::deliverDrm();
  EXPECT_EQ(sim::drmInitData(), box(header));
}

TEST(DrmHostile, DocumentTypesAreRefusedBeforeEntitiesExpand) {
  const auto peak = [] {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // Unit: kB
  };
  std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"" + std::string(1000, 'l') + "\">";
  for (int i = 1; i < 12; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" +
              repeated("&l" + std::to_string(i - 1) + ";", 8) + "\">";
  }
  laughs += "]>";
  const std::string blown = "<!DOCTYPE a [<!ENTITY e \"" + std::string(100000, 'e') + "\">]>" +
                            initiator("<SetCustomData><CustomData>" + repeated("&e;", 20000) +
                                      "</CustomData></SetCustomData>")
                                .substr(38);
  const std::string messages[] = {
      laughs +
          "<PlayReadyInitiator><SetCustomData><CustomData>&l11;</CustomData></SetCustomData>"
          "</PlayReadyInitiator>",
      blown,
      "<!DOCTYPE PlayReadyInitiator SYSTEM \"file:///etc/passwd\">" + std::string(kOverride),
      "<!DOCTYPE PlayReadyInitiator>" + std::string(kOverride),
  };
  for (const std::string& message : messages) {
    DrmFixture fixture;
    const auto before = peak();
    EXPECT_EQ(fixture.sent(message, {kParseOp, "result"}),
              kParseOp + std::string("xmlParseMemory fail\n") + failed(0));
    EXPECT_LT(peak() - before, 64 * 1024);
  }
}

}  // namespace
