#include "support/text.h"

#include <gtest/gtest.h>

namespace velk::text {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string units;
};

TEST(TextTest, DecodesUtf8AndReplacesEachMalformedSequence) {
  const DecodeCase cases[] = {
      {"empty", "", u""},
      {"ascii with CR and tab", "a\r\n\tb", u"a\r\n\tb"},
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"astral becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"truncated sequence then ascii", "\xE2\x82z", u"\uFFFDz"},
      {"two bad bytes, two replacements", "\xFF\xFE", u"\uFFFD\uFFFD"},
      {"encoded surrogate is malformed", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"nul is kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"byte-order mark is kept", "\xEF\xBB\xBFx", u"\uFEFFx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUtf8(c.bytes), c.units);
  }
}

TEST(TextTest, EncodesUtf16AndRoundTrips) {
  EXPECT_EQ(encodeUtf8(u"h\u00E9\u20AC\U0001F600"), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(encodeUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
  const std::string sample = "begin\n\tprintln \"caf\xC3\xA9 \xF0\x9F\x98\x80\"\r\nend";
  EXPECT_EQ(encodeUtf8(decodeUtf8(sample)), sample);
}

}  // namespace
}  // namespace velk::text
