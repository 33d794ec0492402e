/*
 * Splits a multipart/form-data body into named parts and reads the kind and size of an uploaded
 * picture from its first bytes. ParseMultipart takes the boundary from the content type with
 * HeaderParameter, walks from one delimiter to the next, reads each part's headers for its field
 * name, file name and type, and copies the bytes up to the next delimiter. Any malformed step
 * makes the whole body fail rather than return a partial list. ReadPictureInfo matches the JPEG,
 * PNG, GIF and BMP signatures and reads the width and height with the byte helpers.
 * PictureKindName and PictureContentType map each kind to a label and a MIME type.
 */
#include "server/office/upload.h"

#include <cctype>

namespace {

// ASCII lowercasing; the cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The value of `key` in a header's parameters ("form-data; name=\"x\"; filename=\"y\"").
std::string HeaderParameter(std::string_view header, std::string_view key) {
    // The key is searched in a lowered copy so it matches in any case. The value is cut from the
    // original header, so its case is kept; the offsets line up because Lower keeps the length.
    std::string lower = Lower(header);
    std::string wanted = std::string(key) + "=";
    for (std::size_t pos = lower.find(wanted); pos != std::string::npos; pos = lower.find(wanted, pos + 1)) {
        // A match must stand at the start or after a space or semicolon, so a search for "name="
        // skips the tail of "filename=".
        if (pos > 0 && lower[pos - 1] != ' ' && lower[pos - 1] != ';') {
            continue;
        }
        std::size_t start = pos + wanted.size();
        // A quoted value runs to the next quote, with no escapes, and an unclosed quote gives "".
        // An unquoted value runs to the next ';' or to the end.
        if (start < header.size() && header[start] == '"') {
            std::size_t end = header.find('"', start + 1);
            return end == std::string_view::npos ? std::string()
                                                 : std::string(header.substr(start + 1, end - start - 1));
        }
        std::size_t end = header.find(';', start);
        return std::string(
            header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    }
    return {};
}

// These byte readers check no bounds; every caller checks the length first.
unsigned Be16(std::string_view b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}
unsigned Le16(std::string_view b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
std::int64_t Be32(std::string_view b, std::size_t at) {
    return (static_cast<std::int64_t>(Be16(b, at)) << 16) | Be16(b, at + 2);
}
std::int64_t Le32Signed(std::string_view b, std::size_t at) {
    auto v = static_cast<std::uint32_t>(Le16(b, at) | (Le16(b, at + 2) << 16));
    return static_cast<std::int32_t>(v);
}

PictureInfo Jpeg(std::string_view b) {
    // Markers after SOI until a start-of-frame, which holds the height and width.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[i]) != 0xFF) {
            return {};
        }
        unsigned char marker = static_cast<unsigned char>(b[i + 1]);
        // Runs of 0xFF fill bytes are skipped one byte at a time until a real marker.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // Standalone markers carry no length field, so only their two bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        unsigned length = Be16(b, i + 2);
        if (length < 2) {
            return {};
        }
        // A start-of-frame segment holds the length (2 bytes), the precision (1), the height (2)
        // and the width (2). The height is therefore at i+5 and the width at i+7, and the width is
        // returned first, as for the other kinds.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (i + 9 > b.size()) {
                return {};
            }
            return {PictureKind::Jpeg, static_cast<int>(Be16(b, i + 7)), static_cast<int>(Be16(b, i + 5))};
        }
        // The length counts its own two bytes but not the marker's, hence the extra 2.
        i += 2 + length;
    }
    return {};
}

} // namespace

