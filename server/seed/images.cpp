/*
 * Rasterises small pictures into an in-memory RGB Canvas and serialises them as JPEG, GIF or BMP
 * bytes. Drawing calls write straight into the row-major pixel vector, and Text lays out glyphs
 * from a built-in 5x7 font after decoding UTF-8 and upper-casing by the Turkish rule. EncodeJpeg
 * hands rows to libjpeg with a longjmp error hook. EncodeGif writes the GIF89a blocks by hand,
 * with a fixed colour-cube palette and uncompressed 9-bit LZW codes, and EncodeBmp writes a
 * bottom-up 24-bit bitmap. The encoders only read the canvas, so one canvas can be encoded several
 * times.
 */
#include "server/seed/images.h"

#include "common/error.h"

#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// 5x7 glyphs, one byte per row from the top, bit 4 the leftmost dot.
const std::map<char, std::array<std::uint8_t, 7>>& Font() {
    // Built once on first use and kept for the life of the program; Text looks glyphs up by their
    // upper-case base letter, and a base missing here draws nothing but still takes its advance.
    static const std::map<char, std::array<std::uint8_t, 7>> font = {
        {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
        {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
        {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
        {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
        {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
        {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
        {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
        {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
        {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
        {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
        {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
        {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
        {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
        {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
        {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
        {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
        {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
        {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
        {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
        {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
        {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
        {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
        {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
        {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
        {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
        {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
        {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
        {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
        {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
        {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
        {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
        {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
        {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
        {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
        {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
        {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
        {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
        {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}},
        {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
        {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
        {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
        {' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    return font;
}

// mgr must stay the first member: OnJpegError casts libjpeg's error-manager pointer back to the
// whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default exit; the longjmp lands in the setjmp branch of EncodeJpeg, which
// cleans up and throws.
void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Low byte first, as the GIF and BMP headers need; only the low 16 bits of v are written.
void PutLe16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void PutLe32(std::string& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// Palette index in the 6x6x6 colour cube.
std::uint8_t CubeIndex(Rgb c) {
    // Rounds each channel to the nearest of six levels: 200 gives (1000 + 127) / 255 = 4. The
    // index is r level x 36 + g level x 6 + b level, which matches the palette order in EncodeGif,
    // where level 4 is shown as 204.
    auto level = [](std::uint8_t v) { return static_cast<int>((v * 5 + 127) / 255); };
    return static_cast<std::uint8_t>(level(c.r) * 36 + level(c.g) * 6 + level(c.b));
}

// LZW data of one GIF frame with 8-bit codes, written without compression: a clear code
// before the code table would need 10 bits, so every code stays 9 bits wide.
std::string GifImageData(const Canvas& frame) {
    std::string bytes;
    std::uint32_t acc = 0;
    int bits = 0;
    // Appends a 9-bit code, least significant bit first, and flushes whole bytes; at most 7 bits
    // wait before a code is added, so acc never holds more than 16 pending bits.
    auto emit = [&](unsigned code) {
        acc |= code << bits;
        bits += 9;
        while (bits >= 8) {
            bytes += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    };
    constexpr unsigned kClear = 256, kEnd = 257;
    int sinceClear = 0;
    emit(kClear);
    for (const Rgb& p : frame.Pixels()) {
        // After a clear code, the first code adds no table entry and each later one adds one,
        // starting from 258. So 253 codes fill entries up to 509, and the decoder never reaches
        // 512, where codes would widen to 10 bits.
        if (sinceClear == 253) {
            emit(kClear);
            sinceClear = 0;
        }
        emit(CubeIndex(p));
        ++sinceClear;
    }
    emit(kEnd);
    if (bits > 0) {
        bytes += static_cast<char>(acc & 0xFF);
    }
    std::string out;
    out += static_cast<char>(8); // minimum code size
    // GIF image data travels in sub-blocks of at most 255 bytes, each led by its length; the zero
    // byte after the loop ends the chain.
    for (size_t pos = 0; pos < bytes.size(); pos += 255) {
        size_t n = std::min<size_t>(255, bytes.size() - pos);
        out += static_cast<char>(n);
        out.append(bytes, pos, n);
    }
    out += '\0';
    return out;
}

} // namespace

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::Set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
        pixels_[static_cast<size_t>(y) * width_ + x] = c;
    }
}

void Canvas::VerticalGradient(Rgb top, Rgb bottom) {
    for (int y = 0; y < height_; ++y) {
        // t runs from 0 on the top row to 1 on the bottom row; a one-row canvas takes the top
        // colour.
        double t = height_ > 1 ? static_cast<double>(y) / (height_ - 1) : 0;
        auto mix = [&](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + (b - a) * t); };
        Rgb c{mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b)};
        for (int x = 0; x < width_; ++x) {
            pixels_[static_cast<size_t>(y) * width_ + x] = c;
        }
    }
}

void Canvas::FillRect(int x, int y, int w, int h, Rgb c) {
    // Clips the rectangle to the canvas, so only the part that overlaps is drawn; a zero or
    // negative w or h draws nothing.
    for (int yy = std::max(0, y); yy < std::min(height_, y + h); ++yy) {
        for (int xx = std::max(0, x); xx < std::min(width_, x + w); ++xx) {
            pixels_[static_cast<size_t>(yy) * width_ + xx] = c;
        }
    }
}

void Canvas::FillCircle(int cx, int cy, int radius, Rgb c) {
    FillRing(cx, cy, radius, -1, c);
}

void Canvas::FillRing(int cx, int cy, int outer, int inner, Rgb c) {
    for (int y = cy - outer; y <= cy + outer; ++y) {
        for (int x = cx - outer; x <= cx + outer; ++x) {
            int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // Paints points whose squared distance is at most outer squared and strictly above
            // inner squared, so the inner edge itself stays unpainted; off-canvas points are
            // dropped by Set.
            if (d2 <= outer * outer && (inner < 0 || d2 > inner * inner)) {
                Set(x, y, c);
            }
        }
    }
}

namespace {

// The marks that make the Turkish letters of the 5x7 font out of their base letters.
enum class Mark { None, Dot, Dots, Breve, Cedilla };

struct Glyph {
    char base;
    Mark mark;
};

// The glyphs of a UTF-8 text in upper case by the Turkish rule (i becomes İ, ı becomes I);
// letters the font does not know stay as blanks.
std::vector<Glyph> Glyphs(std::string_view text) {
    std::vector<Glyph> glyphs;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        char32_t cp = byte;
        size_t length = 1;
        // The lead byte decides the sequence length; a continuation byte met on its own counts as
        // one byte and ends up as a blank.
        if (byte >= 0xF0) {
            length = 4;
        } else if (byte >= 0xE0) {
            length = 3;
        } else if (byte >= 0xC0) {
            length = 2;
        }
        // A sequence cut short by the end of the text is not decoded: cp keeps the lead byte,
        // which is at least 0xC0 and so becomes a blank, and i moves past the end.
        if (length > 1 && i + length <= text.size()) {
            // Keeps the payload bits of the lead byte: 0x7F >> 2 = 0x1F for two-byte sequences,
            // 0x0F for three and 0x07 for four.
            cp = byte & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
        }
        i += length;
        switch (cp) {
        case U'i':
        case U'İ':
            glyphs.push_back({'I', Mark::Dot});
            continue;
        case U'ı':
            glyphs.push_back({'I', Mark::None});
            continue;
        case U'ç':
        case U'Ç':
            glyphs.push_back({'C', Mark::Cedilla});
            continue;
        case U'ş':
        case U'Ş':
            glyphs.push_back({'S', Mark::Cedilla});
            continue;
        case U'ğ':
        case U'Ğ':
            glyphs.push_back({'G', Mark::Breve});
            continue;
        case U'ö':
        case U'Ö':
            glyphs.push_back({'O', Mark::Dots});
            continue;
        case U'ü':
        case U'Ü':
            glyphs.push_back({'U', Mark::Dots});
            continue;
        default:
            break;
        }
        // Non-ASCII code points not handled by the switch become blanks; ASCII lower case is
        // shifted to upper case, and a lone i never reaches this line.
        char base = cp < 0x80 ? static_cast<char>(cp) : ' ';
        if (base >= 'a' && base <= 'z') {
            base = static_cast<char>(base - 'a' + 'A');
        }
        glyphs.push_back({base, Mark::None});
    }
    return glyphs;
}

} // namespace

int Canvas::TextWidth(std::string_view text, int scale) {
    // Every glyph, blanks included, takes 5 dot columns plus one gap: the 12 glyphs of "YENİ
    // ÜRÜNLER" at scale 6 give 12 x 6 x 6 = 432 pixels.
    return static_cast<int>(Glyphs(text).size()) * 6 * scale;
}

void Canvas::Text(int x, int y, std::string_view text, int scale, Rgb c) {
    const auto& font = Font();
    // Each font dot becomes a scale x scale square clipped by FillRect; dot reads x by reference,
    // so it always draws relative to the current glyph as x advances.
    auto dot = [&](int col, int row) { FillRect(x + col * scale, y + row * scale, scale, scale, c); };
    for (const Glyph& glyph : Glyphs(text)) {
        auto it = font.find(glyph.base);
        if (it != font.end()) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (it->second[static_cast<size_t>(row)] & (0x10 >> col)) {
                        dot(col, row);
                    }
                }
            }
        }
        switch (glyph.mark) {
        // Accents go outside the 7-row cell: dots two rows above, the breve up to three rows above
        // and the cedilla two rows below, so they can reach into lines placed close above or
        // below.
        case Mark::Dot:
            dot(2, -2);
            break;
        case Mark::Dots:
            dot(1, -2);
            dot(3, -2);
            break;
        case Mark::Breve:
            dot(1, -3);
            dot(3, -3);
            dot(2, -2);
            break;
        case Mark::Cedilla:
            dot(2, 7);
            dot(1, 8);
            break;
        case Mark::None:
            break;
        }
        x += 6 * scale;
    }
}

std::string EncodeJpeg(const Canvas& canvas, int quality) {
    jpeg_compress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<JSAMPLE> row(static_cast<size_t>(canvas.Width()) * 3);
    // setjmp returns non-zero only when OnJpegError jumps back; any buffer jpeg_mem_dest has
    // allocated is freed before the Error is thrown.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        throw Error("cannot encode a JPEG picture");
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(canvas.Width());
    cinfo.image_height = static_cast<JDIMENSION>(canvas.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < canvas.Width(); ++x) {
            Rgb p = canvas.Get(x, y);
            row[static_cast<size_t>(x) * 3] = p.r;
            row[static_cast<size_t>(x) * 3 + 1] = p.g;
            row[static_cast<size_t>(x) * 3 + 2] = p.b;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::string EncodeGif(const std::vector<Canvas>& frames, int delayCs) {
    if (frames.empty()) {
        return {};
    }
    // The logical screen takes the first frame's size; every frame is placed at 0,0 with its own
    // width and height.
    const Canvas& first = frames.front();
    std::string out = "GIF89a";
    PutLe16(out, static_cast<unsigned>(first.Width()));
    PutLe16(out, static_cast<unsigned>(first.Height()));
    out += static_cast<char>(0xF7); // global colour table of 256 entries
    out += '\0';                    // background colour
    out += '\0';                    // aspect ratio
    for (int i = 0; i < 256; ++i) {
        int r = 0, g = 0, b = 0;
        // The first 216 entries are the 6x6x6 cube in steps of 51 that CubeIndex targets;
        // CubeIndex never goes above 215, so the remaining 40 black entries are never used.
        if (i < 216) {
            r = (i / 36) * 51;
            g = ((i / 6) % 6) * 51;
            b = (i % 6) * 51;
        }
        out += static_cast<char>(r);
        out += static_cast<char>(g);
        out += static_cast<char>(b);
    }
    // A single frame gets no looping extension and stays a still GIF.
    if (frames.size() > 1) {
        out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
        PutLe16(out, 0); // loop for ever
        out += '\0';
    }
    for (const Canvas& frame : frames) {
        // Graphic control extension carrying the delay for this frame, followed by the image
        // descriptor that begins with 0x2C.
        out += "\x21\xF9\x04";
        out += '\0'; // no transparency, no disposal
        PutLe16(out, static_cast<unsigned>(delayCs));
        out += '\0';
        out += '\0';
        out += '\x2C';
        PutLe16(out, 0);
        PutLe16(out, 0);
        PutLe16(out, static_cast<unsigned>(frame.Width()));
        PutLe16(out, static_cast<unsigned>(frame.Height()));
        out += '\0'; // no local colour table, not interlaced
        out += GifImageData(frame);
    }
    out += '\x3B';
    return out;
}

std::string EncodeBmp(const Canvas& canvas) {
    const int w = canvas.Width(), h = canvas.Height();
    // Rows are padded to a multiple of 4 bytes: 409 pixels would give 1227 bytes, padded to 1228,
    // while 1400 x 3 = 4200 needs no padding.
    const int rowBytes = (w * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(h);
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, which is also the offset where
    // the pixels start.
    PutLe32(out, 54 + imageBytes);
    PutLe32(out, 0);
    PutLe32(out, 54);
    PutLe32(out, 40);
    PutLe32(out, static_cast<std::uint32_t>(w));
    PutLe32(out, static_cast<std::uint32_t>(h));
    PutLe16(out, 1);
    PutLe16(out, 24);
    PutLe32(out, 0); // BI_RGB
    PutLe32(out, imageBytes);
    PutLe32(out, 2835);
    PutLe32(out, 2835);
    PutLe32(out, 0);
    PutLe32(out, 0);
    // Writes rows bottom to top in blue, green, red order, as a positive height in the header
    // requires.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            Rgb p = canvas.Get(x, y);
            out += static_cast<char>(p.b);
            out += static_cast<char>(p.g);
            out += static_cast<char>(p.r);
        }
        out.append(static_cast<size_t>(rowBytes - w * 3), '\0');
    }
    return out;
}
