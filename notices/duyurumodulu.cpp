/*
 * Fetches the window's announcements from the server and puts them into the main window's
 * controls: the scrolling text, three banners, the opening-advert count and the tab counters. The
 * fetch methods take a QPointer to the module instead of this and are called off the UI thread, as
 * SayaclariYenile does through Async. Each clones the window's connection on the UI thread and
 * calls the server on that clone. It then hands the result back to the UI thread, where a step
 * runs only if the module still exists. AcilisReklamGoster relies on the _acilisadet set by
 * AcilisReklamAdetAl and shows the advert at most once per module.
 */
#include "notices/duyurumodulu.h"

#include "client/anapencere.h"
#include "client/await.h"
#include "client/baglantiac.h"
#include "client/kayanserit.h"
#include "client/shell.h"
#include "client/uithread.h"
#include "common/error.h"
#include "common/links.h"
#include "notices/duyurusayfasi.h"
#include "notices/hedefegit.h"
#include "notices/tacilisreklam.h"
#include "remote/connection.h"
#include "remote/servermethods.h"

#include <QBuffer>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QTabWidget>

#include <memory>

namespace {

// Runs a step on the user-interface thread while the module exists.
void ArayuzeYaz(const QPointer<DuyuruModulu>& modul, const std::function<void(DuyuruModulu&)>& step) {
    RunOnUiThread([&] {
        // The pointer is tested on the UI thread itself, so a module destroyed during the server
        // call is skipped, not touched.
        if (modul) {
            step(*modul);
        }
    });
}

// Shows an animated GIF in a label; false when the bytes are no GIF picture.
bool GifYukle(QLabel* label, const std::string& bytes) {
    // The movie is parented to the label and the buffer to the movie, so deleting the movie also
    // frees the buffer.
    auto* movie = new QMovie(label);
    auto* buffer = new QBuffer(movie);
    buffer->setData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    buffer->open(QIODevice::ReadOnly);
    movie->setDevice(buffer);
    movie->setFormat("gif");
    // jumpToFrame(0) decodes the first frame, so bad bytes are caught here, and on failure the
    // label keeps its current movie.
    if (!movie->isValid() || !movie->jumpToFrame(0)) {
        delete movie;
        return false;
    }
    // The old movie is replaced only once the new one has proved good. It is freed later through
    // the event loop, not at once.
    if (QMovie* old = label->movie()) {
        old->deleteLater();
    }
    label->setMovie(movie);
    movie->start();
    return true;
}

} // namespace

DuyuruModulu::DuyuruModulu(AnaPencere& pencere, QObject* parent)
    : QObject(parent), pencere_(pencere), duyurular_(new DuyuruSayfasi(pencere, this)) {
    // The control pointers are read once, and any of them may be null; each use below checks its
    // pointer.
    const DuyuruKontrolleri k = pencere_.DuyuruAlanlari();
    kayanyazi_ = k.kayanyazi;
    realTimeMarquee1_ = k.RealTimeMarquee1;
    rxGIFAnimator1_ = k.RxGIFAnimator1;
    rxGIFAnimator2_ = k.RxGIFAnimator2;
    image3_ = k.Image3;
    panel5_ = k.Panel5;
    if (kayanyazi_ != nullptr) {
        // Only web and mail addresses go to the desktop: the shell's "open" verb would start a
        // program for any other, whatever the server sent.
        connect(kayanyazi_, &KayanSerit::BaglantiTiklandi, this, [](const QString& href) {
            if (IsWebLink(href.toStdString())) {
                ShellAc(href);
            }
        });
    }
}

DuyuruModulu::~DuyuruModulu() = default;

std::unique_ptr<DSConnection> DuyuruModulu::Klon(const QPointer<DuyuruModulu>& modul) {
    std::unique_ptr<DSConnection> clone;
    RunOnUiThread([&] {
        if (modul) {
            // The window's connection is read only on the UI thread; the clone is then used by the
            // calling thread alone. A module that is already gone gives a null clone.
            clone = modul->pencere_.Baglanti().CloneConnection();
        }
    });
    return clone;
}

void DuyuruModulu::KayanYaziAl(const QPointer<DuyuruModulu>& modul) {
    std::unique_ptr<DSConnection> clone = Klon(modul);
    std::string metin;
    if (!clone ||
        !CallServer(*clone, 1, [&](TServerMethods1Client& client) { metin = client.KayanYaziGetir(); })) {
        // A failed call writes nothing, so the strip keeps its old text.
        return;
    }
    ArayuzeYaz(modul, [&](DuyuruModulu& m) { m.KayanYaziYaz(QString::fromStdString(metin)); });
}

void DuyuruModulu::KayanYaziYaz(const QString& metin) {
    if (kayanyazi_ == nullptr) {
        return;
    }
    kayanyazi_->Durdur();
    kayanyazi_->OgeleriTemizle();
    // An answer that KayanYaziVar finds empty still clears the strip, which then restarts with no
    // items.
    if (KayanYaziVar(metin)) {
        kayanyazi_->HtmlEkle(metin);
    }
    kayanyazi_->Baslat();
}

