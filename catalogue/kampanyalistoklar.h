#pragma once

#include "catalogue/tanitimsayfasi.h"

// The campaign page `skampanyali`: KampanyaliVer2 (with the customer type as `satici`) into
// kampstok, caption n=Kampanyalı.
class KampanyaliStoklarSayfasi : public TanitimSayfasi {
    Q_OBJECT
public:
    KampanyaliStoklarSayfasi(AnaPencere& pencere, SatirGirisi& giris, QObject* parent = nullptr);
    void skampanyaliShow();
    static std::shared_ptr<DataPacket> KampanyalilarAl(TServerMethods1Client& client, std::int32_t carino,
                                                       std::int32_t musteriTipi);
    void cxGridDBTableViewkampanyaliDblClick() { SatirGir(); }
    void cxkampanyaliResize() { Yay(); }
    void MusteriTipiKurallari(int musteriTipi);
};
