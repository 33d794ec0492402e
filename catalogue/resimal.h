#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <string>

class DSConnection;
class ResimKutusu;

// The bytes of a picture stream copied in blocks of 1024 bytes until a read yields fewer; the
// result is used only when its length equals the size the server reported.
QByteArray ResimBloklariniKopyala(const std::string& stream);

// Decodes the bytes as JPEG; throws ConvertError when they are no JPEG picture.
QImage JpegCoz(const QByteArray& bytes);

// Fills the target with the server picture of the stock number (ResimVer5) on the main
// connection, on the user-interface thread: nothing when the connection does not open, the
// size is 0 or the bytes do not add up to it; a picture that is no JPEG (kResimOkunamadi) or a
// failed call (its text, HataMetni) is told in a plain box and leaves the target as it was.
void ResimAl(DSConnection& bagc, std::int32_t stokno, ResimKutusu& target);

// The message for a server picture that cannot be read.
inline constexpr const char* kResimOkunamadi = "Ürün resmi okunamadı (JPEG değil) !";
