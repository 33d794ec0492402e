#pragma once

// The customer-type rules: what a user of each customer type (the login record's
// FMusteriTipi) sees in the main window. Types 1 and 2 are sales representatives, 3 and 4
// dealers. The rules are applied once after the login: the frame applies the ones of its own
// controls, each page module the ones of its grids, all from the main window's one
// MusteriTipiKurallari function.

// What one customer type sees. The defaults are the window as built, which is also what any
// type other than 1 to 4 keeps.
struct MusteriTipiKurali {
    bool baskaCariSec = false;     // musteritus, "Başka Cari Seç"
    bool raporlar = false;         // menu item R1, "Raporlar"
    bool kampanyaliSayfa = true;   // page skampanyali
    bool stokRakamlari = false;    // KALAN, ALINANSIPARIS, VERILENSIPARIS shown in their grids
    bool sepetDurumu = true;       // the basket grid's DURUM column
    bool kampanyaSutunlari = true; // KAMPFIYAT and K in the stock and new-products grids
};

MusteriTipiKurali MusteriTipiKuraliAl(int musteriTipi);
