/*
 * Builds the modal order-confirmation dialog and runs its choices against the server. Ac stores
 * the connection and result pointers, writes the summary and the message, and fills the delivery
 * and cargo-type groups. Clicking a cargo type loads that type's companies into the kargo dataset
 * and the combo, and changing the combo shows the chosen company's notice from that same dataset.
 * Button1Click checks the three choices, then fills td, kt and KN and accepts. The combo and kargo
 * stay in step: entry 0 is a blank, and entry i is record i-1.
 */
#include "orders/tonaysip.h"

#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "orders/orderslogic.h"
#include "orders/radyogrubu.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Fixed-pitch bold font for the summary and message labels, so text laid out with spaces keeps its
// columns.
QFont SabitAralikli() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

// Rows of a reader as (identifier, name): column 0 and column 1.
void Doldur(RadyoGrubu& grup, const DataPacket& reader) {
    // Cleared first, so a reader with fewer than two columns leaves the group empty rather than
    // holding the previous entries; column 0 is narrowed to int and becomes the item id.
    grup.Clear();
    if (reader.ColumnCount() < 2) {
        return;
    }
    for (size_t row = 0; row < reader.RowCount(); ++row) {
        grup.Add(QString::fromStdString(reader.AsString(row, 1)), static_cast<int>(reader.AsInt(row, 0)));
    }
}

} // namespace

