/*
 * Lists the open order balances of one account in a grid bound to bakiyesepet, with a status
 * legend strip and a footer panel of totals and the focused line's order note. SatisMasasindanAc
 * and KendiBakiyeleriniAc each create a window, set bagim and bilgi, pick columns through Gorunum,
 * load with BakiyeAlalim and run it modally; SayfayaYerlestir embeds it in a page instead.
 * Focusing a line fetches that order's footer detail into asagi, which DipYaz writes to the panel.
 * The menu actions delete a balance, change it or change its price on the server, then reload the
 * whole list.
 */
#include "account/tbakiyesiparisler.h"

#include "account/historycall.h"
#include "account/historygrid.h"
#include "account/siparisdipalani.h"
#include "account/tbakiyedegistir.h"
#include "account/tfiyatdegistir.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The status pictures live in the data grid's resources.
static void DurumResimleriniYukle() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in this free function
    // outside the anonymous one; the constructor calls it before the legend icons are read.
    Q_INIT_RESOURCE(gridicons);
}

namespace {

// Each entry gives a caption, the dataset field, its visibility, a width weight and the cell kind;
// Gorunum later changes the visibility of several HiddenFixed columns such as ILKFIYAT and ELDEKI.
const GridColumnDef kBakiyeSutunlari[] = {
    {"Sipariş Tarihi", "VERILISTARIHI", ColumnShow::Visible, 1, CellKind::Date},
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"FinishKod", "FINISHKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"OEMNo", "OEMNO", ColumnShow::Visible, 2, CellKind::Text},
    {"Stok Açıklama", "STOKADI", ColumnShow::Visible, 3, CellKind::Text},
    {"Miktar", "MIKTAR", ColumnShow::Visible, 1, CellKind::Number},
    {"Birim Fiyat", "BIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {"İlk Fiyat", "ILKFIYAT", ColumnShow::HiddenFixed, 1, CellKind::Amount},
    {"Tutar", "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"İn.Oranı%", "INDIRIMYAZI", ColumnShow::Visible, 2, CellKind::CentredText},
    {"Net Fiyat", "NETBIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "KDV", ColumnShow::Visible, 1, CellKind::Number},
    {"Vergi Tutarı", "VERGITUTARI", ColumnShow::Visible, 1, CellKind::Amount},
    {"Net Tutar", "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Veren", "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {"Teslim Edilen", "TESLIMEDILEN", ColumnShow::Visible, 1, CellKind::Number},
    {"Kalan Bakiye", "KALAN", ColumnShow::Visible, 1, CellKind::Number},
    {"Eldeki", "ELDEKI", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Durum", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
    {nullptr, "ALINANSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERILENSIPARIS", ColumnShow::HiddenFixed, 1, CellKind::Number},
    // Hidden; the user may show them.
    {"Tarih", "TARIH", ColumnShow::Hidden, 1, CellKind::Date},
    {"İn.Oranı%", "INDIRIMORANI1", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI2", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI3", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI4", ColumnShow::Hidden, 1, CellKind::Number},
    {"Kur", "KUR", ColumnShow::Hidden, 1, CellKind::Text},
    {"Saat", "SAAT", ColumnShow::Hidden, 1, CellKind::Text},
    {"Açıklama", "ACIKLAMA", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM1", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM2", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM3", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM4", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "DIGERADI", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "DPKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {"Marka", "MARKA", ColumnShow::Hidden, 1, CellKind::Text},
    {"Model", "MODEL", ColumnShow::Hidden, 1, CellKind::Text},
    {"Ana Grup", "ANAGRUP", ColumnShow::Hidden, 1, CellKind::Text},
    {"Özel Kod", "OZELKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "PKOD", ColumnShow::Hidden, 1, CellKind::Text},
    // Hidden and not offered.
    {nullptr, "SIRANO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Sipariş No", "SIPARISNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "AKTAR", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"İndirim Tutar", "INDIRIMTUTAR", ColumnShow::HiddenFixed, 1, CellKind::Amount},
    {nullptr, "KURTL", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENIDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "TESLIMID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "KARGOID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENSIRANO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Cari Kod", "CARIKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Cari Adı", "CARIADI", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "URETICIKODU", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "TESLIM", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "KARGO", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "STOKHAR_NO", ColumnShow::HiddenFixed, 1, CellKind::Number},
};

// The legend of the status pictures, in this order.
struct Aciklama {
    int durum;
    const char* metin;
};
// The legend shows the states in this array's order, not in numeric order; each durum value also
// names its icon file.
const Aciklama kDurumAciklamalari[] = {{1, " Stok mevcut  "},      {2, " Telefon Açınız  "}, {3, " Yolda  "},
                                       {5, " Tedarik Sürecinde "}, {4, " Özel Sipariş  "},   {0, " Yok  "}};

// A field of the focused record by name, read through the dataset.
struct SatirOkuyucu {
    // Reads the fields of one record by name; for numbers, a missing field or a null value gives
    // 0, and for text, a missing field gives an empty string.
    ClientDataSet& ds;
    int record;
    int Index(const char* field) const { return ds.FieldIndex(QString::fromLatin1(field)); }
    std::int32_t Tamsayi(const char* field) const {
        const int f = Index(field);
        // A null IDNO and a dataset without that field both give 0, and that 0 is then used as the
        // line's value.
        return f < 0 || ds.IsNull(record, f) ? 0 : static_cast<std::int32_t>(ds.AsInteger(record, f));
    }
    double Sayi(const char* field) const {
        const int f = Index(field);
        return f < 0 || ds.IsNull(record, f) ? 0.0 : ds.AsFloat(record, f);
    }
    QString Metin(const char* field) const {
        const int f = Index(field);
        // Null is not checked here; the text is whatever AsString returns for it.
        return f < 0 ? QString() : ds.AsString(record, f);
    }
};

} // namespace

Tbakiyesiparisler::Tbakiyesiparisler(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("bakiyesiparisler"));
    setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Registered before the legend below loads its icons from the resources.
    DurumResimleriniYukle();

    bakiyesepet = new ClientDataSet(this);
    bakiyesepet->setObjectName(QStringLiteral("bakiyesepet"));

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->View()->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGrid2->SetColumns(kBakiyeSutunlari);
    cxGrid2->SetRowSelect(true);
    cxGrid2->SetFilterButtons(true);
    cxGrid2->SetColumnChooser(true);
    cxGrid2->SetHeaderHeight(40);
    // Footer: a line count under the order date, and sums of the ordered and remaining quantities.
    cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QStringLiteral("VERILISTARIHI")), SummaryKind::Count);
    cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QStringLiteral("MIKTAR")), SummaryKind::Sum);
    cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QStringLiteral("KALAN")), SummaryKind::Sum);
    cxGrid2->SetDataSet(bakiyesepet);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    B1 = PopupMenu1->addAction(QStringLiteral("Bakiyeyi Sil"));
    B1->setObjectName(QStringLiteral("B1"));
    B2 = PopupMenu1->addAction(QStringLiteral("Bakiye Değiştir"));
    B2->setObjectName(QStringLiteral("B2"));
    F1 = PopupMenu1->addAction(QStringLiteral("Fiyat Değiştir"));
    F1->setObjectName(QStringLiteral("F1"));
    // Price change stays hidden unless Gorunum's view allows it.
    F1->setVisible(false);
    cxGrid2->SetPopupMenu(PopupMenu1);

    // The legend strip above the bottom panel.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* legend = new QHBoxLayout(Panel2);
    legend->setContentsMargins(6, 2, 6, 2);
    legend->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Durum Açıklaması:"), Panel2);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    legend->addWidget(title);
    legend->addSpacing(8);
    for (const Aciklama& a : kDurumAciklamalari) {
        auto* symbol = new QLabel(Panel2);
        symbol->setObjectName(QStringLiteral("durum%1").arg(a.durum));
        symbol->setPixmap(
            QPixmap::fromImage(GridIcon(QStringLiteral(":/icons/grid/durum%1.svg").arg(a.durum))));
        legend->addWidget(symbol);
        legend->addWidget(new QLabel(QString::fromUtf8(a.metin), Panel2));
    }
    legend->addStretch(1);

    Panel1 = new SiparisDipAlani(this);
    // After this copy, Button1 and Button2 point at Panel1's buttons, so the connects below must
    // come after it.
    SiparisDipKontrolleri::operator=(*Panel1); // the panel's controls under the window's names

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGrid2, 1);
    layout->addWidget(Panel2);
    layout->addWidget(Panel1);

    // Each menu action, button and focus change goes through RunGuarded with its handler.
    connect(B1, &QAction::triggered, this, [this] { RunGuarded([this] { B1Click(); }); });
    connect(B2, &QAction::triggered, this, [this] { RunGuarded([this] { B2Click(); }); });
    connect(F1, &QAction::triggered, this, [this] { RunGuarded([this] { F1Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(); }); });
    connect(cxGrid2, &DataGrid::FocusedRecordChanged, this, [this](int record) {
        RunGuarded([this, record] { cxGridDBTableView1FocusedRecordChanged(record); });
    });
    cxGrid2->installEventFilter(this);
    // asagi is created here; DipYaz and the focus handler dereference it, so no load may happen
    // before this line.
    FormCreate();
}

Tbakiyesiparisler::~Tbakiyesiparisler() {
    FormDestroy();
}

void Tbakiyesiparisler::FormCreate() {
    asagi = std::make_unique<TSiparisDipAyrinti>();
}

void Tbakiyesiparisler::FormDestroy() {
    asagi.reset();
}

void Tbakiyesiparisler::SatisMasasindanAc(QWidget* owner, DSConnection& bagim, const TSonucBilgisi& bilgi,
                                          std::int32_t carino) {
    // The server calls get a copy holding the given account number, so the caller's bilgi keeps
    // its own CARINO.
    auto kopya = std::make_unique<TSonucBilgisi>();
    kopya->Kopyala(bilgi);
    kopya->SetCARINO(carino);
    // window is declared after kopya and so is destroyed first; its bilgi pointer never outlives
    // the copy it points into.
    auto window = std::make_unique<Tbakiyesiparisler>(owner);
    window->bagim = &bagim;
    window->bilgi = kopya.get();
    // Opened maximized; the other opener sizes the window through Goster instead.
    window->setWindowState(Qt::WindowMaximized);
    window->Gorunum(BakiyeGorunumuAl(BakiyeAcilisi::SatisMasasi, bilgi.MusteriTipi()));
    window->BakiyeAlalim();
    window->exec();
}

void Tbakiyesiparisler::KendiBakiyeleriniAc(QWidget* owner, DSConnection& bagim, TSonucBilgisi& bilgi) {
    auto window = std::make_unique<Tbakiyesiparisler>(owner);
    window->bagim = &bagim;
    // Points at the caller's own bilgi, which must live until exec returns.
    window->bilgi = &bilgi;
    window->Gorunum(BakiyeGorunumuAl(BakiyeAcilisi::OncekiSiparisler, bilgi.MusteriTipi()));
    window->BakiyeAlalim();
    window->Goster();
    window->exec();
}

void Tbakiyesiparisler::Gorunum(const BakiyeGorunumu& gorunum) {
    // Each flag both shows or hides a column and decides whether the column chooser offers it; F1
    // and Button1 follow their flags directly.
    SutunGoster(QStringLiteral("ILKFIYAT"), gorunum.ilkFiyat);
    F1->setVisible(gorunum.fiyatDegistir);
    SutunGoster(QStringLiteral("ELDEKI"), gorunum.eldeki);
    SutunGoster(QStringLiteral("ALINANSIPARIS"), gorunum.alinanVerilen);
    SutunGoster(QStringLiteral("VERILENSIPARIS"), gorunum.alinanVerilen);
    SutunGoster(QStringLiteral("DURUM"), gorunum.durum);
    Button1->setVisible(gorunum.kapat);
}

void Tbakiyesiparisler::SutunGoster(const QString& field, bool shown) {
    const int column = cxGrid2->ColumnByField(field);
    // A field absent from the column table is ignored.
    if (column >= 0) {
        cxGrid2->SetColumnVisible(column, shown);
        cxGrid2->SetColumnOffered(column, shown);
    }
}

void Tbakiyesiparisler::SayfayaYerlestir(QWidget* sayfa) {
    // Qt::Widget turns the dialog into a plain child of the page, and the close button is hidden
    // while it is embedded.
    setParent(sayfa, Qt::Widget);
    Button1->setVisible(false);
    if (sayfa != nullptr) {
        QLayout* layout = sayfa->layout();
        // A page without a layout gets a margin-free vertical one, so the window fills it.
        if (layout == nullptr) {
            layout = new QVBoxLayout(sayfa);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(this);
    }
}

bool Tbakiyesiparisler::BakiyeAlalim() {
    // Without a connection or account info, nothing is loaded and false is returned.
    if (bagim == nullptr || bilgi == nullptr) {
        return false;
    }
    // While the call runs, cxGridDBTableView1FocusedRecordChanged ignores focus changes, so no
    // footer request is made during the load.
    yukleniyor_ = true;
    std::shared_ptr<DataPacket> packet;
    const std::int32_t carino = bilgi->CARINO();
    const bool ok = TekDenemeyleCagir(*bagim, [&] {
        TServerMethods1Client client(bagim);
        packet = client.BakiyelerVer2(carino);
    });
    yukleniyor_ = false;
    // A failed call or an empty packet clears rows already shown, so the grid does not keep a
    // stale list. Totals, widths and the Yuklendi signal still follow in both cases.
    const bool loaded = ok && packet;
    bakiyesepet->DisableControls();
    if (loaded) {
        bakiyesepet->LoadPacket(std::move(packet));
        SayiFormatla(*bakiyesepet);
    } else if (bakiyesepet->Active()) {
        bakiyesepet->EmptyDataSet();
    }
    // The reload focuses the first line, which fetches its order's footer.
    bakiyesepet->EnableControls();
    ToplamVeDipYaz();
    cxGrid2Resize();
    emit Yuklendi();
    // True only when new rows were loaded.
    return loaded;
}

void Tbakiyesiparisler::ToplamVeDipYaz() {
    // Each row contributes its amount, discount and tax, with a missing or null field counting as
    // 0. An empty dataset gives an empty list, whose totals SiparisToplamHesapla still computes.
    std::vector<SiparisSatiri> satirlar;
    if (KayitVarmi(*bakiyesepet)) {
        const int tutar = bakiyesepet->FieldIndex(QStringLiteral("TUTAR"));
        const int indirim = bakiyesepet->FieldIndex(QStringLiteral("INDIRIMTUTAR"));
        const int vergi = bakiyesepet->FieldIndex(QStringLiteral("VERGITUTARI"));
        auto value = [this](int record, int field) {
            return field < 0 || bakiyesepet->IsNull(record, field) ? 0.0
                                                                   : bakiyesepet->AsFloat(record, field);
        };
        for (int r = 0; r < bakiyesepet->RecordCount(); ++r) {
            satirlar.push_back({value(r, tutar), value(r, indirim), value(r, vergi)});
        }
    }
    Panel1->ToplamlariYaz(ToplamMetinleri(SiparisToplamHesapla(satirlar)));
    DipYaz();
}

void Tbakiyesiparisler::DipYaz() {
    // This window shows the distributor's note as it is, without the seller's note.
    QString bizim = QString::fromStdString(asagi->BizimMesaj());
    // Windows line ends become single newlines before the panel shows the note.
    bizim.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Panel1->BilgileriYaz(*asagi, bizim);
}

void Tbakiyesiparisler::cxGridDBTableView1FocusedRecordChanged(int record) {
    // Ignored when nothing is focused, a load is running, there is no connection, the grid is
    // detached or the record lies beyond the rows.
    if (record < 0 || yukleniyor_ || bagim == nullptr || !cxGrid2->Attached() ||
        record >= bakiyesepet->RecordCount()) {
        return;
    }
    const std::int32_t idno = SatirOkuyucu{*bakiyesepet, record}.Tamsayi("IDNO");
    std::shared_ptr<TSiparisDipAyrinti> dip;
    // A failed call leaves asagi, and so the footer, showing the previously focused line's order.
    if (!TekDenemeyleCagir(*bagim, [&] {
            TServerMethods1Client client(bagim);
            dip = client.SiparisAytintisiDip(0, idno);
        })) {
        return;
    }
    *asagi = TSiparisDipAyrinti();
    if (dip) {
        asagi->Kopyala(*dip);
    }
    DipYaz();
}

int Tbakiyesiparisler::OdakliSatir() const {
    if (!cxGrid2->Attached() || !KayitVarmi(*bakiyesepet)) {
        return -1;
    }
    const int record = cxGrid2->FocusedRecord();
    // A focused record beyond the rows counts as none; callers treat any negative value as no
    // line.
    return record < bakiyesepet->RecordCount() ? record : -1;
}

void Tbakiyesiparisler::B1Click() {
    const int record = OdakliSatir();
    if (record < 0 || bagim == nullptr || bilgi == nullptr) {
        return;
    }
    // All fields are read before the question, from the line that was focused when the action ran.
    const SatirOkuyucu satir{*bakiyesepet, record};
    const std::int32_t stokno = satir.Tamsayi("STOK_STOKNO");
    const std::int32_t sirano = satir.Tamsayi("SIRANO");
    const std::int32_t stokharNo = satir.Tamsayi("STOKHAR_NO");
    const double miktar = satir.Sayi("MIKTAR");
    const double kalan = satir.Sayi("KALAN");
    const std::string barkod = satir.Metin("BARKOD").toStdString();
    // Only Yes goes on; any other answer leaves the balance as it is.
    if (MesajGoster(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"), mtSoru,
                    {MsgButton::Yes, MsgButton::No}, 0, static_cast<int>(MsgButton::No)) != MsgButton::Yes) {
        return;
    }
    // The server receives a local TSonucBilgisi filled by Kopyala from bilgi, never bilgi itself.
    TSonucBilgisi kopya;
    kopya.Kopyala(*bilgi);
    if (!TekDenemeyleCagir(*bagim, [&] {
            TServerMethods1Client client(bagim);
            client.BakiyeDuzenle(kopya, stokno, sirano, stokharNo, miktar, kalan, barkod);
        })) {
        return;
    }
    // Reloaded only after a call that succeeded; a failed one leaves the grid as it was.
    BakiyeAlalim();
}

void Tbakiyesiparisler::B2Click() {
    const int record = OdakliSatir();
    if (record < 0 || bagim == nullptr || bilgi == nullptr) {
        return;
    }
    const SatirOkuyucu satir{*bakiyesepet, record};
    const std::int32_t stokno = satir.Tamsayi("STOK_STOKNO");
    const std::int32_t sirano = satir.Tamsayi("SIRANO");
    const std::int32_t stokharNo = satir.Tamsayi("STOKHAR_NO");
    const NumberSeparators seps = DefaultSeparators();
    const double miktar = satir.Sayi("MIKTAR");
    const double kalan = satir.Sayi("KALAN");
    const double teslim = satir.Sayi("TESLIMEDILEN");
    const double eldeki = satir.Sayi("ELDEKI");
    const QString barkod = satir.Metin("BARKOD");
    if (MesajGoster(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"), mtSoru,
                    {MsgButton::Yes, MsgButton::No}, 0, static_cast<int>(MsgButton::Yes)) != MsgButton::Yes) {
        return;
    }
    Tbakiyedegistir dialog(this);
    dialog.barkod->setText(barkod);
    dialog.adi->setText(satir.Metin("ACIKLAMA"));
    dialog.finishkod->setText(satir.Metin("FINISHKOD"));
    dialog.marka->setText(satir.Metin("MARKA"));
    dialog.model->setText(satir.Metin("MODEL"));
    dialog.alinansiparis->setText(SadeSayi(miktar, seps));
    dialog.teslimedilen->setText(SadeSayi(teslim, seps));
    dialog.eskibakiye->setText(SadeSayi(kalan, seps));
    dialog.elimizde->setText(SadeSayi(eldeki, seps));
    // The in-hand quantity is shown only for customer types that ElimizdeGorunur allows.
    dialog.elimizde->setVisible(ElimizdeGorunur(bilgi->MusteriTipi()));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Read again after accept; no value means nothing is sent.
    const std::optional<int> yeni = dialog.YeniBakiye();
    if (!yeni) {
        return;
    }
    // The same whole number is sent twice as a double: a typed 3 sends 3.0 for both of those
    // arguments.
    const double bakiye = *yeni;
    TSonucBilgisi kopya;
    kopya.Kopyala(*bilgi);
    std::int32_t sonuc = 0;
    if (!TekDenemeyleCagir(*bagim, [&] {
            TServerMethods1Client client(bagim);
            sonuc =
                client.BakiyeDegistir(kopya, stokno, sirano, stokharNo, bakiye, bakiye, barkod.toStdString());
        })) {
        return;
    }
    // The list is reloaded before the message, so the grid already shows the server's state when
    // the message appears.
    BakiyeAlalim();
    // The server answers how many lines it changed: a change it refused is not reported as done.
    if (sonuc == 1) {
        MesajGoster(QStringLiteral("Bakiye Değiştirildi !"), mtBilgi, {MsgButton::OK}, 0,
                    static_cast<int>(MsgButton::OK));
    } else {
        MesajGoster(QString::fromUtf8(kBakiyeDegistirilemedi), mtHata, {MsgButton::OK});
    }
}

void Tbakiyesiparisler::F1Click() {
    const int record = OdakliSatir();
    if (record < 0 || bagim == nullptr || bilgi == nullptr) {
        return;
    }
    const SatirOkuyucu satir{*bakiyesepet, record};
    const double miktar = satir.Sayi("MIKTAR");
    const double oran = satir.Sayi("INDIRIMORANI1");
    const double birimFiyat = satir.Sayi("BIRIMFIYAT");
    const std::int32_t sirano = satir.Tamsayi("SIRANO");
    const std::int32_t stokharNo = satir.Tamsayi("STOKHAR_NO");
    const std::string barkod = satir.Metin("BARKOD").toStdString();
    Tfiyatdegistir dialog(this);
    // Filled with the line's unit price and first discount rate.
    dialog.Doldur(birimFiyat, oran);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Read only after accept; a cancelled dialog sends nothing.
    const double iskonto = dialog._iskonto->Value();
    const double fiyat = dialog._fiyat->Value();
    TSonucBilgisi kopya;
    kopya.Kopyala(*bilgi);
    std::int32_t sonuc = 0;
    if (!TekDenemeyleCagir(*bagim, [&] {
            TServerMethods1Client client(bagim);
            sonuc = client.BakiyeFiyatDegistir(kopya, 0, sirano, stokharNo, miktar, miktar, barkod, fiyat,
                                               iskonto);
        })) {
        return;
    }
    BakiyeAlalim();
    // Only a 1 from the server counts as a changed price; any other count reports failure.
    if (sonuc == 1) {
        ShowMessageBox(mtBilgi, QStringLiteral("Bilgi"), QStringLiteral("Fiyat Değiştirildi !"));
    } else {
        MesajGoster(QString::fromUtf8(kFiyatDegistirilemedi), mtHata, {MsgButton::OK});
    }
}

void Tbakiyesiparisler::Goster() {
    const QWidget* anchor = parentWidget() != nullptr ? parentWidget() : this;
    // Sizing uses the parent's screen when there is a parent, otherwise this window's, otherwise
    // the primary screen; with no screen at all the window keeps its size.
    QScreen* screen = anchor->screen() != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->geometry();
    // Screen size less 100 by 150, at least 400 by 300: a 1920 by 1080 screen gives 1820 by 930.
    resize(std::max(area.width() - 100, 400), std::max(area.height() - 150, 300));
    const QRect around = parentWidget() != nullptr ? parentWidget()->window()->frameGeometry() : area;
    // Centred on the parent's top-level frame, or on the screen when there is no parent.
    move(around.center() - rect().center());
}

void Tbakiyesiparisler::Button1Click() {
    close();
}

void Tbakiyesiparisler::Button2Click() {
    ExcelKaydet(*cxGrid2, this, QStringLiteral("Bakiye Siparişler"));
}

void Tbakiyesiparisler::cxGrid2Resize() {
    const QScreen* screen =
        cxGrid2->screen() != nullptr ? cxGrid2->screen() : QGuiApplication::primaryScreen();
    // With no screen the width counts as 0 and is passed to GenisEkran as such.
    const int ekran = screen != nullptr ? screen->geometry().width() : 0;
    // Wide screens spread the columns by their weights; others use BestFit between BeginUpdate and
    // EndUpdate.
    if (GenisEkran(ekran)) {
        AgirliklaYay(*cxGrid2);
    } else {
        cxGrid2->BeginUpdate();
        cxGrid2->BestFit();
        cxGrid2->EndUpdate();
    }
}

bool Tbakiyesiparisler::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxGrid2 && event->type() == QEvent::Resize) {
        // Every resize of the grid re-runs the width rule, and the event still goes on to QDialog.
        cxGrid2Resize();
    }
    return QDialog::eventFilter(watched, event);
}
