/*
 * Checks UTF-8 validation, mending that replaces bad bytes with a mark, decoding of one code point
 * at a byte offset, and folding of the dotted capital I.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// name labels each instance through PrintTo and the name generator given to
// INSTANTIATE_TEST_SUITE_P.
struct Case {
    const char* name;
    std::string text;
    bool valid;
    std::string sanitized;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class Utf8Test : public testing::TestWithParam<Case> {};

TEST_P(Utf8Test, ValidityAndMending) {
    const Case& c = GetParam();
    EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    EXPECT_EQ(SanitizeUtf8(c.text), c.sanitized);
}

// The mark SanitizeUtf8 writes in place of each byte it cannot use.
const std::string kMark = "\xEF\xBF\xBD";

// Each rejected byte gets its own mark: an overlong pair gives two, a surrogate three, a code
// point past the last one four. A lead byte cut off at the end gives one.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Test,
    testing::Values(Case{"Empty", "", true, ""}, Case{"Turkish", "ŞĞİÜÖÇ ığüşöç", true, "ŞĞİÜÖÇ ığüşöç"},
                    Case{"FourBytes", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
                    Case{"Latin1Byte",
                         "A\xDD"
                         "B",
                         false, "A" + kMark + "B"},
                    Case{"StrayContinuation", "\x80", false, kMark},
                    Case{"CutShortAtEnd", "A\xC4", false, "A" + kMark},
                    Case{"OverlongSlash", "\xC0\xAF", false, kMark + kMark},
                    Case{"Surrogate", "\xED\xA0\x80", false, kMark + kMark + kMark},
                    Case{"PastLastCodePoint", "\xF4\x90\x80\x80", false, kMark + kMark + kMark + kMark}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(DecodeUtf8At, CodePointAndLength) {
    // The offset counts bytes, and the character found there is two bytes long.
    auto ch = DecodeUtf8At("xı", 1);
    ASSERT_TRUE(ch.has_value());
    EXPECT_EQ(ch->code, U'ı');
    EXPECT_EQ(ch->length, 2u);
}

} // namespace

// Only that two-byte sequence is rewritten. Other letters stay as they are, and a lone first byte
// without its partner is left as it is.
TEST(NoktaliIKatlaTest, OnlyTheDottedCapitalIBecomesI) {
    EXPECT_EQ(NoktaliIKatla("BAY\xC4\xB0"
                            "3"),
              "BAYI3");
    EXPECT_EQ(NoktaliIKatla("\xC5\x9E\xC4\xB0"
                            "FRE"),
              "\xC5\x9EIFRE"); // ŞİFRE
    EXPECT_EQ(NoktaliIKatla("BAYI3"), "BAYI3");
    EXPECT_EQ(NoktaliIKatla("\xC4"), "\xC4");
    EXPECT_EQ(NoktaliIKatla(""), "");
}