// Only builds widgets: bagc stays null until Ac sets it, and TeslimKargoAl and KargolarAl
// dereference it, so the dialog needs Ac before any server call.
TONAYSIP::TONAYSIP(QWidget* AOwner) : QDialog(AOwner) {
    setObjectName(QStringLiteral("ONAYSIP"));
    setWindowTitle(QStringLiteral("Sipariş Onay"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // Owned by the dialog; holds the companies of the chosen cargo type and is read by both
    // kargocomboChange and Button1Click.
    kargo = new ClientDataSet(this);
    kargo->setObjectName(QStringLiteral("kargo"));

    auto* root = new QVBoxLayout(this);
    teslimbox = new RadyoGrubu(QStringLiteral("Teslim Durumu"), this);
    teslimbox->setObjectName(QStringLiteral("teslimbox"));
    boxkargo = new RadyoGrubu(QStringLiteral("Kargo Türleri"), this);
    boxkargo->setObjectName(QStringLiteral("boxkargo"));
    auto* types = new QHBoxLayout;
    types->addWidget(teslimbox, 1);
    types->addWidget(boxkargo, 1);
    root->addLayout(types);

    auto* kargoGroup = new QGroupBox(QStringLiteral("Kargo"), this);
    auto* kargoLayout = new QVBoxLayout(kargoGroup);
    kargocombo = new QComboBox(kargoGroup);
    kargocombo->setObjectName(QStringLiteral("kargocombo"));
    kargocombo->setEditable(false);
    uyarikargo = new QLabel(kargoGroup);
    uyarikargo->setObjectName(QStringLiteral("uyarikargo"));
    uyarikargo->setWordWrap(true);
    // Room for a notice of two lines from the start, so that choosing a company does not push
    // the rest of the dialog down (or make it grow) in front of the user.
    uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    uyarikargo->setMinimumHeight(2 * uyarikargo->fontMetrics().lineSpacing());
    uyarikargo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    kargoLayout->addWidget(kargocombo);
    kargoLayout->addWidget(uyarikargo);
    root->addWidget(kargoGroup);

    auto* mesajGroup = new QGroupBox(QStringLiteral("Mesaj"), this);
    auto* mesajLayout = new QVBoxLayout(mesajGroup);
    aciklamagir = new QPlainTextEdit(mesajGroup);
    aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    aciklamagir->setFixedHeight(70);
    mesajLayout->addWidget(aciklamagir);
    mesajGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    root->addWidget(mesajGroup);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(SabitAralikli());
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    root->addWidget(Label2);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(SabitAralikli());
    Label3->setStyleSheet(QStringLiteral("color: red;"));
    Label3->setWordWrap(true);
    root->addWidget(Label3);
    Label1 = new QLabel(QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    root->addWidget(Label1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("Evet"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Hayır"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Neither button becomes an auto-default button, so Enter pressed elsewhere in the dialog does
    // not answer the question.
    for (QPushButton* b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setMinimumSize(110, 34);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    root->addLayout(buttons);

    // The two handlers that call the server run through RunGuarded; the combo handler does not,
    // because kargocomboChange catches its own exceptions.
    connect(Button1, &QPushButton::clicked, this, [this] { RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
    connect(boxkargo, &RadyoGrubu::Clicked, this, [this] { RunGuarded([this] { boxkargoClick(); }); });
    // This also fires on changes made in code, which is why KargolarAl blocks it while refilling
    // and then calls the handler itself.
    connect(kargocombo, &QComboBox::currentIndexChanged, this, [this] { kargocomboChange(); });
    resize(560, 520);
}

TONAYSIP::~TONAYSIP() = default;

std::unique_ptr<TONAYSIP> TONAYSIP::Ac(QWidget* AOwner, DSConnection& _c, const QString& mesaj,
                                       TSonucBilgisi& _sbilgi, const QString& _toplam) {
    // Only pointers to _c and _sbilgi are kept, so both must outlive the dialog.
    auto dialog = std::make_unique<TONAYSIP>(AOwner);
    dialog->bagc = &_c;
    dialog->sbilgi = &_sbilgi;
    dialog->toplam = _toplam;
    dialog->Label3->setText(mesaj);
    dialog->Label2->setText(SiparisOzeti(QString::fromStdString(_sbilgi.ADI()),
                                         QString::fromStdString(_sbilgi.CariAdi()), _toplam));
    // Runs after bagc is set, because TeslimKargoAl clones that connection.
    dialog->TeslimKargoAl();
    return dialog;
}

void TONAYSIP::TeslimKargoAl() {
    // The clone is a local unique_ptr and is destroyed when this function returns, after
    // CallServer has finished with it.
    std::unique_ptr<DSConnection> clone = bagc->CloneConnection();
    CallServer(*clone, 1, [this](TServerMethods1Client& client) {
        const auto teslim = client.TeslimVer();
        teslimbox->Clear();
        if (teslim) {
            Doldur(*teslimbox, *teslim);
        }
        // The second delivery type is the usual one; with a single entry that one.
        teslimbox->SetItemIndex(teslimbox->Count() > 1 ? 1 : 0);
        const auto kargoTurleri = client.KargoVer();
        boxkargo->Clear();
        if (kargoTurleri) {
            Doldur(*boxkargo, *kargoTurleri);
        }
    });
}

void TONAYSIP::boxkargoClick() {
    // The old type's notice is cleared before anything else; with no type chosen (index -1) the
    // combo keeps whatever it held.
    uyarikargo->clear();
    const int index = boxkargo->ItemIndex();
    if (index >= 0) {
        KargolarAl(boxkargo->ItemId(index));
    }
}

void TONAYSIP::KargolarAl(int gn) {
    // Runs on the dialog's own connection, unlike TeslimKargoAl; an answer without a reader
    // empties the dataset, so the combo below ends up with only the blank entry.
    if (!CallServer(*bagc, 1, [this, gn](TServerMethods1Client& client) {
            const auto reader = client.KargolarVer(gn);
            if (reader) {
                kargo->CopyFromReader(*reader);
            } else {
                kargo->EmptyDataSet();
            }
        })) {
        // When CallServer reports failure, the combo is left as it was.
        return;
    }
    // While the blocker lives (until the function returns), neither clearing the combo nor
    // setCurrentIndex calls kargocomboChange.
    const QSignalBlocker block(kargocombo);
    kargocombo->clear();
    // The blank entry means no company; Button1Click refuses index 0.
    kargocombo->addItem(QStringLiteral(" "));
    const int adi = kargo->FieldIndex(QStringLiteral("ADI"));
    // Without an ADI field only the blank entry is added.
    for (int r = 0; adi >= 0 && r < kargo->RecordCount(); ++r) {
        kargocombo->addItem(kargo->AsString(r, adi));
    }
    kargocombo->setCurrentIndex(0);
    // A count of 2 means the blank plus exactly one company. Signals are still blocked here, so
    // the notice is written by the direct call.
    if (kargocombo->count() == 2) {
        // One company: chosen at once, with its notice.
        kargocombo->setCurrentIndex(1);
        kargocomboChange();
    }
}

void TONAYSIP::kargocomboChange() {
    try {
        // Without both ADI and UYARI fields the notice is left as it is.
        const int adi = kargo->FieldIndex(QStringLiteral("ADI"));
        const int uyari = kargo->FieldIndex(QStringLiteral("UYARI"));
        if (adi < 0 || uyari < 0) {
            return;
        }
        // The cursor is rewound first, so the search covers every record and not only those after
        // the last match.
        kargo->First();
        if (kargo->Locate(QStringLiteral("ADI"), kargocombo->currentText())) {
            uyarikargo->setText(kargo->AsString(kargo->RecordIndex(), uyari));
        }
    } catch (...) {
        uyarikargo->clear();
    }
}

void TONAYSIP::Button1Click() {
    // The checks run in the order of the dialog; the first unmet one shows its warning and returns
    // without closing.
    if (teslimbox->ItemIndex() < 0) {
        MesajGoster(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"), mtUyari, {MsgButton::OK});
        return;
    }
    if (boxkargo->ItemIndex() < 0) {
        MesajGoster(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"), mtUyari, {MsgButton::OK});
        return;
    }
    // Covers both the blank entry (0) and an empty combo (-1).
    if (kargocombo->currentIndex() <= 0) {
        MesajGoster(QStringLiteral("Lütfen Kargo  Seçiniz !"), mtUyari, {MsgButton::OK});
        kargocombo->setFocus();
        return;
    }
    // When no record matches the name, KN keeps its previous value (0 on a new dialog).
    if (kargo->Locate(QStringLiteral("ADI"), kargocombo->currentText())) {
        KN = static_cast<int>(
            kargo->AsInteger(kargo->RecordIndex(), kargo->FieldIndex(QStringLiteral("SIRANO"))));
    }
    // td and kt are the ids from column 0 of the server's readers, not the positions in the
    // groups.
    td = teslimbox->ItemId(teslimbox->ItemIndex());
    kt = boxkargo->ItemId(boxkargo->ItemIndex());
    accept();
}
