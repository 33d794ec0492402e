/*
 * Fetches a stock picture from the server into a ResimKutusu. The reply stream is copied, its
 * length is checked against the size the server reported, and the bytes are decoded as JPEG.
 */
#include "catalogue/resimal.h"

#include "catalogue/resimkutusu.h"
#include "client/baglantiac.h"
#include "client/messages.h"
#include "common/error.h"
#include "remote/connection.h"
#include "remote/servermethods.h"

#include <QBuffer>

#include <algorithm>

// A read shorter than the block ends the copy. For 2500 bytes the reads are 1024, 1024 and 452.
// For exactly 2048 bytes a third read of 0 appends nothing and stops, and an empty stream takes
// one read of 0.
QByteArray ResimBloklariniKopyala(const std::string& stream) {
    constexpr size_t kBlok = 1024;
    QByteArray copy;
    copy.reserve(static_cast<qsizetype>(stream.size()));
    size_t position = 0;
    for (;;) {
        const size_t read = std::min(kBlok, stream.size() - position);
        copy.append(stream.data() + position, static_cast<qsizetype>(read));
        position += read;
        if (read < kBlok) {
            break;
        }
    }
    return copy;
}

QImage JpegCoz(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes, "JPEG")) {
        throw ConvertError("JPEG error: the picture is no valid JPEG");
    }
    return image;
}

void ResimAl(DSConnection& bagc, std::int32_t stokno, ResimKutusu& target) {
    CallServer(bagc, 1, [stokno, &target](TServerMethods1Client& client) {
        try {
            std::int64_t boy = 0;
            const std::string stream = client.ResimVer5(stokno, boy);
            if (boy != 0) {
                const QByteArray bytes = ResimBloklariniKopyala(stream);
                if (bytes.size() == boy) {
                    target.SetPicture(JpegCoz(bytes));
                }
            }
        } catch (const ConvertError&) {
            ShowMessage(QString::fromUtf8(kResimOkunamadi));
        } catch (const Error& error) {
            ShowMessage(HataMetni(error));
        }
    });
}
