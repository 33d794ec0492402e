/*
 * Builds the basket page into the main window's basket tab and keeps its grid, totals and ticks in
 * line with the server. ssepetShow loads the basket in a background task on a cloned connection;
 * the grid stays disabled and detached until the completion loads the packet into sepet. SepetAl
 * reloads synchronously after an action that changed the basket. SepetToplamYaz recomputes the
 * five totals from sepet. A tick change goes to the server through SecimYaz first, and only when
 * that succeeds is it written into sepet by Isaretle. Deleting lines and sending the order call
 * the server on the main connection with the login record, then reload through SepetAl.
 */
#include "orders/sepetsayfasi.h"

#include "client/anapencere.h"
#include "client/await.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/data/sutunlariyay.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "client/pageload.h"
#include "common/error.h"
#include "orders/orderslogic.h"
#include "orders/tonaysip.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// The tab text, which SayfaBasligi writes together with the record count.
const QString kBaslik = QStringLiteral("Sepet");

// The basket grid's columns in display order.
const GridColumnDef kSepetSutunlari[] = {
    {"Seç", "SEC", ColumnShow::VisibleFixed, 1, CellKind::Tick},
    {"Sipariş Tarihi", "VERILISTARIHI", ColumnShow::Visible, 1, CellKind::Date},
    {nullptr, "SIRANO", ColumnShow::HiddenFixed, 0, CellKind::Number},
    {"Sipariş No", "SIPARISNO", ColumnShow::Hidden, 0, CellKind::Number},
    {nullptr, "CARINO", ColumnShow::HiddenFixed, 0, CellKind::Number},
    {"Tarih", "TARIH", ColumnShow::Hidden, 1, CellKind::Date},
    {nullptr, "AKTAR", ColumnShow::HiddenFixed, 0, CellKind::Number},
    {nullptr, "STOKNO", ColumnShow::HiddenFixed, 0, CellKind::Number},
    {"Barkod", "BARKOD", ColumnShow::Visible, 2, CellKind::Text},
    {"FinishKod", "FINISHKOD", ColumnShow::Hidden, 2, CellKind::Text},
    {"OEMNo", "OEMNO", ColumnShow::Hidden, 2, CellKind::Text},
    {"Stok Açıklama", "STOKADI", ColumnShow::Visible, 3, CellKind::WrappedText},
    {"Miktar", "MIKTAR", ColumnShow::Visible, 1, CellKind::Number},
    {"Birim Fiyat", "BIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {"Tutar", "TUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"İndirim Oran", "INDIRIMYAZI", ColumnShow::Visible, 2, CellKind::Text},
    {"İndirim Oranı %", "INDIRIMORANI1", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI2", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI3", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"İndirim Tutar", "INDIRIMTUTAR", ColumnShow::HiddenFixed, 1, CellKind::Amount},
    {"Net Fiyat", "NETBIRIMFIYAT", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "KDV", ColumnShow::Visible, 1, CellKind::Number},
    {"Vergi Tutarı", "VERGITUTARI", ColumnShow::Visible, 1, CellKind::Amount},
    {"Net Tutar", "NETTUTAR", ColumnShow::Visible, 1, CellKind::Amount},
    {"Kur", "KUR", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "KURTL", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENIDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Saat", "SAAT", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "TESLIMID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "KARGOID", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"Açıklama", "ACIKLAMA", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "IDNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "VERENSIRANO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {"KDV Dahil", "KDVLITUTAR", ColumnShow::Visible, 2, CellKind::Amount},
    {"Veren", "VEREN", ColumnShow::Visible, 1, CellKind::Text},
    {"Cari Kod", "CARIKOD", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {"Cari Adı", "CARIADI", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "OEM1", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM2", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM3", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "OEM4", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "STOK_STOKNO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "URETICIKODU", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "DIGERADI", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "DPKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {"Marka", "MARKA", ColumnShow::Hidden, 1, CellKind::Text},
    {"Model", "MODEL", ColumnShow::Hidden, 1, CellKind::Text},
    {"Ana Grup", "ANAGRUP", ColumnShow::Hidden, 1, CellKind::Text},
    {"Özel Kod", "OZELKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "PKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {"Durum", "DURUM", ColumnShow::Visible, 1, CellKind::StockStatus},
    {"Kalan", "KALAN", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "INDIRIMORANI4", ColumnShow::Hidden, 0, CellKind::Number},
};

QLabel* DegerEtiketi(const char* name, QWidget* parent) {
    // Each value label shows "0,00" until SepetToplamYaz writes it.
    auto* label = new QLabel(QStringLiteral("0,00"), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(130);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* Dugme(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumHeight(34);
    return button;
}

} // namespace

SepetSayfasi::SepetSayfasi(AnaPencere& pencere, QObject* parent) : QObject(parent), pencere_(pencere) {
    QMainWindow* w = pencere_.Pencere();
    const PencereKontrolleri kontroller = pencere_.Kontroller();
    ssepet_ = kontroller.ssepet;
    gifsepet_ = kontroller.gifsepet;
    // Without a basket tab the widgets are created on the main window, and the layout step further
    // down is skipped.
    QWidget* page = ssepet_ ? ssepet_.data() : w;

    // Owned by this object as its QObject child.
    sepet = new ClientDataSet(this);
    sepet->setObjectName(QStringLiteral("sepet"));

    cxGrid2 = new DataGrid(page);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->View()->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGrid2->SetColumns(kSepetSutunlari);
    cxGrid2->SetRowSelect(false);
    cxGrid2->SetIncrementalSearch(true);
    cxGrid2->SetFilterButtons(true);
    cxGrid2->SetColumnChooser(true);
    cxGrid2->SetRowHeight(60);
    cxGrid2->SetHeaderHeight(40);
    cxGrid2->SetEvenRowsGrey(false);
    cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QStringLiteral("VERILISTARIHI")), SummaryKind::Count);
    for (const char* field : {"MIKTAR", "NETTUTAR", "KDVLITUTAR"}) {
        cxGrid2->SetFooterSummary(cxGrid2->ColumnByField(QString::fromLatin1(field)), SummaryKind::Sum);
    }
    cxGrid2->SetDataSet(sepet);
    // The cell coordinates are ignored; the handler reads the focused record and column itself.
    cxGrid2->SetDoubleClickHook([this](int, int) { RunGuarded([this] { cxGridDBTableView1DblClick(); }); });
    if (kontroller.PopupMenu1 != nullptr) {
        cxGrid2->SetPopupMenu(kontroller.PopupMenu1);
    }
    const std::pair<QAction*, void (SepetSayfasi::*)()> actions[] = {
        {kontroller.Deitir1, &SepetSayfasi::Deitir1Click},
        {kontroller.SatrSil1, &SepetSayfasi::SatrSil1Click},
        {kontroller.HepsiniSil1, &SepetSayfasi::HepsiniSil1Click},
    };
    for (const auto& [action, handler] : actions) {
        // A menu action that the window does not provide is skipped.
        if (action != nullptr) {
            connect(action, &QAction::triggered, this,
                    [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        }
    }

    // The bar under the grid.
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("Panel6"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    Button4 = Dugme("Button4", QStringLiteral("Hepsini Seç"), bar);
    Button5 = Dugme("Button5", QStringLiteral("Seçimleri Kaldır"), bar);
    lbluyarbakiye = new QLabel(bar);
    lbluyarbakiye->setObjectName(QStringLiteral("lbluyarbakiye"));
    QFont warning = lbluyarbakiye->font();
    warning.setBold(true);
    warning.setPixelSize(16);
    lbluyarbakiye->setFont(warning);
    lbluyarbakiye->setStyleSheet(QStringLiteral("color: red;"));
    HizliSiparis = Dugme("HizliSiparis", QStringLiteral("Hızlı Sipariş"), bar);
    barLayout->addWidget(Button4);
    barLayout->addWidget(Button5);
    barLayout->addWidget(HizliSiparis);
    barLayout->addWidget(lbluyarbakiye, 1);

    // The "Mesaj" box with the totals on its right, and the two buttons beside it.
    auto* bottom = new QWidget(page);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 2, 4, 4);
    auto* mesaj = new QGroupBox(QStringLiteral("Mesaj"), bottom);
    mesaj->setObjectName(QStringLiteral("GroupBox1"));
    auto* totals = new QGridLayout(mesaj);
    totals->setColumnStretch(0, 1);
    aratoplaml = DegerEtiketi("aratoplaml", mesaj);
    indiriml = DegerEtiketi("indiriml", mesaj);
    nettutarl = DegerEtiketi("nettutarl", mesaj);
    vergil = DegerEtiketi("vergil", mesaj);
    geneltoplaml = DegerEtiketi("geneltoplaml", mesaj);
    const std::pair<QString, QLabel*> rows[] = {{QStringLiteral("Toplam:"), aratoplaml},
                                                {QStringLiteral("İndirim Toplam:"), indiriml},
                                                {QStringLiteral("Ara Toplam:"), nettutarl},
                                                {QStringLiteral("Vergi:"), vergil},
                                                {QStringLiteral("Genel Toplam:"), geneltoplaml}};
    int row = 0;
    for (const auto& [caption, value] : rows) {
        auto* label = new QLabel(caption, mesaj);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(label, row, 1);
        totals->addWidget(value, row, 2);
        ++row;
    }
    Button1 = Dugme("Button1", QStringLiteral("Gönder"), bottom);
    Button2 = Dugme("Button2", QStringLiteral("Excel Kaydet"), bottom);
    Button1->setMinimumWidth(130);
    Button2->setMinimumWidth(130);
    bottomLayout->addWidget(mesaj, 1);
    bottomLayout->addWidget(Button1);
    bottomLayout->addWidget(Button2);

    if (ssepet_) {
        auto* layout = ssepet_->layout();
        // An existing layout of the tab is reused; otherwise a box layout without margins or
        // spacing is created.
        if (layout == nullptr) {
            layout = new QVBoxLayout(ssepet_);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(cxGrid2);
        layout->addWidget(bar);
        layout->addWidget(bottom);
        // The grid gets the spare height only when the tab's layout is a vertical box.
        if (auto* box = qobject_cast<QVBoxLayout*>(layout)) {
            box->setStretchFactor(cxGrid2, 1);
        }
    }

    connect(Button4, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button4Click(); }); });
    // Forwarded as a signal, without RunGuarded.
    connect(HizliSiparis, &QPushButton::clicked, this, &SepetSayfasi::HizliSiparisIstendi);
    connect(Button5, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button5Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button2Click(); }); });
    OnPageShown(pencere_.Sayfalar(), ssepet_, this, [this] { ssepetShow(); });
    // The filter only watches the grid's resizes, to spread its columns again.
    cxGrid2->installEventFilter(this);
    // Writes the totals once when the page is built, before any basket has loaded.
    SepetToplamYaz();
}