void DuyuruModulu::BannerREsimAl(const QPointer<DuyuruModulu>& modul) {
    BannerAl(modul, BannerYeri::Baslik);
}

void DuyuruModulu::BannerREsimAlUst(const QPointer<DuyuruModulu>& modul) {
    BannerAl(modul, BannerYeri::Ust);
}

void DuyuruModulu::BannerREsimAlAlt(const QPointer<DuyuruModulu>& modul) {
    BannerAl(modul, BannerYeri::Alt);
}

// The three public entries differ only in place, and each place asks its own server method for its
// picture.
void DuyuruModulu::BannerAl(const QPointer<DuyuruModulu>& modul, BannerYeri yer) {
    std::unique_ptr<DSConnection> clone = Klon(modul);
    if (!clone) {
        return;
    }
    // The try also covers the UI step, so a failure there also leaves the banner as it was.
    try {
        std::int64_t size = 0;
        std::string bytes;
        const bool geldi = CallServer(*clone, 1, [&](TServerMethods1Client& client) {
            switch (yer) {
            case BannerYeri::Baslik:
                bytes = client.BannerResimVer(size);
                break;
            case BannerYeri::Ust:
                bytes = client.BannerResimVer2(size);
                break;
            case BannerYeri::Alt:
                bytes = client.BannerResimVer3(size);
                break;
            }
        });
        if (geldi) {
            ArayuzeYaz(modul, [&](DuyuruModulu& m) { m.BannerYaz(yer, size, bytes); });
        }
    } catch (const std::exception&) {
        // A banner that cannot be fetched or read leaves its place as it is, without a message.
    }
}

void DuyuruModulu::BannerYaz(BannerYeri yer, std::int64_t size, const std::string& bytes) {
    // Bos collapses the upper strip to height 0 and drops its picture, and it shrinks the bottom
    // panel to the scrolling text's height. The header banner stays as it is. Eksik and Kucuk
    // change nothing.
    switch (BannerKarariVer(yer, size, bytes)) {
    case BannerKarari::Bos:
        if (yer == BannerYeri::Ust && rxGIFAnimator2_ != nullptr) {
            if (QMovie* old = rxGIFAnimator2_->movie()) {
                old->deleteLater();
            }
            rxGIFAnimator2_->clear();
            rxGIFAnimator2_->setFixedHeight(0);
        } else if (yer == BannerYeri::Alt && panel5_ != nullptr) {
            panel5_->setFixedHeight(kKayanYaziYuksekligi);
        }
        return;
    case BannerKarari::Eksik:
    case BannerKarari::Kucuk:
        return;
    case BannerKarari::Goster:
        break;
    }
    switch (yer) {
    case BannerYeri::Baslik:
        if (rxGIFAnimator1_ != nullptr) {
            // A header GIF that fails to load leaves the previous picture showing.
            GifYukle(rxGIFAnimator1_, bytes);
        }
        break;
    case BannerYeri::Ust:
        if (rxGIFAnimator2_ != nullptr && GifYukle(rxGIFAnimator2_, bytes)) {
            // The strip takes the picture's height; the picture stands centred in it.
            rxGIFAnimator2_->setFixedHeight(rxGIFAnimator2_->movie()->currentPixmap().height());
        }
        break;
    case BannerYeri::Alt: {
        // The bottom banner is read as a BMP, not a GIF. image3_ keeps the picture and the marquee
        // draws it.
        QPixmap bitmap;
        if (image3_ == nullptr || realTimeMarquee1_ == nullptr ||
            !bitmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                 static_cast<uint>(bytes.size()), "BMP")) {
            return;
        }
        image3_->setPixmap(bitmap);
        realTimeMarquee1_->Durdur();
        realTimeMarquee1_->OgeleriTemizle();
        // The item asks image3_ each time it draws, so it shows whatever image3_ holds at that
        // moment.
        realTimeMarquee1_->ResimOgesiEkle([this] { return RealTimeMarquee1DrawItem(); });
        realTimeMarquee1_->setVisible(true);
        realTimeMarquee1_->Baslat();
        // The marquee takes the picture's height, and the panel's height comes from
        // AltPanelYuksekligi of that height.
        realTimeMarquee1_->setFixedHeight(bitmap.height());
        if (panel5_ != nullptr) {
            panel5_->setFixedHeight(AltPanelYuksekligi(bitmap.height()));
        }
        break;
    }
    }
}

QPixmap DuyuruModulu::RealTimeMarquee1DrawItem() const {
    // With no image3_ the marquee draws an empty pixmap.
    return image3_ != nullptr ? image3_->pixmap() : QPixmap();
}

