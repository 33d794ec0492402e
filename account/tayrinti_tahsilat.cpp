/*
 * Shows the rows of one collection in a grid bound to TAH, with a spreadsheet export and, for card
 * payments, a receipt download. Getir fills TAH from the server and returns the card payment
 * number. The caller passes that number and a connection to Hazirla. belgeyazClick reads both
 * stored values, so it does nothing until Hazirla has supplied a connection and a number above 0.
 * Column widths follow the grid's size through the event filter.
 */
#include "account/tayrinti_tahsilat.h"

#include "account/historygrid.h"
#include "account/statementlogic.h"
#include "client/baglantiac.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/datasetutils.h"
#include "client/data/gridexport.h"
#include "client/dosyabildirimi.h"
#include "client/messages.h"
#include "client/shell.h"
#include "common/error.h"
#include "platform/identity.h"
#include "remote/connection.h"
#include "remote/servermethods.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The collection's columns under their own names, in display order.
const GridColumnDef kTahsilatSutunlari[] = {
    {nullptr, "Tarih", ColumnShow::Visible, 2, CellKind::Date},
    {nullptr, "Türü", ColumnShow::Visible, 2, CellKind::Text},
    {nullptr, "Cins", ColumnShow::Visible, 2, CellKind::Text},
    {nullptr, "EvrakNo", ColumnShow::Hidden, 2, CellKind::Text},
    {nullptr, "Vade", ColumnShow::Visible, 2, CellKind::Date},
    {nullptr, "Tutar", ColumnShow::Visible, 2, CellKind::Amount},
    {nullptr, "Açıklama", ColumnShow::Visible, 4, CellKind::Text},
    {nullptr, "Ref", ColumnShow::Hidden, 2, CellKind::Text},
    {nullptr, "Saat", ColumnShow::Hidden, 1, CellKind::Text},
    {nullptr, "Kur", ColumnShow::HiddenFixed, 1, CellKind::Text},
    {nullptr, "KurTL", ColumnShow::HiddenFixed, 1, CellKind::Number},
    {nullptr, "Döviz Tutar", ColumnShow::HiddenFixed, 2, CellKind::Amount},
};

// Every button here gets its object name, a minimum size of 130 by 34 and the dialog as its Qt
// parent, which deletes it with the dialog.
QPushButton* Dugme(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(130, 34);
    return button;
}

} // namespace

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));

    TAH = new ClientDataSet(this);
    TAH->setObjectName(QStringLiteral("TAH"));

    auto* layout = new QVBoxLayout(this);
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->View()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->SetColumns(kTahsilatSutunlari);
    cxGrid1->SetColumnChooser(true);
    HesapIzgarasiGorunumu(*cxGrid1);
    cxGrid1->SetDataSet(TAH);
    layout->addWidget(cxGrid1, 1);

    auto* buttons = new QHBoxLayout();
    belgeyaz = Dugme("belgeyaz", QStringLiteral("PDF Al"), this);
    // Stays hidden for as long as Hazirla is never called.
    belgeyaz->hide();
    buttons->addWidget(belgeyaz);
    buttons->addStretch(1);
    Button2 = Dugme("Button2", QStringLiteral("Excel Kaydet"), this);
    Kapat = Dugme("Kapat", QStringLiteral("Kapat"), this);
    buttons->addWidget(Button2);
    buttons->addWidget(Kapat);
    layout->addLayout(buttons);

    resize(1000, 320);
    // Resize events of the grid reach eventFilter below, which spreads the column weights over the
    // new width.
    cxGrid1->installEventFilter(this);

    connect(Kapat, &QPushButton::clicked, this, [this] { KapatClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(belgeyaz, &QPushButton::clicked, this, [this] { belgeyazClick(); });
}

Tayrinti_tahsilat::~Tayrinti_tahsilat() = default;

std::int32_t Tayrinti_tahsilat::Getir(DSConnection& bagc, std::int32_t idno) {
    std::shared_ptr<DataPacket> packet;
    std::int32_t numara = 0;
    // Both server calls run inside one callback and write into the locals by reference; if the
    // callback never runs, packet stays empty and 0 is returned.
    CallServer(bagc, 1, [&](TServerMethods1Client& client) {
        packet = client.Tahsilat(idno);
        numara = client.SanalposSiranoVer(idno);
    });
    if (packet) {
        // Bound controls are held while the packet is copied and released afterwards; an empty
        // packet leaves TAH as it was.
        TAH->DisableControls();
        TAH->CopyFromReader(*packet);
        TAH->EnableControls();
    }
    return numara;
}

void Tayrinti_tahsilat::EnIyile() {
    SayiFormatla(*TAH);
}

bool Tayrinti_tahsilat::eventFilter(QObject* watched, QEvent* event) {
    // The few columns share the grid's width by their weights.
    if (watched == cxGrid1 && event->type() == QEvent::Resize) {
        cxGrid1->ApplyWeightWidths();
    }
    return QDialog::eventFilter(watched, event);
}

void Tayrinti_tahsilat::Hazirla(DSConnection* baglanti, std::int32_t numara) {
    // 0 and negative numbers hide the button, so a document without a card payment offers no
    // receipt.
    belgeyaz->setVisible(numara > 0);
    con = baglanti;
    sirano = numara;
}

void Tayrinti_tahsilat::KapatClick() {
    close();
}

void Tayrinti_tahsilat::Button2Click() {
    ExcelKaydet(*cxGrid1, this, QStringLiteral("Tahsilat"));
}

void Tayrinti_tahsilat::belgeyazClick() {
    // Without Hazirla, con is null and sirano 0, so the click returns here.
    if (con == nullptr || sirano <= 0) {
        return;
    }
    // 1. The receipt's file in the documents folder; an older one of the same name goes first,
    //    so that a failed download leaves nothing to open.
    const QString yol = MakbuzYolu(QString::fromStdString(BelgelerKlasoruAl()), sirano);
    if (QFileInfo::exists(yol)) {
        QFile::remove(yol);
    }
    // 2. One attempt to open the connection; its own error text is shown when it fails.
    QString hata;
    try {
        con->Open();
    } catch (const Error& error) {
        hata = QString::fromUtf8(error.what());
    }
    if (!hata.isEmpty()) {
        // Close runs even though Open failed; then the error text is shown and nothing is
        // downloaded.
        con->Close();
        ShowApplicationError(hata);
        return;
    }
    // 3., 4. The download; an error of the call is swallowed, the file written only when whole.
    {
        // The block limits kapat and client to the download, so their lifetime ends before the
        // file is checked and opened.
        BaglantiKapatici kapat{*con};
        TServerMethods1Client client(con);
        // MakbuzYaz hands the callback a size by reference, which goes to the server call together
        // with sirano; the returned bytes become the file's content.
        MakbuzYaz(yol, [&client, this](std::int64_t& boy) {
            return QByteArray::fromStdString(client.SAnalPosPdfVer(sirano, boy));
        });
    }
    // 5. The system's PDF viewer, and the word where the file is (also when no viewer opened it).
    if (QFileInfo::exists(yol)) {
        PdfKaydedildi(yol);
    }
}
