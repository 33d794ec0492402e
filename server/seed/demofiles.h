#pragma once

#include <string>
#include <string_view>
#include <vector>

// The demo's opening advertisements, announcements, banners and notice line.
struct DemoScreen {
    std::string kind; // "ad" or "announcement"
    int sortOrder = 0;
    std::string title;
    std::string target;  // "#KAMPANYA#", "#YENİ#" or a search text
    std::string picture; // JPEG
};
std::vector<DemoScreen> DemoScreens();

std::string DemoHeaderBanner(); // animated GIF for the header
std::string DemoTopBanner();    // animated GIF strip above the pages
std::string DemoBottomBanner(); // BMP strip at the bottom
// The notice line in the simple HTML the client's strip understands.
std::string_view DemoNoticeLine();
