/*
 * Checks the conversions between UTF-8 and UTF-16, the ASCII scan and the splitting of text into
 * lines. Cases are rows of a table, and a loop names the row through SCOPED_TRACE, so a failure
 * says which one broke. Each conversion is first held against literal bytes or units, then the two
 * against each other by a round trip.
 */
#include "support/text.h"

#include <gtest/gtest.h>

namespace velk::text {
namespace {

struct DecodeCase {
  const char* name;
  // Not a C string: the nul row passes an explicit length of 3, and a bare literal would end at
  // its zero byte.
  std::string bytes;
  std::u16string units;
};

// A truncated sequence is replaced as a whole: E2 82 before z gives one U+FFFD and decoding
// resumes at z. ED cannot be followed by A0, so in ED A0 80 each byte is replaced on its own,
// giving three.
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
      {"truncated sequence at the end", "ab\xE2\x82", u"ab\uFFFD"},
      {"ascii between multi-byte runs", "\xC3\xA9x\xE2\x82\xACy\xC3", u"\u00E9x\u20ACy\uFFFD"},
      {"nul is kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"byte-order mark is kept", "\xEF\xBB\xBFx", u"\uFEFFx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeUtf8(c.bytes), c.units);
  }
}

// The bytes are looked at sixteen at a time, then one by one: a byte above ASCII is seen in
// either part, and every case agrees with decoding.
TEST(TextTest, IsAsciiSeesEveryByteAboveAscii) {
  EXPECT_TRUE(isAscii(""));
  EXPECT_TRUE(isAscii(std::string("\0\x7F", 2)));
  // 15 leaves only the one-by-one part, 16 only a whole block, and 17 and 33 end with a single
  // byte after one or two blocks.
  for (const std::size_t size : {1, 15, 16, 17, 33}) {
    const std::string plain(size, 'a');
    EXPECT_TRUE(isAscii(plain)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string high = plain;
      high[at] = '\x80';
      EXPECT_FALSE(isAscii(high)) << size << " " << at;
    }
  }
}

TEST(TextTest, EncodesUtf16AndRoundTrips) {
  EXPECT_EQ(encodeUtf8(u"h\u00E9\u20AC\U0001F600"), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(encodeUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
  // Only well-formed text comes back unchanged; a malformed byte would return as EF BF BD.
  const std::string sample = "begin\n\tprintln \"caf\xC3\xA9 \xF0\x9F\x98\x80\"\r\nend";
  EXPECT_EQ(encodeUtf8(decodeUtf8(sample)), sample);
}

// Only a high surrogate directly followed by a low one is a code point; every other surrogate is
// one replacement character.
TEST(TextTest, EncodesOnlyWholeSurrogatePairs) {
  // DBFF DFFF is U+10FFFF and D800 DC00 is U+10000, the two ends of what pairs can express. In
  // D83D D83D DE00 the first high is replaced, and the second must still pair with the low.
  const struct {
    const char* name;
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {"pair at the end", u"a\xD83D\xDE00", "a\xF0\x9F\x98\x80"},
      {"high and low of the range", u"\xDBFF\xDFFF\xD800\xDC00",
       "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80"},
      {"low alone", u"\xDC00x", "\xEF\xBF\xBDx"},
      {"high at the end", u"x\xDBFF", "x\xEF\xBF\xBD"},
      {"low before high", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"two highs, then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encodeUtf8(c.units), c.bytes);
  }
}

TEST(TextTest, LineIndexSplitsAtLineFeedsOnlyAndDropsTrailingEmptyLines) {
  const struct {
    const char* name;
    std::u16string source;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"empty text has no lines", u"", {}},
      {"no final line feed", u"a\nb", {u"a", u"b"}},
      {"final line feeds dropped", u"a\nb\n\n\n", {u"a", u"b"}},
      {"inner and leading empty lines stay", u"\na\n\nb", {u"", u"a", u"", u"b"}},
      {"carriage returns stay in their lines", u"a\r\n\r\nb\r\n", {u"a\r", u"\r", u"b\r"}},
      {"a line of blanks is not empty", u"a\n \n", {u"a", u" "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LineIndex index(c.source);
    // Stops the test on a wrong count, before the loop compares lines that may not exist.
    ASSERT_EQ(index.count(), static_cast<std::int32_t>(c.lines.size()));
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(index.line(static_cast<std::int32_t>(i + 1)), c.lines[i]);
    // Lines are numbered from 1, so 0 and count + 1 are the nearest numbers outside; both give
    // empty text.
    EXPECT_EQ(index.line(0), u"");
    EXPECT_EQ(index.line(index.count() + 1), u"");
  }
}

}  // namespace
}  // namespace velk::text