SepetSayfasi::~SepetSayfasi() = default;

bool SepetSayfasi::eventFilter(QObject* watched, QEvent* event) {
    // Resizes are ignored while the grid is disabled during a load; the load's completion spreads
    // the columns itself.
    if (watched == cxGrid2 && event->type() == QEvent::Resize && cxGrid2->isEnabled()) {
        cxGrid2Resize();
    }
    return QObject::eventFilter(watched, event);
}

void SepetSayfasi::cxGrid2Resize() {
    SutunlariYay(*cxGrid2);
}

std::shared_ptr<DataPacket> SepetSayfasi::SepetVer(TServerMethods1Client& client, std::int32_t carino) {
    return client.SepetVer2(carino);
}

void SepetSayfasi::SepetAl() {
    // Runs on its own clone, which is released when the function returns.
    std::unique_ptr<DSConnection> clone = pencere_.Baglanti().CloneConnection();
    std::shared_ptr<DataPacket> packet;
    const std::int32_t carino = pencere_.Bilgi().CARINO();
    // When the call fails, the title, the totals and SepetYenilendi are all skipped.
    if (!CallServer(*clone, 1, [&](TServerMethods1Client& client) { packet = SepetVer(client, carino); })) {
        return;
    }
    // Without a packet the previous records stay, but the title and the totals are still written
    // again.
    if (packet) {
        sepet->LoadPacket(std::move(*packet));
        SayiFormatla(*sepet);
    }
    // The reload follows an action that changed the basket (a line, an order, a quick order, a
    // reorder): its count, and the other counters that action may have moved, follow it.
    SayfaBasligi();
    SepetToplamYaz();
    emit SepetYenilendi();
}

