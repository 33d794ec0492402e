/*
 * Checks the URL, hex and Base64 codecs against fixed texts, malformed input and round trips.
 */
#include "common/codec.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(UrlKodla, KeepsPrintableAsciiAndEncodesTheRest) {
    EXPECT_EQ(UrlKodla("ÖZ OTO"), "%C3%96Z%20OTO");
    // These characters, '%' included, pass through unchanged, so text that is already encoded is
    // not encoded twice.
    EXPECT_EQ(UrlKodla("A&B=%41?%G1#+/"), "A&B=%41?%G1#+/");
    EXPECT_EQ(UrlKodla("9,50"), "9,50");
    EXPECT_EQ(UrlKodla("50% ı"), "50%%20%C4%B1");
}

TEST(HexCoz, DecodesPairsAndALastSingleDigit) {
    EXPECT_EQ(HexCoz("4A46"), "JF");
    // With an odd count of digits, the last digit becomes a byte of its own: "C" gives 0x0C.
    EXPECT_EQ(HexCoz("ABC"), std::string("\xAB\x0C", 2));
    EXPECT_EQ(HexCoz(""), "");
    EXPECT_THROW(HexCoz("4G"), ConvertError);
    EXPECT_EQ(HexKodla(HexCoz("00FF10")), "00FF10");
}

TEST(Base64, RoundTripsEveryLength) {
    for (const std::string& s :
         std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)}) {
        EXPECT_EQ(Base64Decode(Base64Encode(s)), s);
    }
    EXPECT_EQ(Base64Encode("Man"), "TWFu");
    // A length that is not a multiple of four, or a character outside the alphabet, throws
    // ConvertError.
    EXPECT_THROW(Base64Decode("abc"), ConvertError);
    EXPECT_THROW(Base64Decode("ab!="), ConvertError);
}

} // namespace
