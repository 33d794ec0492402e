/*
 * Checks which link targets IsWebLink accepts, and how WithWebLinksOnly empties every other href
 * in notice HTML.
 */
#include "common/links.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
    const char* target;
    bool opened;
};

TEST(Links, OnlyWebAndMailAddressesAreOpened) {
    // The scheme is matched without regard to case, and surrounding spaces are tolerated. A web
    // scheme with no host after it, or an address containing a backslash or a newline, is refused,
    // as is every scheme other than http, https and mailto.
    const LinkCase cases[] = {
        {"http://www.zubragroup.com.tr/", true},
        {"https://b2b.example.com/kampanya?x=1&y=2", true},
        {"HTTPS://B2B.EXAMPLE.COM/", true},
        {"  https://b2b.example.com/  ", true},
        {"mailto:satis@zubragroup.com.tr", true},
        {"file:///C:/Windows/System32/calc.exe", false},
        {"FILE://server/share/x.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"C:\\Windows\\System32\\cmd.exe", false},
        {"/usr/bin/xterm", false},
        {"calc.exe", false},
        {"ms-settings:", false},
        {"ms-msdt:/id PCWDiagnostic", false},
        {"javascript:alert(1)", false},
        {"vbscript:msgbox", false},
        {"data:text/html,<script>", false},
        {"search-ms:query=x", false},
        {"http:", false},
        {"https://", false},
        {"http://x\\..\\..\\calc.exe", false},
        {"https://x\n.exe", false},
        {"", false},
    };
    // The streamed target names the case that failed.
    for (const LinkCase& c : cases) {
        EXPECT_EQ(IsWebLink(c.target), c.opened) << c.target;
    }
}

// A refused href value is replaced by an empty double-quoted value. The rest of the tag and any
// spacing around '=' are kept, and an unquoted value gets quotes.
TEST(Links, NoticeHtmlKeepsOnlyWebLinks) {
    struct HtmlCase {
        const char* html;
        const char* kept;
    } cases[] = {
        {R"(<a href="https://x.example/">Kampanya</a>)", R"(<a href="https://x.example/">Kampanya</a>)"},
        {R"(<a href="https://x.example/?a=1&amp;b=2">K</a>)",
         R"(<a href="https://x.example/?a=1&amp;b=2">K</a>)"},
        {R"(<A HREF='mailto:a@b.c'>M</A>)", R"(<A HREF='mailto:a@b.c'>M</A>)"},
        {R"(<a href="file:///C:/x.exe">X</a>)", R"(<a href="">X</a>)"},
        {R"(<a href=ms-settings:>X</a>)", R"(<a href="">X</a>)"},
        {R"(<a href = "\\server\share\x.exe">X</a>)", R"(<a href = "">X</a>)"},
        {R"(<a href="&#102;ile:///x">X</a>)", R"(<a href="">X</a>)"},
        {R"(<a href="&#x6A;avascript:x">X</a> <a href="http://ok.example/">O</a>)",
         R"(<a href="">X</a> <a href="http://ok.example/">O</a>)"},
        {R"(<a href="calc.exe">X</a>)", R"(<a href="">X</a>)"},
        {R"(<b>hrefless text with href in it</b>)", R"(<b>hrefless text with href in it</b>)"},
        {R"(<a href="file:x)", R"(<a href="")"},
    };
    for (const HtmlCase& c : cases) {
        EXPECT_EQ(WithWebLinksOnly(c.html), c.kept) << c.html;
    }
}

} // namespace