void SepetSayfasi::SayfaBasligi() {
    QTabWidget* pages = pencere_.Sayfalar();
    if (pages != nullptr && ssepet_) {
        const int index = pages->indexOf(ssepet_);
        if (index >= 0) {
            pages->setTabText(index, SayacliBaslik(sepet->Active() ? sepet->RecordCount() : 0, kBaslik));
        }
    }
}

void SepetSayfasi::ssepetShow() {
    // A counter rather than a flag: each show raises it and its own completion lowers it.
    ++yukleniyor_;
    lbluyarbakiye->clear();
    if (gifsepet_) {
        gifsepet_->setVisible(true);
    }
    cxGrid2->setEnabled(false);
    sepet->DisableControls();
    // Detaching the grid makes OdakliSatir return -1, so double-click, change and delete do
    // nothing until the completion attaches it again.
    cxGrid2->Detach();
    cxGrid2->BeginUpdate();
    // The warning is fetched by a separate task, and its completion may come before or after the
    // basket's.
    CariBakiyeUyariBak();

    // The work fetches the basket on its own clone; the completion loads it into `sepet` on
    // the user-interface thread, so no other reload of the basket can meet it half-loaded.
    struct SepetIsi {
        std::shared_ptr<DSConnection> clone;
        std::int32_t carino = 0;
        std::shared_ptr<DataPacket> packet;
    };
    auto is = std::make_shared<SepetIsi>();
    is->clone = pencere_.Baglanti().CloneConnection();
    is->carino = pencere_.Bilgi().CARINO();
    Async([is] {
        // An error of the call reaches the general error display.
        CallServer(*is->clone, 1,
                   [&is](TServerMethods1Client& client) { is->packet = SepetVer(client, is->carino); });
        // The clone is released in the worker, so the shared record kept for the completion does
        // not hold the connection.
        is->clone.reset();
    })->Await(this, [this, is] {
        if (is->packet) {
            sepet->LoadPacket(std::move(*is->packet));
            SayiFormatla(*sepet);
        }
        SayfaBasligi();
        SepetToplamYaz();
        // The controls are turned back on in the reverse order of ssepetShow, after the packet and
        // the totals are in.
        sepet->EnableControls();
        cxGrid2->setEnabled(true);
        cxGrid2->Attach();
        cxGrid2->EndUpdate();
        if (gifsepet_) {
            gifsepet_->setVisible(false);
        }
        // Called here because the filter ignored the resizes that came while the grid was
        // disabled.
        cxGrid2Resize();
        --yukleniyor_;
        // Emitted after the counter drops, so a listener sees this load as finished.
        emit Yuklendi();
    });
}

