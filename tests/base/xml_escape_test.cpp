// Escaping text for XML attributes and content, and reading it back.
#include "base/xml_escape.hpp"

#include <gtest/gtest.h>

namespace zelt {
namespace {

TEST(XmlEscape, EscapesTheFiveEntitiesOnce) {
  EXPECT_EQ(xml_escape("A<B & 'C'"), "A&lt;B &amp; &apos;C&apos;");
  EXPECT_EQ(xml_escape("\"x\" > &amp;"), "&quot;x&quot; &gt; &amp;amp;");
  EXPECT_EQ(xml_escape("plain µ"), "plain µ");
}

TEST(XmlUnescape, DecodesInOnePass) {
  EXPECT_EQ(xml_unescape("Op-amp &amp;lt;5V&amp;gt;"), "Op-amp &lt;5V&gt;");
  EXPECT_EQ(xml_unescape("&lt;&gt;&quot;&apos;&amp;"), "<>\"'&");
  EXPECT_EQ(xml_unescape("&#65; &nbsp; & &amp"), "&#65; &nbsp; & &amp");
}

}  // namespace
}  // namespace zelt