std::optional<std::vector<UploadPart>> ParseMultipart(std::string_view contentType, std::string_view body) {
    // The media type is compared in lowercase, so "Multipart/Form-Data" is accepted too.
    if (!Lower(contentType).starts_with("multipart/form-data")) {
        return std::nullopt;
    }
    std::string boundary = HeaderParameter(contentType, "boundary");
    // An empty boundary would match everywhere, and one over 200 characters is refused outright.
    if (boundary.empty() || boundary.size() > 200) {
        return std::nullopt;
    }
    std::string delimiter = "--" + boundary;
    std::size_t pos = body.find(delimiter);
    if (pos == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<UploadPart> parts;
    while (true) {
        // After a delimiter, "--" ends the body and returns the parts collected so far, and CRLF
        // starts another part. Anything else rejects the body.
        pos += delimiter.size();
        if (body.substr(pos, 2) == "--") {
            return parts;
        }
        if (body.substr(pos, 2) != "\r\n") {
            return std::nullopt;
        }
        pos += 2;
        std::size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string_view::npos) {
            return std::nullopt;
        }
        UploadPart part;
        std::string_view headers = body.substr(pos, headersEnd - pos);
        std::size_t lineStart = 0;
        // The <= lets a last header line with no trailing CRLF still be read; the loop leaves when
        // no CRLF follows.
        while (lineStart <= headers.size()) {
            std::size_t lineEnd = headers.find("\r\n", lineStart);
            std::string_view line = headers.substr(
                lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
            std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                std::string name = Lower(line.substr(0, colon));
                std::string_view value = line.substr(colon + 1);
                // Only spaces are trimmed, so a tab after the colon stays in the value.
                while (!value.empty() && value.front() == ' ') {
                    value.remove_prefix(1);
                }
                if (name == "content-disposition") {
                    part.name = HeaderParameter(value, "name");
                    part.fileName = HeaderParameter(value, "filename");
                } else if (name == "content-type") {
                    part.type = std::string(value);
                }
            }
            if (lineEnd == std::string_view::npos) {
                break;
            }
            lineStart = lineEnd + 2;
        }
        std::size_t dataStart = headersEnd + 4;
        // The CRLF before the next delimiter belongs to the delimiter, so it is left out of the
        // part's data.
        std::size_t next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string_view::npos) {
            return std::nullopt;
        }
        part.data = std::string(body.substr(dataStart, next - dataStart));
        // A part with no field name, or a 51st part, rejects the whole body.
        if (part.name.empty() || parts.size() >= 50) {
            return std::nullopt;
        }
        parts.push_back(std::move(part));
        // Skipping the CRLF leaves pos on the next delimiter, which the loop's first step steps
        // over.
        pos = next + 2;
    }
}

PictureInfo ReadPictureInfo(std::string_view b) {
    // The JPEG walk starts right after the two start-of-image bytes.
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF &&
        static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF) {
        return Jpeg(b);
    }
    if (b.size() >= 24 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8) &&
        b.substr(12, 4) == "IHDR") {
        // The PNG width and height are big-endian fields of the IHDR chunk, at offsets 16 and 20.
        return {PictureKind::Png, static_cast<int>(Be32(b, 16)), static_cast<int>(Be32(b, 20))};
    }
    if (b.size() >= 10 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) {
        // The GIF logical screen width and height are little-endian, at offsets 6 and 8.
        return {PictureKind::Gif, static_cast<int>(Le16(b, 6)), static_cast<int>(Le16(b, 8))};
    }
    if (b.size() >= 26 && b.substr(0, 2) == "BM") {
        // A negative BMP height marks top-down row order, so only its size is kept.
        std::int64_t height = Le32Signed(b, 22);
        return {PictureKind::Bmp, static_cast<int>(Le32Signed(b, 18)),
                static_cast<int>(height < 0 ? -height : height)};
    }
    return {};
}

// PictureKind::None and any value outside the enum fall through to the fallback label.
const char* PictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg:
        return "JPEG";
    case PictureKind::Png:
        return "PNG";
    case PictureKind::Gif:
        return "GIF";
    case PictureKind::Bmp:
        return "BMP";
    case PictureKind::None:
        break;
    }
    return "bilinmeyen";
}

const char* PictureContentType(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg:
        return "image/jpeg";
    case PictureKind::Png:
        return "image/png";
    case PictureKind::Gif:
        return "image/gif";
    case PictureKind::Bmp:
        return "image/bmp";
    case PictureKind::None:
        break;
    }
    return "application/octet-stream";
}
