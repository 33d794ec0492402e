/*
 * Builds the demo's seeded media: seven opening screens as JPEGs, two animated GIF banners, a BMP
 * strip of names and an HTML notice line. Each picture is drawn on a Canvas with gradients,
 * rectangles and the 5x7 font, then passed to one of the encoders in images.h. Every call draws
 * and encodes its pictures again, and no state is shared between calls.
 */
#include "server/seed/demofiles.h"

#include "server/seed/images.h"

namespace {

// A 600 x 400 opening screen: a gradient, a headline and a second line.
std::string ScreenPicture(Rgb top, Rgb bottom, std::string_view headline, std::string_view line) {
    Canvas c(600, 400);
    c.VerticalGradient(top, bottom);
    // Dark band over the bottom 100 rows; the second line, drawn at y 336, sits inside it.
    c.FillRect(0, 300, 600, 100, Rgb{20, 24, 32});
    int scale = 6;
    // Shrinks the headline from dot size 6 until it fits in 560 of the 600 pixels, stopping at 2
    // even if it is still too wide; "KAMPANYA" is 8 glyphs x 6 x 6 = 288 pixels, so it stays at 6
    // and starts at (600 - 288) / 2 = 156.
    while (scale > 2 && Canvas::TextWidth(headline, scale) > 560) {
        --scale;
    }
    c.Text((600 - Canvas::TextWidth(headline, scale)) / 2, 120, headline, scale, Rgb{255, 255, 255});
    c.Text((600 - Canvas::TextWidth(line, 3)) / 2, 336, line, 3, Rgb{255, 204, 0});
    c.Text(16, 16, "ZUBRA GROUP", 2, Rgb{255, 255, 255});
    return EncodeJpeg(c, 82);
}

} // namespace

// sortOrder restarts at 1 within each kind, and an empty target is kept as it is.
std::vector<DemoScreen> DemoScreens() {
    return {
        {"ad", 1, "Kampanyalı ürünlerde %30'a varan indirim", "#KAMPANYA#",
         ScreenPicture({200, 30, 30}, {120, 10, 10}, "KAMPANYA", "%30'A VARAN İNDİRİM")},
        {"ad", 2, "Yeni ürünlerimizi inceleyin", "#YENİ#",
         ScreenPicture({20, 90, 170}, {10, 40, 90}, "YENİ ÜRÜNLER", "BU AY 70 YENİ PARÇA")},
        {"ad", 3, "Fren balatalarında stok fırsatı", "FREN BALATASI",
         ScreenPicture({40, 40, 40}, {90, 90, 90}, "FREN BALATASI", "TÜM MARKALARDA STOKTA")},
        {"announcement", 1, "Kampanya dönemi başladı", "#KAMPANYA#",
         ScreenPicture({220, 90, 20}, {150, 50, 10}, "KAMPANYA", "KAMPANYALI STOKLAR SAYFASINDA")},
        {"announcement", 2, "Yeni stoklar", "#YENİ#",
         ScreenPicture({30, 130, 80}, {10, 70, 40}, "YENİ STOKLAR", "HER HAFTA YENİ PARÇA")},
        {"announcement", 3, "Yağ filtrelerinde yeni fiyatlar", "YAG FILTRESI",
         ScreenPicture({60, 60, 120}, {20, 20, 60}, "YAĞ FİLTRESİ", "YENİ FİYAT LİSTESİ")},
        {"announcement", 4, "Kargo saatleri", "",
         ScreenPicture({90, 90, 90}, {40, 40, 40}, "KARGO 16:00", "AYNI GÜN GÖNDERİM")},
    };
}

std::string DemoHeaderBanner() {
    std::vector<Canvas> frames;
    const std::string_view lines[] = {"ZUBRA GROUP", "B2B SİPARİŞ"};
    for (std::string_view line : lines) {
        Canvas c(409, 100);
        c.VerticalGradient({200, 16, 32}, {110, 0, 16});
        // Centred separately in each frame: an 11-glyph line at scale 5 is 11 x 30 = 330 pixels,
        // so x = (409 - 330) / 2 = 39.
        c.Text((409 - Canvas::TextWidth(line, 5)) / 2, 32, line, 5, Rgb{255, 255, 255});
        frames.push_back(std::move(c));
    }
    return EncodeGif(frames, 150);
}

std::string DemoTopBanner() {
    std::vector<Canvas> frames;
    const std::string_view lines[] = {"KAMPANYALI ÜRÜNLER İÇİN KAMPANYALI STOKLAR SAYFASINA BAKIN",
                                      "SİPARİŞLERİNİZ 16:00'YA KADAR AYNI GÜN KARGODA"};
    for (std::string_view line : lines) {
        Canvas c(1000, 36, Rgb{255, 204, 0});
        c.Text((1000 - Canvas::TextWidth(line, 2)) / 2, 11, line, 2, Rgb{40, 40, 40});
        frames.push_back(std::move(c));
    }
    // Two frames at 3 seconds each; a line wider than 1000 pixels gets a negative x, and FillRect
    // clips it at both edges.
    return EncodeGif(frames, 300);
}

std::string DemoBottomBanner() {
    Canvas c(1400, 48);
    c.VerticalGradient({235, 238, 244}, {200, 206, 216});
    const std::string_view brands[] = {"BOSCH", "VALEO", "SACHS", "TRW", "MANN-FILTER", "FEBI",
                                       "GATES", "NGK",   "SKF",   "LUK", "BREMBO",      "MAHLE"};
    int x = 20;
    for (std::string_view b : brands) {
        c.Text(x, 17, b, 2, Rgb{30, 50, 110});
        // Each name moves the pen on by its own width plus a 48-pixel gap; anything past x 1400 is
        // clipped.
        x += Canvas::TextWidth(b, 2) + 48;
    }
    return EncodeBmp(c);
}

std::string_view DemoNoticeLine() {
    return "<B>Zubra Group B2B</B> sipariş sistemine hoş geldiniz. "
           "<FONT COLOR=\"#C00000\"><B>Kampanyalı ürünlerde %30'a varan indirim!</B></FONT> "
           "Saat 16:00'ya kadar verilen siparişler <U>aynı gün</U> kargoya verilir.";
}
