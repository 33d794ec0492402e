#pragma once

// Uploads of the back office's forms: multipart/form-data bodies, and the checks of pictures by
// their bytes (never by the file's name).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UploadPart {
    std::string name;
    std::string fileName; // empty for a plain field
    std::string type;
    std::string data;
};

// The parts of a multipart/form-data body with the boundary of `contentType`; nothing when the
// body is malformed.
std::optional<std::vector<UploadPart>> ParseMultipart(std::string_view contentType, std::string_view body);

enum class PictureKind { None, Jpeg, Png, Gif, Bmp };

struct PictureInfo {
    PictureKind kind = PictureKind::None;
    int width = 0;
    int height = 0;
};
// What the bytes are, by their own header: JPEG (its frame's size), PNG, GIF or BMP; None for
// anything else or a header cut short.
PictureInfo ReadPictureInfo(std::string_view bytes);
const char* PictureKindName(PictureKind kind);
const char* PictureContentType(PictureKind kind);