void SepetSayfasi::CariBakiyeUyariBak() {
    struct UyariIsi {
        std::shared_ptr<DSConnection> clone;
        std::int32_t carino = 0;
        std::string metin;
    };
    auto is = std::make_shared<UyariIsi>();
    is->clone = pencere_.Baglanti().CloneConnection();
    is->carino = pencere_.Bilgi().CARINO();
    Async([is] {
        CallServer(*is->clone, 0, [&is](TServerMethods1Client& client) {
            try {
                is->metin = client.CariVadeGunGecmismiBul(is->carino);
            } catch (...) {
                // The catch inside the call lambda keeps the error from reaching the general error
                // display; the label is then cleared.
                is->metin.clear(); // an error of the call is silent
            }
        });
        is->clone.reset();
    })->Await(this, [this, is] {
        // Written even when the text is empty, which removes an older warning.
        lbluyarbakiye->setText(QString::fromStdString(is->metin));
        emit UyariYazildi();
    });
}

void SepetSayfasi::SepetToplamYaz() {
    std::vector<SepetSatirTutari> satirlar;
    if (KayitVarmi(*sepet)) {
        // A missing field gives index -1: a missing SEC makes every line count as unticked, and a
        // missing amount counts as 0.
        const int sec = sepet->FieldIndex(QStringLiteral("SEC"));
        const int tutar = sepet->FieldIndex(QStringLiteral("TUTAR"));
        const int indirim = sepet->FieldIndex(QStringLiteral("INDIRIMTUTAR"));
        const int vergi = sepet->FieldIndex(QStringLiteral("VERGITUTARI"));
        auto value = [this](int record, int field) {
            return field < 0 ? 0.0 : sepet->AsFloat(record, field);
        };
        satirlar.reserve(static_cast<size_t>(sepet->RecordCount()));
        for (int r = 0; r < sepet->RecordCount(); ++r) {
            satirlar.push_back({sec < 0 ? 0 : sepet->AsInteger(r, sec), value(r, tutar), value(r, indirim),
                                value(r, vergi)});
        }
        // The walk leaves the last line current.
        sepet->Last();
    }
    // The totals cover only the ticked lines; with no records all five are 0.
    const SepetToplamlari t = SepetToplamHesapla(satirlar);
    aratoplaml->setText(ToplamMetni(t.toplam));
    indiriml->setText(ToplamMetni(t.indirim));
    nettutarl->setText(ToplamMetni(t.netTutar));
    vergil->setText(ToplamMetni(t.vergi));
    geneltoplaml->setText(ToplamMetni(t.genelToplam));
}

