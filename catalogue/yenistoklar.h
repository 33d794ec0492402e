#pragma once

#include "catalogue/tanitimsayfasi.h"

// The new-products page `syeniler`: YenilerVer2 into YENILER, caption n=Yeni Stoklar.
class YeniStoklarSayfasi : public TanitimSayfasi {
    Q_OBJECT
public:
    YeniStoklarSayfasi(AnaPencere& pencere, SatirGirisi& giris, QObject* parent = nullptr);
    void syenilerShow();
    // The work's server call.
    static std::shared_ptr<DataPacket> YenilerAl(TServerMethods1Client& client, std::int32_t carino);
    void cxGridDBTableView5DblClick() { SatirGir(); }
    void cxGrid6Resize() { Yay(); }
    void MusteriTipiKurallari(int musteriTipi);
};
