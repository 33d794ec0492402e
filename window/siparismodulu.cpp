/*
 * Builds the ordering pages around one basket and one line entry. The entry is built on the basket
 * and shared by the stock list, the new-products page and the campaign page. Each page is a Qt
 * child of the module and is destroyed with it. Quick orders, customer-type rules and basket
 * reloads are routed through here.
 */
#include "window/siparismodulu.h"

#include "catalogue/kampanyalistoklar.h"
#include "catalogue/satirgirisi.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/yenistoklar.h"
#include "client/anapencere.h"
#include "client/handlerguard.h"
#include "orders/sepetsayfasi.h"
#include "orders/thizlisiparis.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

// The pages are built in member declaration order, each from the ones before it; reordering the
// members in the header would pass an unconstructed basket or entry.
SiparisModulu::SiparisModulu(AnaPencere& pencere, QObject* parent)
    : QObject(parent), pencere_(pencere), sepet_(new SepetSayfasi(pencere, this)),
      giris_(new SatirGirisi(pencere, *sepet_, this)),
      stokListesi_(new StokListesiSayfasi(pencere, *giris_, this)),
      yeniler_(new YeniStoklarSayfasi(pencere, *giris_, this)),
      kampanyali_(new KampanyaliStoklarSayfasi(pencere, *giris_, this)) {
    // Set only once the entry exists, since the entry itself is built from the basket.
    sepet_->SetSatirGirisi(giris_);
    connect(sepet_, &SepetSayfasi::HizliSiparisIstendi, this,
            [this] { RunGuarded([this] { HizliSiparisAc(); }); });
    if (QMenu* menu = pencere.Kontroller().popstok) {
        menu->addSeparator();
        QAction* hizli = menu->addAction(QStringLiteral("Hızlı Sipariş"));
        hizli->setObjectName(QString::fromLatin1(kHizliSiparisEylemi));
        connect(hizli, &QAction::triggered, this, [this] { RunGuarded([this] { HizliSiparisAc(); }); });
    }
}

void SiparisModulu::HizliSiparisAc() {
    Thizlisiparis dialog(pencere_, pencere_.Pencere());
    emit HizliSiparisAcildi(&dialog);
    // Only an accepted dialog reloads the basket; cancelling leaves it as shown.
    if (dialog.exec() == QDialog::Accepted) {
        sepet_->SepetAl();
    }
}

SiparisModulu::~SiparisModulu() = default;

void SiparisModulu::MusteriTipiKurallari(int musteriTipi) {
    stokListesi_->MusteriTipiKurallari(musteriTipi);
    yeniler_->MusteriTipiKurallari(musteriTipi);
    kampanyali_->MusteriTipiKurallari(musteriTipi);
    sepet_->MusteriTipiKurallari(musteriTipi);
}

void SiparisModulu::SepetAl() {
    RunGuarded([this] { sepet_->SepetAl(); });
}

void SiparisModulu::Ara(const QString& text) {
    stokListesi_->Ara(text);
}

void SiparisModulu::StokListesiniBosalt() {
    stokListesi_->Bosalt();
}

std::int32_t SiparisModulu::OdakliStokNo() const {
    return stokListesi_->OdakliStokNo();
}
