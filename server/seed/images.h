#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Small deterministic pictures for the demo database: product photos and opening screens as
// JPEG (libjpeg), banners as GIF and BMP. Drawn from simple shapes and a 5x7 pixel font.

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

class Canvas {
public:
    Canvas(int width, int height, Rgb fill = {255, 255, 255});
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<Rgb>& Pixels() const { return pixels_; }

    void Set(int x, int y, Rgb c);
    Rgb Get(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Top colour to bottom colour.
    void VerticalGradient(Rgb top, Rgb bottom);
    void FillRect(int x, int y, int w, int h, Rgb c);
    void FillCircle(int cx, int cy, int radius, Rgb c);
    void FillRing(int cx, int cy, int outer, int inner, Rgb c);
    // Upper-case letters (Turkish ones drawn as their plain letters), digits, blank and
    // - . , % ! : / # + in a 5x7 font, each dot `scale` pixels wide.
    void Text(int x, int y, std::string_view text, int scale, Rgb c);
    static int TextWidth(std::string_view text, int scale);

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// JPEG bytes of the canvas at the given quality (1-100).
std::string EncodeJpeg(const Canvas& canvas, int quality = 80);
// GIF89a bytes; several frames make an endlessly looping animation with `delayCs`
// hundredths of a second per frame. Colours are reduced to a fixed 256-colour palette.
std::string EncodeGif(const std::vector<Canvas>& frames, int delayCs = 60);
// A 24-bit uncompressed Windows bitmap.
std::string EncodeBmp(const Canvas& canvas);