void DuyuruModulu::AcilisReklamAdetAl(const QPointer<DuyuruModulu>& modul) {
    // Resetting first means a failed, refused or thrown call leaves 0, and AcilisReklamGoster then
    // shows nothing.
    ArayuzeYaz(modul, [](DuyuruModulu& m) { m._acilisadet = 0; });
    std::unique_ptr<DSConnection> clone = Klon(modul);
    if (!clone) {
        return;
    }
    try {
        std::int32_t adet = 0;
        if (!CallServer(*clone, 1,
                        [&](TServerMethods1Client& client) { adet = client.AcilisReklamAdet(); })) {
            return;
        }
        ArayuzeYaz(modul, [adet](DuyuruModulu& m) {
            m._acilisadet = adet;
            m.DuyuruAdediYaz(adet);
        });
    } catch (const std::exception&) {
        ArayuzeYaz(modul, [](DuyuruModulu& m) { m._acilisadet = 0; });
    }
}

void DuyuruModulu::DuyuruAdediYaz(std::int64_t adet) {
    // Only the announcements tab's title shows the count.
    SayfaBasligi(pencere_.DuyuruAlanlari().sTabSheetduyuru, DuyuruBasligi(adet));
}

void DuyuruModulu::BalonYaz(const QPointer<DuyuruModulu>& modul) {
    std::unique_ptr<DSConnection> clone;
    auto bilgi = std::make_shared<TSonucBilgisi>();
    RunOnUiThread([&] {
        if (modul) {
            clone = modul->pencere_.Baglanti().CloneConnection();
            // The login record is copied into an object of the worker's own, so the server call
            // does not read the window's record.
            bilgi->Kopyala(modul->pencere_.Bilgi());
        }
    });
    std::shared_ptr<DataPacket> packet;
    if (!clone ||
        !CallServer(*clone, 1, [&](TServerMethods1Client& client) { packet = client.BalonGetir(*bilgi); })) {
        return;
    }
    // A call that brought no table leaves the tab titles as they are.
    if (!packet) {
        return;
    }
    // Each row needs four integer counts and a fifth decimal one. An empty table passes with any
    // number of columns, and a short one throws out of BalonYaz.
    if (packet->RowCount() > 0 && packet->ColumnCount() < 5) {
        throw ConvertError("Sekme sayaçlarının sonucunda beş sütun yok");
    }
    // Every row rewrites all five titles, so with several rows the last row's titles stay.
    for (size_t r = 0; r < packet->RowCount(); ++r) {
        const BalonBasliklari basliklar =
            BalonBasliklariYap(packet->AsInt(r, 0), packet->AsInt(r, 1), packet->AsInt(r, 2),
                               packet->AsInt(r, 3), packet->AsDouble(r, 4));
        ArayuzeYaz(modul, [&](DuyuruModulu& m) { m.BalonlariYaz(basliklar); });
    }
}

void DuyuruModulu::SayaclariYenile() {
    QPointer<DuyuruModulu> modul(this);
    // The continuation is empty because BalonYaz writes the titles itself.
    Async([modul] { BalonYaz(modul); })->Await(this, [] {});
}

void DuyuruModulu::BalonlariYaz(const BalonBasliklari& b) {
    const PencereKontrolleri k = pencere_.Kontroller();
    const DuyuruKontrolleri d = pencere_.DuyuruAlanlari();
    SayfaBasligi(k.ssepet, b.sepet);
    SayfaBasligi(k.syeniler, b.yeniler);
    SayfaBasligi(k.skampanyali, b.kampanyali);
    SayfaBasligi(d.sTabSheetduyuru, b.duyuru);
    SayfaBasligi(k.sTabbakiyeler, b.bakiyeler);
}

void DuyuruModulu::SayfaBasligi(QWidget* page, const QString& baslik) {
    QTabWidget* pages = pencere_.Sayfalar();
    // A missing tab widget, a null page, or a page that is not one of the tabs leaves every title
    // unchanged.
    if (pages == nullptr || page == nullptr) {
        return;
    }
    const int index = pages->indexOf(page);
    if (index >= 0) {
        pages->setTabText(index, baslik);
    }
}

void DuyuruModulu::AcilisReklamGoster() {
    // acilisGoruldu_ is set before the dialog opens, so even a cancelled advert does not show
    // again for this module.
    if (_acilisadet == 0 || acilisGoruldu_) {
        return;
    }
    acilisGoruldu_ = true;
    auto pencere = std::make_unique<Tacilisreklam>(pencere_.Pencere());
    pencere->Ac(pencere_.Bilgi(), pencere_.Baglanti());
    // Any result other than Accepted ends here without a search.
    if (pencere->exec() != QDialog::Accepted) {
        return;
    }
    // The search text is copied out first, because the reset destroys the window that holds it.
    const QString arama = pencere->arama;
    // The window is freed before a search starts.
    pencere.reset();
    HedefeGit(pencere_, arama);
}
