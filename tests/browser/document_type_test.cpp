#include "apps/browser/page/document_type.h"

#include <gtest/gtest.h>

namespace browser {
namespace {

constexpr char kXhtml[] =
    " PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""
    " \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"";

TEST(DocumentType, OfOtherMarkupIsReplacedByOneWithEntities) {
  const std::string strict =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"x\"><html/>";
  const struct {
    const char* what;
    std::string given;
    std::string expected;
  } rows[] = {
      {"a type of HbbTV",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//HbbTV//1.1.1//EN\"\n \"u\">\n<html/>",
       std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE html") + kXhtml + ">\n<html/>"},
      {"a name alone", "<!DOCTYPE html>x", std::string("<!DOCTYPE html") + kXhtml + ">x"},
      {"an internal subset, and signs inside identifiers",
       "<!DOCTYPE html SYSTEM 'a>[b' [<!ENTITY x \"y\">]><p/>",
       std::string("<!DOCTYPE html") + kXhtml + "[<!ENTITY x \"y\">]><p/>"},
      {"comments that look like a type", "\xEF\xBB\xBF<!-- <!DOCTYPE a> --> <html/>",
       std::string("\xEF\xBB\xBF<!-- <!DOCTYPE a> --> <!DOCTYPE html") + kXhtml + "><html/>"},
      {"a type of XHTML", strict, strict},
      {"an end in the type", "<!DOCTYPE html PUBLIC \"", "<!DOCTYPE html PUBLIC \""},
      {"an end in the name", "<!DOCTYPE", "<!DOCTYPE"},
      {"an end in a comment", "<!-- ", "<!-- "},
      {"no markup", "text", "text"},
      {"nothing", "", ""},
      {"UTF-16", std::string("\xFF\xFE<\0h\0", 6), std::string("\xFF\xFE<\0h\0", 6)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(withEntities(row.given), row.expected) << row.what;
  }
}

TEST(DocumentType, OfDocumentsThatAreNotWellFormedIsMadeReadable) {
  const std::string typed = std::string("<!DOCTYPE html") + kXhtml + ">";
  const std::string open = typed + "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
  const struct {
    const char* what;
    std::string given;
    std::string expected;
    std::string encoding;
  } rows[] = {
      {"an entity alone", "<!DOCTYPE html><p>&nbsp;</p>", typed + "<p>&nbsp;</p>", ""},
      {"a script and an address with ampersands",
       "<?xml version=\"1.0\"?><html><head><script>if (a && b < c) { d(); }</script></head>"
       "<body><a href='x?a=1&b=2'>&eacute;<br></a></body></html>",
       open + "<head><script><![CDATA[if (a && b < c) { d(); }]]></script></head>"
              "<body><a href=\"x?a=1&amp;b=2\">\xC3\xA9<br/></a></body></html>",
       "UTF-8"},
      {"elements without content", "<html><body><div id='a'/><object/><b>x</body></html>",
       open + "<body><div id=\"a\"/><object/><b>x</b></body></html>", "UTF-8"},
      {"another encoding",
       "<?xml version='1.0' encoding='ISO-8859-1'?><html><body><p>\xE9</body></html>",
       open + "<body><p>\xC3\xA9</p></body></html>", "UTF-8"},
      {"another encoding, of HTML",
       "<html><head><meta http-equiv='content-type' content='text/html; charset=iso-8859-1'>"
       "</head><body>\xE9</body></html>",
       open + "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\"/>"
              "</head><body>\xC3\xA9</body></html>",
       "UTF-8"},
      {"nothing", "", "", ""},
  };
  for (const auto& row : rows) {
    std::string encoding;
    EXPECT_EQ(readable(row.given, &encoding), row.expected) << row.what;
    EXPECT_EQ(encoding, row.encoding) << row.what;
  }
}

}  // namespace
}  // namespace browser