bool SepetSayfasi::SecimYaz(std::int32_t sirano, int secim) {
    std::unique_ptr<DSConnection> clone = pencere_.Baglanti().CloneConnection();
    bool sent = false;
    bool failed = false;
    // Only an Error raised by SepetSecimGuncelle is caught here, which leaves sent false and shows
    // the message below.
    CallServer(*clone, 1, [&](TServerMethods1Client& client) {
        try {
            client.SepetSecimGuncelle(sirano, secim);
            sent = true;
        } catch (const Error&) {
            failed = true;
        }
    });
    if (failed) {
        // The line keeps the tick the server has; the user must not believe it changed.
        MesajGoster(QString::fromUtf8(kSecimKaydedilemedi), mtHata, {MsgButton::OK});
    }
    return sent;
}

int SepetSayfasi::OdakliSatir() const {
    // Also -1 while ssepetShow is loading, when the grid is detached and disabled.
    if (!cxGrid2->Attached() || !cxGrid2->isEnabled()) {
        return -1;
    }
    return cxGrid2->FocusedRecord();
}

void SepetSayfasi::cxGridDBTableView1DblClick() {
    const int record = OdakliSatir();
    if (record < 0) {
        return;
    }
    // Makes the focused line current, so FieldByName reads its fields.
    sepet->SetRecordIndex(record);
    const int sirano = static_cast<int>(sepet->FieldByName(QStringLiteral("SIRANO")).AsInteger());
    if (cxGrid2->FocusedColumnField().compare(QLatin1String("SEC"), Qt::CaseInsensitive) == 0) {
        // 0 becomes 1, and any other value becomes 0.
        const int yeni = sepet->FieldByName(QStringLiteral("SEC")).AsInteger() == 0 ? 1 : 0;
        // The order takes the ticks stored on the server, so the line shows the new tick only
        // once the server has it: the totals stay those of what "Gönder" would order.
        if (SecimYaz(sirano, yeni)) {
            Isaretle(sirano, yeni);
        }
        SepetToplamYaz();
        // SepetToplamYaz leaves the last line current, so the clicked line is found again.
        sepet->Locate(QStringLiteral("SIRANO"), sirano);
        return;
    }
    // Any other column opens the line for change through giris_, when one is set.
    if (giris_ != nullptr) {
        giris_->SatirDegistir(sirano);
    }
}

void SepetSayfasi::Deitir1Click() {
    cxGridDBTableView1DblClick();
}

