/*
 * The new-products page is a TanitimSayfasi configured by kYeniAyarlari, which names its controls,
 * its data set, its caption and its columns. When the page is shown, it loads the new products for
 * the logged-in account through YenilerVer2. MusteriTipiKurallari then hides or shows columns by
 * customer type.
 */
#include "catalogue/yenistoklar.h"

#include "client/anapencere.h"
#include "client/data/gridlogic.h"
#include "client/pageload.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QMainWindow>
#include <QTabWidget>

namespace {

// Each entry gives a caption, the packet's field name, how the column is shown, a number and the
// cell kind. Every entry without a caption is hidden. The discount rate comes twice: INDIRIMYAZI
// as centred text for the user, and INDIRIM as a hidden fixed number.
const GridColumnDef kYeniSutunlari[] = {
    {"Oem1", "OEM1", ColumnShow::Hidden, 2, CellKind::Text},
    {"Oem2", "OEM2", ColumnShow::Hidden, 2, CellKind::Text},
    {"Oem3", "OEM3", ColumnShow::Hidden, 2, CellKind::Text},
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"Açıklama", "ADI", ColumnShow::Visible, 3, CellKind::Text},
    {"Oem4", "OEM4", ColumnShow::Hidden, 2, CellKind::Text},
    {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Finish Kod", "FINISHKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"Üretici Kod", "URETICIKODU", ColumnShow::Hidden, 2, CellKind::Text},
    {nullptr, "BARKOD_BARKODNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Diğer Adı", "DIGERADI", ColumnShow::Hidden, 3, CellKind::Text},
    {nullptr, "DPKOD", ColumnShow::HiddenFixed, 2, CellKind::Text},
    {"Oem No", "OEMNO", ColumnShow::Hidden, 2, CellKind::Text},
    {"Birim", "BIRIM", ColumnShow::Visible, 1, CellKind::Text},
    {"Marka", "MARKA", ColumnShow::Visible, 2, CellKind::Text},
    {"Model", "MODEL", ColumnShow::Visible, 2, CellKind::Text},
    {"Ana Grup", "ANAGRUP", ColumnShow::Hidden, 2, CellKind::Text},
    {"Özel Kod", "OZELKOD", ColumnShow::Hidden, 2, CellKind::Text},
    {nullptr, "KALAN", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "PKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "KDV", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "ALINANSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERILENSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Liste Fiyatı2", "FIYAT", ColumnShow::Hidden, 2, CellKind::Amount},
    {"Kampanyalı", "K", ColumnShow::Visible, 1, CellKind::YesNo},
    {"Liste Fiyatı", "LISTEFIYAT1", ColumnShow::Visible, 2, CellKind::Amount},
    {"Kampanyalı Fiyatı", "KAMPFIYAT", ColumnShow::Visible, 2, CellKind::Amount},
    {"Indirim Oran", "INDIRIMYAZI", ColumnShow::Visible, 2, CellKind::CentredText},
    {"İndirim Oran", "INDIRIM", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Net Fiyatı", "NETFIYAT", ColumnShow::Visible, 2, CellKind::Amount},
    {"KDV Dahil Fiyat", "KDVDAHIL", ColumnShow::Visible, 2, CellKind::Amount},
};

// The page and its busy indicator are given as members of PencereKontrolleri, not as widgets, so
// the settings hold no widget of any particular window. std::size keeps the column count in step
// with the array.
const TanitimAyarlari kYeniAyarlari{
    &PencereKontrolleri::syeniler,
    &PencereKontrolleri::gifyeniler,
    "cxGrid6",
    "cxGridDBTableView5",
    "YENILER",
    "Yeni Stoklar",
    kYeniSutunlari,
    std::size(kYeniSutunlari),
    "Tahoma",
    13,
    false, // even record indexes white
    true,  // the width rule runs even during a load
    GirisKaynagi::YeniStoklar,
};

} // namespace

YeniStoklarSayfasi::YeniStoklarSayfasi(AnaPencere& pencere, SatirGirisi& giris, QObject* parent)
    : TanitimSayfasi(pencere, giris, kYeniAyarlari, parent) {
    // syenilerShow is hooked to this page's showing in the window's page control, with the object
    // as context. Constructing the page therefore fetches nothing by itself.
    OnPageShown(pencere.Sayfalar(), Sayfa(), this, [this] { syenilerShow(); });
}

std::shared_ptr<DataPacket> YeniStoklarSayfasi::YenilerAl(TServerMethods1Client& client,
                                                          std::int32_t carino) {
    // Static and handed the client, so it touches no member of the page; the account number is its
    // only input.
    return client.YenilerVer2(carino);
}

void YeniStoklarSayfasi::syenilerShow() {
    // The account number is read here, before Yukle, and captured by value. The work therefore
    // holds neither the page nor the login record.
    const std::int32_t carino = Pencere().Bilgi().CARINO();
    Yukle([carino](TServerMethods1Client& client) { return YenilerAl(client, carino); });
}

void YeniStoklarSayfasi::MusteriTipiKurallari(int musteriTipi) {
    // Types 1 and 2 show the stock figures. Type 4 loses the campaign flag (K) and campaign price
    // (KAMPFIYAT) columns. Any other type, such as 3, changes nothing.
    if (musteriTipi == 1 || musteriTipi == 2) {
        StokRakamlariniGoster();
    } else if (musteriTipi == 4) {
        SutunlariGizle({"K", "KAMPFIYAT"});
    }
}
