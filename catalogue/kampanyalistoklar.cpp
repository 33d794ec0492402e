/*
 * Builds the campaign-products page on TanitimSayfasi from two constant tables: the grid's column
 * list and a settings record that names its controls, its dataset and its line-entry source. The
 * constructor hands skampanyaliShow to OnPageShown for the page's tab. skampanyaliShow reads the
 * customer number and type from the login record and gives Yukle a loader that calls
 * KampanyaliVer2. MusteriTipiKurallari turns on the stock figures for customer types 1 and 2 only.
 */
#include "catalogue/kampanyalistoklar.h"

#include "client/anapencere.h"
#include "client/data/gridlogic.h"
#include "client/pageload.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QMainWindow>
#include <QTabWidget>

namespace {

// Each entry binds one grid column to a dataset field by name, with its caption, show mode, width
// weight and cell kind. Every entry without a caption is a hidden one. INDIRIM and INDIRIMYAZI
// share the caption "İndirim Oran", but only the text column INDIRIMYAZI is visible.
const GridColumnDef kKampanyaSutunlari[] = {
    {"Oem1", "OEM1", ColumnShow::Hidden, 2, CellKind::Text},
    {"Oem2", "OEM2", ColumnShow::Hidden, 2, CellKind::Text},
    {"Oem3", "OEM3", ColumnShow::Hidden, 2, CellKind::Text},
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"Açıklama", "ADI", ColumnShow::Visible, 3, CellKind::Text},
    {"Oem4", "OEM4", ColumnShow::Hidden, 2, CellKind::Text},
    {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Resim", "RESIM", ColumnShow::Visible, 1, CellKind::PictureIcon},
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
    {"Liste Fiyatı", "ESKIFIYAT", ColumnShow::Visible, 2, CellKind::Amount},
    {"Kampanyalı Fiyatı", "FIYAT", ColumnShow::Visible, 2, CellKind::Amount},
    {"Yeni", "Y", ColumnShow::Visible, 1, CellKind::YesNo},
    {"Kampanyalı", "K", ColumnShow::Visible, 1, CellKind::YesNo},
    {"İndirim Oran", "INDIRIM", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"İndirim Oran", "INDIRIMYAZI", ColumnShow::Visible, 2, CellKind::CentredText},
    {"Net Fiyatı", "NETFIYAT", ColumnShow::Visible, 2, CellKind::Amount},
    {"KDV Dahil Fiyat", "KDVDAHIL", ColumnShow::Visible, 2, CellKind::Amount},
    {"Durum", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
};

// The fields are positional. The column table and its count both come from kKampanyaSutunlari
// through std::size, so adding a column needs no other edit here. GirisKaynagi::Kampanyali is the
// source under which line entry handles rows of this page.
const TanitimAyarlari kKampanyaAyarlari{
    &PencereKontrolleri::skampanyali,
    &PencereKontrolleri::gifkampanyali,
    "cxkampanyali",
    "cxGridDBTableViewkampanyali",
    "kampstok",
    "Kampanyalı",
    kKampanyaSutunlari,
    std::size(kKampanyaSutunlari),
    "Arial",
    11,
    true,  // even record indexes grey, as in the stock list
    false, // no width rule while the grid is disabled
    GirisKaynagi::Kampanyali,
};

} // namespace

KampanyaliStoklarSayfasi::KampanyaliStoklarSayfasi(AnaPencere& pencere, SatirGirisi& giris, QObject* parent)
    : TanitimSayfasi(pencere, giris, kKampanyaAyarlari, parent) {
    OnPageShown(pencere.Sayfalar(), Sayfa(), this, [this] { skampanyaliShow(); });
}

std::shared_ptr<DataPacket> KampanyaliStoklarSayfasi::KampanyalilarAl(TServerMethods1Client& client,
                                                                      std::int32_t carino,
                                                                      std::int32_t musteriTipi) {
    // `satici` carries the customer type, not the sales representative's number.
    return client.KampanyaliVer2(carino, musteriTipi);
}

// The customer number and type are read when the page is shown and captured by value, so the
// loader works with the values of that moment.
void KampanyaliStoklarSayfasi::skampanyaliShow() {
    const std::int32_t carino = Pencere().Bilgi().CARINO();
    const std::int32_t tip = Pencere().Bilgi().MusteriTipi();
    Yukle([carino, tip](TServerMethods1Client& client) { return KampanyalilarAl(client, carino, tip); });
}

// These are the same types 1 and 2 that SatirGirisi::FiyatYetkisi lets edit prices; every other
// type leaves the figures as they are.
void KampanyaliStoklarSayfasi::MusteriTipiKurallari(int musteriTipi) {
    if (musteriTipi == 1 || musteriTipi == 2) {
        StokRakamlariniGoster();
    }
}