bool SepetSayfasi::Isaretle(std::int32_t sirano, int secim) {
    // An inactive data set or a line that is no longer there leaves sepet unchanged and returns
    // false.
    if (!sepet->Active() || !sepet->Locate(QStringLiteral("SIRANO"), sirano)) {
        return false;
    }
    // Only the local record changes here; the server already holds the new tick.
    sepet->Edit();
    sepet->FieldByName(QStringLiteral("SEC")).SetAsInteger(secim);
    sepet->Post();
    return true;
}

void SepetSayfasi::HepsiniIsaretle(int secim) {
    if (KayitVarmi(*sepet)) {
        const int field = sepet->FieldIndex(QStringLiteral("SIRANO"));
        std::vector<std::int32_t> siranolar;
        for (int r = 0; r < sepet->RecordCount(); ++r) {
            // The line numbers are collected before any change, so the walk does not depend on the
            // records that Isaretle locates and posts.
            siranolar.push_back(static_cast<std::int32_t>(sepet->AsInteger(r, field)));
        }
        for (const std::int32_t sirano : siranolar) {
            // A line the server did not take keeps its tick, and so do the lines after it: a
            // connection that failed once is not tried again for every further line.
            if (!SecimYaz(sirano, secim)) {
                break;
            }
            Isaretle(sirano, secim);
        }
    }
    SepetToplamYaz();
    // Afterwards the search box gets the focus, with its text selected, when it is enabled.
    if (QLineEdit* araedit = pencere_.Kontroller().araedit; araedit != nullptr && araedit->isEnabled()) {
        araedit->selectAll();
        araedit->setFocus();
    }
}

void SepetSayfasi::Button4Click() {
    HepsiniIsaretle(1);
}

void SepetSayfasi::Button5Click() {
    HepsiniIsaretle(0);
}

void SepetSayfasi::SatrSil1Click() {
    const int record = OdakliSatir();
    if (record < 0) {
        return;
    }
    // Makes the focused line current before its number, code and name are read.
    sepet->SetRecordIndex(record);
    const std::int32_t sirano =
        static_cast<std::int32_t>(sepet->FieldByName(QStringLiteral("SIRANO")).AsInteger());
    const QString aciklama = SatirSilAciklamasi(sepet->FieldByName(QStringLiteral("BARKOD")).DisplayText(),
                                                sepet->FieldByName(QStringLiteral("STOKADI")).DisplayText());
    // Any answer other than Yes keeps the line.
    if (MesajGoster(QStringLiteral("Satırı silmek istiyor musunuz "), mtSoru, {MsgButton::Yes, MsgButton::No},
                    0, static_cast<int>(MsgButton::No)) != MsgButton::Yes) {
        return;
    }
    std::int32_t sonuc = 0;
    // Uses the main connection and the login record, not a clone; a failed call ends here without
    // reloading or showing a message.
    if (!CallServer(pencere_.Baglanti(), 1, pencere_.Bilgi(),
                    [&](TServerMethods1Client& client, const TSonucBilgisi& bilgi) {
                        sonuc = client.SepetSatirSil(bilgi, sirano, aciklama.toStdString());
                    })) {
        return;
    }
    // The reload comes before the check, so the check looks at the basket as the server now has
    // it.
    SepetAl();
    // The server answers 1 when it deleted the line; a line that is gone anyway (deleted
    // elsewhere meanwhile) counts as deleted too. Otherwise the line is still there and the
    // user is told so rather than that it was deleted.
    if (sonuc == 1 || !sepet->Active() || !sepet->Locate(QStringLiteral("SIRANO"), sirano)) {
        MesajGoster(QStringLiteral("Satır silindi !"), mtBilgi, {MsgButton::OK});
    } else {
        MesajGoster(QString::fromUtf8(kSatirSilinemedi), mtHata, {MsgButton::OK});
    }
}

