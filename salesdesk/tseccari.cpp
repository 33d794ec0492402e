/*
 * Lets the user pick a customer. The search box and the seven status buttons each load a server
 * packet into CARILER, which the grid shows. A change of focused row refills the details panel. A
 * choice writes the customer's number, code and name into the shared login record bilgim and
 * accepts the dialog. Every server call opens bag and closes it again, and each handler runs under
 * RunGuarded. bag, bilgim, tarihSor and bakiyeleriGoster come from outside; while any needed one
 * is null, the calls that use it return without doing anything.
 */
#include "salesdesk/tseccari.h"

#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/dosyabildirimi.h"
#include "client/exitpoint.h"
#include "client/handlerguard.h"
#include "client/shell.h"
#include "common/error.h"
#include "platform/identity.h"
#include "remote/connection.h"
#include "remote/servermethods.h"
#include "salesdesk/salesdesklogic.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// The customer list: the field names are the headers; the columns the window does not show
// exist for the details panel (the user may still show them, except the key).
const GridColumnDef kCariSutunlari[] = {
    {nullptr, "CARINO", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "CARIKOD", ColumnShow::Visible, 1, CellKind::Text},
    {nullptr, "CARIADI", ColumnShow::Visible, 3, CellKind::Text},
    {nullptr, "SATICISI", ColumnShow::Visible, 2, CellKind::Text},
    {nullptr, "TLBAKIYE", ColumnShow::Visible, 1, CellKind::Amount},
    {nullptr, "DURUM", ColumnShow::Visible, 1, CellKind::CentredText},
    {nullptr, "OZELKOD", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "KOD1", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "KOD2", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "KOD3", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "KOD4", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "KOD5", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "TEL1", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "TEL2", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "ILCE", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "IL", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "GSM", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "SEPET", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "YETKILI", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "INDIRIM", ColumnShow::Hidden, 1, CellKind::Amount},
    {nullptr, "VADE", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "VADEKONTROLGUN", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "VADEKONTROLAY", ColumnShow::Hidden, 1, CellKind::Number},
    {nullptr, "VERGIDAIRESI", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "VERGINO", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "ADRES1", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "ADRES2", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "ANAGRUP", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "ALTGRUP", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "FAX1", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "FAX2", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "EMAIL", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "ALINDI", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "ONAYLANDI", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "GORULDU", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "HAZIRLANDI", ColumnShow::Visible, 1, CellKind::Number},
    {nullptr, "PARCALIHAZIRLANDI", ColumnShow::Visible, 1, CellKind::Number},
};

// The captions of the details panel and the objectNames of their values.
struct AyrintiSatiri {
    // The caption also serves as the lookup key in AyrintiDegeri.
    const char* baslik;
    const char* ad;
};
// The order here is also the order of yerler in BuildDetails and of the values in AyrintilariYaz;
// all three must change together.
const AyrintiSatiri kAyrintiSatirlari[] = {
    {"CariKod:", "_carikod"},  {"Cari Adı:", "_cariadi"},  {"Yetkili:", "_yetkili"},
    {"Özel Kod:", "_ozelkod"}, {"Ana Grup:", "_anagrup"},  {"Alt Grup:", "_altgrup"},
    {"Adres:", "_adres"},      {"Telefon:", "_telefon"},   {"Fax:", "_fax"},
    {"Gsm:", "_gsm"},          {"Vergi D.:", "_vergi"},    {"E-mail:", "_email"},
    {"Bakiye:", "_bakiye"},    {"İndirim %:", "_indirim"}, {"Vade (Gün):", "_vade"},
};

// The pictures of the status buttons, by their number (1 basket ... 7 shipped).
const char* const kDurumResimleri[] = {"sepet",   "alindi",     "onaylandi", "goruldu",
                                       "parcali", "hazirlandi", "sevk"};

// Typed letters become upper case, as in the login dialog.
class BuyukHarf : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // Every input is accepted; the validator only changes the case.
        input = input.toUpper();
        return Acceptable;
    }
};

QString Metin(const ClientDataSet& ds, int record, const char* field) {
    const int f = ds.FieldIndex(QString::fromLatin1(field));
    // A field missing from the packet gives an empty text instead of an error.
    return f < 0 ? QString() : ds.AsString(record, f);
}

} // namespace

