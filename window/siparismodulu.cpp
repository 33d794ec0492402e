#include "window/siparismodulu.h"

#include "catalogue/kampanyalistoklar.h"
#include "catalogue/satirgirisi.h"
#include "catalogue/stoklistesi.h"
#include "catalogue/yenistoklar.h"
#include "client/anapencere.h"
#include "client/handlerguard.h"
#include "orders/sepetsayfasi.h"

SiparisModulu::SiparisModulu(AnaPencere& pencere, QObject* parent)
    : QObject(parent), pencere_(pencere), sepet_(new SepetSayfasi(pencere, this)),
      giris_(new SatirGirisi(pencere, *sepet_, this)),
      stokListesi_(new StokListesiSayfasi(pencere, *giris_, this)),
      yeniler_(new YeniStoklarSayfasi(pencere, *giris_, this)),
      kampanyali_(new KampanyaliStoklarSayfasi(pencere, *giris_, this)) {
    sepet_->SetSatirGirisi(giris_);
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
