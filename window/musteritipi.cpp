/*
 * Types 1 and 2 may switch customer and see reports and stock figures, type 3 loses the basket
 * status, and type 4 loses the campaign page and columns.
 */
#include "window/musteritipi.h"

MusteriTipiKurali MusteriTipiKuraliAl(int musteriTipi) {
    MusteriTipiKurali kural;
    switch (musteriTipi) {
    case 1:
    case 2:
        kural.baskaCariSec = true;
        kural.raporlar = true;
        kural.stokRakamlari = true;
        break;
    case 3:
        kural.sepetDurumu = false;
        break;
    case 4:
        kural.kampanyaliSayfa = false;
        kural.kampanyaSutunlari = false;
        break;
    default:
        break;
    }
    return kural;
}