// The pictures of the buttons (the resource macro cannot stand in a namespace).
static void LoadIcons() {
    // Registers the compiled icon resources before any ":/salesdesk/" picture is loaded.
    Q_INIT_RESOURCE(salesdeskicons);
}

Tseccari::Tseccari(QWidget* owner) : QDialog(owner) {
    LoadIcons();
    setObjectName(QStringLiteral("seccari"));
    setWindowTitle(QStringLiteral("Cari Seçimi"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    CARILER = new ClientDataSet(this);
    CARILER->setObjectName(QStringLiteral("CARILER"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    BuildSearchBar(bar);
    layout->addWidget(bar);

    // The list over the whole width (every column fits a 1366-pixel screen), the details of the
    // focused customer under it.
    auto* gridArea = new QWidget(this);
    BuildGrid(gridArea);
    layout->addWidget(gridArea, 1);
    auto* detailArea = new QWidget(this);
    BuildDetails(detailArea);
    layout->addWidget(detailArea);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Seç"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* b : {Button1, Button2}) {
        b->setMinimumSize(120, 36);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // "Seç", Enter in the search box and a double click all end in CariSec, each under RunGuarded.
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { CariSec(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(sBitBtn2, &QToolButton::clicked, this, [this] { RunGuarded([this] { sBitBtn2Click(); }); });
    const std::pair<QAction*, void (Tseccari::*)()> actions[] = {
        {C1, &Tseccari::C1Click},
        {B1, &Tseccari::B1Click},
        {CariAlSatTablosuSatcl1, &Tseccari::CariAlSatTablosuSatcl1Click},
        {CariTopluAlacakVadeleri1, &Tseccari::CariTopluAlacakVadeleri1Click},
    };
    // Every menu action runs its handler through a member pointer, under the same guard as the
    // buttons.
    for (const auto& [action, handler] : actions) {
        connect(action, &QAction::triggered, this,
                [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
    }
    // The number bound into each button's lambda is its position 1 to 7, which CariSepetListele
    // passes to the server.
    for (const DurumTusu& t : kDurumTuslari) {
        const std::int32_t n = t.numara;
        connect(DurumTusuAl(n), &QToolButton::clicked, this,
                [this, n] { RunGuarded([this, n] { CariSepetListele(n); }); });
    }
    NEdit1->setFocus();
}

Tseccari::~Tseccari() = default;

void Tseccari::BuildSearchBar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    NEdit1 = new QLineEdit(bar);
    NEdit1->setObjectName(QStringLiteral("NEdit1"));
    NEdit1->setValidator(new BuyukHarf(NEdit1));
    QFont font = NEdit1->font();
    font.setPixelSize(20);
    NEdit1->setFont(font);
    NEdit1->setMinimumWidth(320);
    // The dialog filters this box's keys so Enter starts a search instead of pressing a default
    // button.
    NEdit1->installEventFilter(this);
    row->addWidget(NEdit1, 1);

    const QSize iconSize(28, 28);
    sBitBtn2 = new QToolButton(bar);
    sBitBtn2->setObjectName(QStringLiteral("sBitBtn2"));
    sBitBtn2->setToolTip(QStringLiteral("Tüm Carileri Listeler"));
    sBitBtn2->setIcon(QIcon(QStringLiteral(":/salesdesk/tumu.svg")));
    sBitBtn2->setIconSize(iconSize);
    sBitBtn2->setFixedSize(56, 56);
    row->addWidget(sBitBtn2);
    row->addSpacing(16);

    QToolButton** targets[] = {&sepettus,          &alinditus,     &onaylanditus, &goruldutus,
                               &parcalihazirlandi, &hazirlanditus, &sevktus};
    for (const DurumTusu& t : kDurumTuslari) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(t.ad));
        button->setToolTip(QString::fromUtf8(t.ipucu));
        button->setAccessibleName(QString::fromUtf8(t.ipucu));
        // kDurumResimleri is indexed by numara - 1, so numara must stay within 1 to 7.
        button->setIcon(QIcon(
            QStringLiteral(":/salesdesk/%1.svg").arg(QString::fromLatin1(kDurumResimleri[t.numara - 1]))));
        button->setIconSize(iconSize);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedSize(64, 56);
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        row->addWidget(button);
        *targets[t.numara - 1] = button;
    }
}

void Tseccari::BuildGrid(QWidget* area) {
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new DataGrid(area);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->View()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->SetColumns(kCariSutunlari);
    cxGrid1->SetRowSelect(true);
    cxGrid1->SetIncrementalSearch(true);
    // No filter buttons in the headers: the list is narrowed by the search and the status
    // buttons, and its columns keep the width of their values.
    cxGrid1->SetFilterButtons(false);
    cxGrid1->SetDataSet(CARILER);
    // The footer shows the number of rows, counted on CARIKOD.
    cxGrid1->SetFooterSummary(cxGrid1->ColumnByField(QStringLiteral("CARIKOD")), SummaryKind::Count);
    cxGrid1->SetDoubleClickHook([this](int, int) { RunGuarded([this] { CariSec(); }); });
    layout->addWidget(cxGrid1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto named = [this](const char* name, const char* caption) {
        QAction* action = PopupMenu1->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    C1 = named("C1", "Cari Özeti Göster");
    PopupMenu1->addSeparator();
    B1 = named("B1", "Bakiyelerini Göster");
    PopupMenu1->addSeparator();
    CariAlSatTablosuSatcl1 = named("CariAlSatTablosuSatcl1", "Cari Alış Satış Tablosu (Satıcılı)");
    CariTopluAlacakVadeleri1 = named("CariTopluAlacakVadeleri1", "Cari Toplu Alacak Vadeleri");
    // The menu opens over any part of the list, also an empty one: the bulk report needs no row.
    cxGrid1->View()->viewport()->installEventFilter(this);

    // Every change of the focused row rewrites the details panel, or hides it when no row is
    // focused.
    connect(cxGrid1, &DataGrid::FocusedRecordChanged, this, [this](int record) { AyrintilariYaz(record); });
}

void Tseccari::BuildDetails(QWidget* area) {
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = new QGroupBox(QStringLiteral("Cari Bilgileri"), area);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    // Three columns of caption and value, read downwards: the firm, its address and phones,
    // its tax, balance and terms. The address takes three lines.
    struct Yer {
        int satir, sutun, satirSayisi;
    };
    const Yer yerler[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1},
                          {5, 0, 1}, {0, 1, 3}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1},
                          {0, 2, 1}, {1, 2, 1}, {2, 2, 1}, {3, 2, 1}, {4, 2, 1}};
    // The two tables must have equal length; a row added to one alone stops the build.
    static_assert(std::size(yerler) == std::size(kAyrintiSatirlari));
    for (size_t i = 0; i < std::size(kAyrintiSatirlari); ++i) {
        const AyrintiSatiri& s = kAyrintiSatirlari[i];
        const Yer& yer = yerler[i];
        auto* caption = new QLabel(QString::fromUtf8(s.baslik), GroupBox1);
        caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto* value = new QLabel(GroupBox1);
        value->setObjectName(QString::fromLatin1(s.ad));
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(caption, yer.satir, yer.sutun * 2, Qt::AlignTop | Qt::AlignLeft);
        // Values span satirSayisi rows; only the address spans three, rows 0 to 2 of the middle
        // column.
        grid->addWidget(value, yer.satir, yer.sutun * 2 + 1, yer.satirSayisi, 1);
        // ayrintilar_ keeps the labels in kAyrintiSatirlari order, which AyrintilariYaz relies on
        // when it sets them by index.
        ayrintilar_.emplace_back(caption->text(), value);
    }
    AyrintiDegeri(QStringLiteral("Bakiye:"))->setAlignment(Qt::AlignRight | Qt::AlignTop);
    for (int c = 0; c < 3; ++c) {
        grid->setColumnStretch(c * 2 + 1, 1);
        grid->setColumnMinimumWidth(c * 2 + 1, 200);
    }
    outer->addWidget(GroupBox1);
    // The panel stays hidden until a row is focused.
    GroupBox1->hide();
}

QLabel* Tseccari::AyrintiDegeri(const QString& caption) const {
    for (const auto& [baslik, value] : ayrintilar_) {
        if (baslik == caption) {
            return value;
        }
    }
    return nullptr;
}

QToolButton* Tseccari::DurumTusuAl(std::int32_t n) const {
    QToolButton* const tuslar[] = {sepettus,          alinditus,     onaylanditus, goruldutus,
                                   parcalihazirlandi, hazirlanditus, sevktus};
    // A number outside 1 to 7 gives nullptr; callers must not connect or write through it.
    return n >= 1 && n <= 7 ? tuslar[n - 1] : nullptr;
}

void Tseccari::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The screen's work area less 100 pixels each way, 50 pixels from its left and top.
    QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // The size is set on every show unless the window is maximised or full screen. A work area of
    // 1366 × 768 at 0,0 gives 1266 × 668 at 50,50, never smaller than 600 × 400.
    if (s != nullptr && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect area = s->availableGeometry();
        move(area.left() + 50, area.top() + 50);
        resize(std::max(area.width() - 100, 600), std::max(area.height() - 100, 400));
    }
    NEdit1->setFocus();
}

bool Tseccari::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RunGuarded([this] { CarileriListele(); });
            // The key is consumed, so Enter neither reaches the line edit nor triggers a dialog
            // button.
            return true;
        }
    }
    if (watched == cxGrid1->View()->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = cxGrid1->View()->indexAt(menuEvent->pos());
        if (index.isValid()) {
            // A right click on a row focuses it first, so the reports and balances use that row. A
            // click on empty space keeps the current focus.
            cxGrid1->View()->setCurrentIndex(index);
        }
        PopupMenu1->exec(menuEvent->globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Server calls ----

void Tseccari::Cagir(const std::function<void(TServerMethods1Client&)>& call) {
    if (bag == nullptr || bilgim == nullptr) {
        return;
    }
    // A plain open, no retries: when the server cannot be reached the error reaches the
    // handler's guard and is shown by the general error display.
    bag->Open();
    // The closer's lifetime spans the call, so bag is closed again even when the call raises.
    BaglantiKapatici kapat(*bag);
    TServerMethods1Client client(bag);
    call(client);
}

void Tseccari::SepetSayisiYaz() {
    Cagir([this](TServerMethods1Client& client) {
        TSonucBilgisi kopya;
        kopya.Kopyala(*bilgim);
        // The server gets a copy of the login record, never bilgim itself.
        sepettus->setText(SepetTusuBasligi(client.SepetSayisi(kopya)));
    });
}

void Tseccari::TusSonuclari() {
    Cagir([this](TServerMethods1Client& client) {
        TSonucBilgisi kopya;
        kopya.Kopyala(*bilgim);
        std::shared_ptr<TTusSonuclari> sonuc = client.TusSonuclariVer(kopya);
        if (sonuc) {
            // When the server returns no result, tus_ keeps its last counts, and those are what
            // the captions below show.
            tus_.Kopyala(*sonuc);
        }
    });
    // These run even when Cagir returned early, so the captions then show the counts already held.
    alinditus->setText(DurumTusuBasligi(tus_.Alindi()));
    onaylanditus->setText(DurumTusuBasligi(tus_.Onaylandi()));
    goruldutus->setText(DurumTusuBasligi(tus_.Goruldu()));
    parcalihazirlandi->setText(DurumTusuBasligi(tus_.ParcaliHazirlandi()));
    hazirlanditus->setText(DurumTusuBasligi(tus_.Hazirlandi()));
    sevktus->setText(DurumTusuBasligi(tus_.SevkEdildi()));
}

void Tseccari::Listele(
    const std::function<std::shared_ptr<DataPacket>(TServerMethods1Client&, const TSonucBilgisi&)>& call) {
    std::shared_ptr<DataPacket> packet;
    Cagir([&](TServerMethods1Client& client) {
        TSonucBilgisi kopya;
        kopya.Kopyala(*bilgim);
        packet = call(client, kopya);
    });
    // No connection, or no packet from the server, leaves the current list and panel unchanged.
    if (!packet) {
        return;
    }
    cxGrid1->BeginUpdate();
    // The packet is loaded with the controls detached, and SayiFormatla runs before they come
    // back, so the grid is drawn only once.
    CARILER->DisableControls();
    CARILER->LoadPacket(std::move(packet));
    SayiFormatla(*CARILER);
    CARILER->EnableControls();
    cxGrid1->EndUpdate();
    cxGrid1->BestFit();
    if (CARILER->RecordCount() > 0) {
        // An empty list gets no focus, so the following call hides the panel.
        cxGrid1->FocusFirstRecord();
    }
    AyrintilariYaz(cxGrid1->FocusedRecord());
    emit Listelendi();
}

void Tseccari::CarileriListele() {
    const std::string aranan = AramaMetni(NEdit1->text()).toStdString();
    // aranan is captured by reference; that is safe because Listele runs the lambda before
    // returning.
    Listele([&aranan](TServerMethods1Client& client, const TSonucBilgisi& kopya) {
        return client.CariAra(kopya, aranan);
    });
    NEdit1->selectAll();
    NEdit1->setFocus();
}

void Tseccari::sBitBtn2Click() {
    NEdit1->clear();
    CarileriListele();
}

void Tseccari::CariSepetListele(std::int32_t n) {
    Listele([n](TServerMethods1Client& client, const TSonucBilgisi& kopya) {
        return client.CariSepetVer(kopya, n);
    });
    // Only the basket list hands the focus back to the search box.
    if (n == 1) {
        NEdit1->selectAll();
        NEdit1->setFocus();
    }
}

// ---- Details ----

void Tseccari::AyrintilariYaz(int record) {
    // Also covers a list that became shorter than the old focus.
    if (record < 0 || record >= CARILER->RecordCount()) {
        GroupBox1->hide();
        return;
    }
    const ClientDataSet& ds = *CARILER;
    CariAyrinti c;
    c.carikod = Metin(ds, record, "CARIKOD");
    c.cariadi = Metin(ds, record, "CARIADI");
    c.yetkili = Metin(ds, record, "YETKILI");
    c.ozelkod = Metin(ds, record, "OZELKOD");
    c.anagrup = Metin(ds, record, "ANAGRUP");
    c.altgrup = Metin(ds, record, "ALTGRUP");
    c.adres1 = Metin(ds, record, "ADRES1");
    c.adres2 = Metin(ds, record, "ADRES2");
    c.ilce = Metin(ds, record, "ILCE");
    c.il = Metin(ds, record, "IL");
    c.tel1 = Metin(ds, record, "TEL1");
    c.tel2 = Metin(ds, record, "TEL2");
    c.fax1 = Metin(ds, record, "FAX1");
    c.fax2 = Metin(ds, record, "FAX2");
    c.gsm = Metin(ds, record, "GSM");
    c.vergidairesi = Metin(ds, record, "VERGIDAIRESI");
    c.vergino = Metin(ds, record, "VERGINO");
    c.email = Metin(ds, record, "EMAIL");
    // TLBAKIYE is read as a number, so the panel formats it itself. INDIRIM takes the grid's
    // display text.
    if (const int f = ds.FieldIndex(QStringLiteral("TLBAKIYE")); f >= 0) {
        c.tlbakiye = ds.AsFloat(record, f);
    }
    c.durum = Metin(ds, record, "DURUM");
    if (const int f = ds.FieldIndex(QStringLiteral("INDIRIM")); f >= 0) {
        c.indirim = ds.DisplayText(record, f);
    }
    c.vade = Metin(ds, record, "VADE");
    const CariAyrintiMetinleri m = CariAyrintiMetinleriAl(c, DefaultSeparators());
    const QString* values[] = {&m.carikod, &m.cariadi, &m.yetkili, &m.ozelkod, &m.anagrup,
                               &m.altgrup, &m.adres,   &m.telefon, &m.fax,     &m.gsm,
                               &m.vergi,   &m.email,   &m.bakiye,  &m.indirim, &m.vade};
    // The values follow the kAyrintiSatirlari order used in BuildDetails.
    for (size_t i = 0; i < ayrintilar_.size(); ++i) {
        ayrintilar_[i].second->setText(*values[i]);
    }
    GroupBox1->show();
}

// ---- Choosing and leaving ----

void Tseccari::CariSec() {
    const int record = cxGrid1->FocusedRecord();
    if (record < 0 || bilgim == nullptr) {
        return;
    }
    const ClientDataSet& ds = *CARILER;
    const int carino = ds.FieldIndex(QStringLiteral("CARINO"));
    if (carino < 0) {
        return;
    }
    // A row whose CARINO is 0 or negative cannot be chosen, and the dialog stays open.
    const std::int64_t numara = ds.AsInteger(record, carino);
    if (numara <= 0) {
        return;
    }
    bilgim->SetCARINO(static_cast<std::int32_t>(numara));
    bilgim->Setcarikod(Metin(ds, record, "CARIKOD").toStdString());
    bilgim->SetCariAdi(Metin(ds, record, "CARIADI").toStdString());
    // Only after the number, code and name are written does the dialog report acceptance.
    accept();
}

void Tseccari::Button2Click() {
    // The whole program ends, whichever opener showed the window. (A test's exit point comes
    // back; the window then only closes.)
    EndProcess(0);
    reject();
}

// ---- Reports and back-orders ----

namespace {

std::optional<OdakliCari> OdakliCariAl(const DataGrid& grid, const ClientDataSet& ds) {
    const int record = grid.FocusedRecord();
    const int carino = ds.FieldIndex(QStringLiteral("CARINO"));
    if (record < 0 || carino < 0) {
        return std::nullopt;
    }
    // A non-positive CARINO is still returned; each caller decides whether it may use it.
    return OdakliCari{static_cast<std::int32_t>(ds.AsInteger(record, carino)), Metin(ds, record, "SATICISI")};
}

} // namespace

void Tseccari::C1Click() {
    RaporuSor(Rapor::CariOzeti);
}

void Tseccari::CariAlSatTablosuSatcl1Click() {
    RaporuSor(Rapor::CariAlisSatis);
}

void Tseccari::CariTopluAlacakVadeleri1Click() {
    RaporuSor(Rapor::CariTopluAlacak);
}

void Tseccari::RaporuSor(Rapor rapor) {
    if (bilgim == nullptr) {
        return;
    }
    const RaporTanimi tanim = RaporTanimiAl(rapor);
    const std::optional<OdakliCari> odakli = OdakliCariAl(*cxGrid1, *CARILER);
    // The same check as in RaporIstegiAl, made before the date dialog is shown.
    if (tanim.satirGerekir && (!odakli || odakli->carino <= 0)) {
        return;
    }
    QDate birinci = QDate::currentDate(), ikinci = QDate::currentDate();
    // With no date dialog set, or when the user cancels, nothing is asked for. The dialog gets
    // ikinci only for the report with two dates.
    if (!tarihSor || !tarihSor(this, birinci, tanim.ikiTarih ? &ikinci : nullptr)) {
        return;
    }
    const std::optional<RaporIstegi> istek = RaporIstegiAl(
        rapor, odakli, bilgim->MusteriTipi(), QString::fromStdString(bilgim->ADI()), birinci, ikinci);
    if (istek) {
        RaporGoster(istek->raporno, istek->carino, istek->tarih1, istek->tarih2, istek->saticiadi);
    }
}

void Tseccari::RaporGoster(std::int32_t raporno, std::int32_t carino, double tarih1, double tarih2,
                           const QString& saticiadi) {
    if (bag == nullptr || bilgim == nullptr) {
        return;
    }
    const QString klasor = QString::fromStdString(BelgelerKlasoruAl());
    const QString dosya = RaporDosyasi(klasor, raporno, carino);
    // An older file of the same name is removed first, so a failed request never shows a stale
    // report.
    if (QFile::exists(dosya)) {
        QFile::remove(dosya);
    }
    // Open stands outside the try, so whatever it raises is not caught here and goes to the
    // handler's guard.
    bag->Open();
    {
        BaglantiKapatici kapat(*bag);
        try {
            TServerMethods1Client client(bag);
            std::int64_t size = 0;
            const std::string akis = client.RaporGetir(raporno, raporno, bilgim->Sirano(), carino,
                                                       saticiadi.toStdString(), tarih1, tarih2, size);
            // Nothing is written when the stream is empty or its length differs from the reported
            // size.
            if (const std::optional<QByteArray> bytes = RaporBaytlari(akis, size)) {
                // The folder is created only when there are bytes to write.
                QDir().mkpath(klasor);
                QFile file(dosya);
                if (file.open(QIODevice::WriteOnly) && file.write(*bytes) != bytes->size()) {
                    // A file cut short is no report: it is not left behind to be opened.
                    file.close();
                    file.remove();
                }
            }
        } catch (const Error&) {
            // A report that does not come is dropped without a message.
        }
    }
    // The system's PDF viewer, and the word where the file is (also when no viewer opened it).
    if (QFileInfo::exists(dosya)) {
        // The file exists only if it was written in full during this call.
        PdfKaydedildi(dosya);
    }
}

void Tseccari::B1Click() {
    const std::optional<OdakliCari> odakli = OdakliCariAl(*cxGrid1, *CARILER);
    // Balances need a focused row, a connection, a login record and the opener's handler. Unlike
    // the reports, the row's CARINO is not checked here.
    if (!odakli || bag == nullptr || bilgim == nullptr || !bakiyeleriGoster) {
        return;
    }
    bakiyeleriGoster(this, *bag, *bilgim, odakli->carino);
}