void SepetSayfasi::HepsiniSil1Click() {
    // With no lines there is nothing to ask or delete.
    if (!KayitVarmi(*sepet)) {
        return;
    }
    if (MesajGoster(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "), mtSoru,
                    {MsgButton::Yes, MsgButton::No}, 0, static_cast<int>(MsgButton::No)) != MsgButton::Yes) {
        return;
    }
    std::int32_t sonuc = 0;
    if (!CallServer(pencere_.Baglanti(), 1, pencere_.Bilgi(),
                    [&](TServerMethods1Client& client, const TSonucBilgisi& bilgi) {
                        sonuc = client.SepetHepsiniSil(bilgi);
                    })) {
        return;
    }
    // As with one line, the reload comes first so the check sees the server's basket.
    SepetAl();
    // The server answers 1 when it deleted lines; a basket that is empty anyway counts as
    // deleted too. Otherwise the lines are still there and the user is told so.
    if (sonuc == 1 || !KayitVarmi(*sepet)) {
        MesajGoster(QStringLiteral("Sepet Silindi !"), mtBilgi, {MsgButton::OK});
    } else {
        MesajGoster(QString::fromUtf8(kSepetSilinemedi), mtHata, {MsgButton::OK});
    }
}

void SepetSayfasi::Button1Click() {
    if (!SecimVarmi(*sepet)) {
        MesajGoster(QStringLiteral("Gönderilecek Parça Yok "), mtUyari, {MsgButton::OK});
        return;
    }
    std::unique_ptr<TONAYSIP> dialog =
        TONAYSIP::Ac(pencere_.Pencere(), pencere_.Baglanti(), lbluyarbakiye->text(), pencere_.Bilgi(),
                     geneltoplaml->text());
    // The warning text is shown in the dialog's Label3 too.
    dialog->Label3->setText(lbluyarbakiye->text());
    // Emitted before exec, so a listener can reach the open dialog; the pointer is valid only
    // until this function returns.
    emit OnayAcildi(dialog.get());
    if (dialog->exec() != QDialog::Accepted) {
        return;
    }
    // The message goes out with the system's line breaks (CR LF), as every other text does.
    QString mesaj = dialog->aciklamagir->toPlainText();
    // The plain-text box gives "a\nb", which goes out as "a\r\nb".
    mesaj.replace(u'\n', QStringLiteral("\r\n"));
    // KN, kt and td are the dialog's choices; SiparisGonder passes td before kt to the server
    // call.
    if (SiparisGonder(dialog->KN, dialog->kt, dialog->td, mesaj)) {
        MesajGoster(QStringLiteral("Siparişiniz Gönderildi !"), mtBilgi, {MsgButton::OK});
        // The basket is reloaded only after a successful order.
        SepetAl();
    } else {
        MesajGoster(QStringLiteral("Sipariş Göndermede Hata"), mtHata, {MsgButton::OK});
    }
}

bool SepetSayfasi::SiparisGonder(int KN, int kt, int td, const QString& mesaj) {
    bool kaydedildi = false;
    // The result of CallServer is not read; when the call fails, kaydedildi stays false and the
    // caller shows the error message.
    CallServer(pencere_.Baglanti(), 1, pencere_.Bilgi(),
               [&](TServerMethods1Client& client, const TSonucBilgisi& bilgi) {
                   kaydedildi = client.SiparisKaydet(bilgi, bilgi.CARINO(), td, kt, mesaj.toStdString(),
                                                     bilgi.Sirano(), KN);
               });
    return kaydedildi;
}

void SepetSayfasi::Button2Click() {
    ExcelKaydet(*cxGrid2, pencere_.Pencere(), QStringLiteral("Sepet"));
}

void SepetSayfasi::MusteriTipiKurallari(int musteriTipi) {
    auto set = [this](const char* field, bool shown) {
        const int c = cxGrid2->ColumnByField(QString::fromLatin1(field));
        // The column is shown or hidden, and offered in the column chooser or not, together.
        cxGrid2->SetColumnVisible(c, shown);
        cxGrid2->SetColumnOffered(c, shown);
    };
    // Types 1 and 2 show KALAN, type 3 hides DURUM, and any other type leaves the columns as
    // kSepetSutunlari sets them. Neither change is undone by a later call with another type.
    if (musteriTipi == 1 || musteriTipi == 2) {
        set("KALAN", true);
    } else if (musteriTipi == 3) {
        set("DURUM", false);
    }
}
