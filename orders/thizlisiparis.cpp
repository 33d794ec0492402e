/*
 * A quick-order dialog turns pasted text or a spreadsheet or CSV file into numbered code and
 * quantity rows, checks all codes against the server in one SepetTopluKontrol call, and adds the
 * resolved rows to the customer's basket with one SepetTopluEkle call. Three pieces of state stay
 * index-aligned: satirlar_ holds the parsed rows, eslesmeler_ holds each row's matching stock
 * numbers and reply rows, and cevap_ holds the server's reply packet. Kontrol rebuilds all three
 * and redraws the table. Sec records the part picked for a row with several matches, SatiriYaz
 * redraws one row, and OzetYaz recounts the statuses and enables "Sepete Ekle". Kontrol must run
 * before SepeteEkleClick, because sending reads the matches Kontrol stored.
 */
#include "orders/thizlisiparis.h"

#include "client/anapencere.h"
#include "client/baglantiac.h"
#include "client/data/gridlogic.h"
#include "client/data/spreadsheetreader.h"
#include "client/handlerguard.h"
#include "client/messages.h"
#include "common/numbers.h"
#include "remote/datapacket.h"
#include "remote/records.h"
#include "remote/servermethods.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Column indexes of satirlarTablosu. cSayi is the column count and sizes kBasliklar, so both lists
// must keep the same order.
enum Sutun {
    cSatir,
    cKod,
    cMiktar,
    cDurum,
    cStokKodu,
    cAciklama,
    cMarka,
    cFiyat,
    cIndirim,
    cNetFiyat,
    cStok,
    cSayi
};

// Header captions in Sutun order, as UTF-8 text converted at 273.
const char* const kBasliklar[cSayi] = {"Satır", "Kod",   "Miktar",  "Durum",     "Stok Kodu", "Açıklama",
                                       "Marka", "Fiyat", "İndirim", "Net Fiyat", "Stok"};

QString Tutar(double value) {
    return QString::fromStdString(FormatAmount(value));
}

QPushButton* Dugme(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(120);
    return b;
}

// The text of a file: UTF-8, else the single-byte text older spreadsheet programs write.
QString DosyaMetni(const QByteArray& bytes) {
    // Decodes the whole buffer as UTF-8. If any byte sequence is invalid, the entire buffer is
    // read again as Latin-1, so a file is never decoded half one way and half the other.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    return QString::fromLatin1(bytes);
}

} // namespace

// Builds the dialog from top to bottom: the help text, the paste box with its two buttons, the
// results table, then the summary line with "Sepete Ekle" and "Vazgeç".
Thizlisiparis::Thizlisiparis(AnaPencere& pencere, QWidget* parent) : QDialog(parent), pencere_(pencere) {
    setObjectName(QStringLiteral("Thizlisiparis"));
    setWindowTitle(QStringLiteral("Hızlı Sipariş"));
    auto* layout = new QVBoxLayout(this);

    auto* yardim =
        new QLabel(QStringLiteral("Parça kodlarını ve miktarlarını yapıştırın (Excel'den kopyalanan "
                                  "sütunlar, noktalı virgül ya da boşlukla ayrılmış satırlar) veya "
                                  "bir dosya açın."),
                   this);
    yardim->setWordWrap(true);
    layout->addWidget(yardim);

    auto* ust = new QHBoxLayout;
    yapistirilan = new QPlainTextEdit(this);
    yapistirilan->setObjectName(QStringLiteral("yapistirilan"));
    yapistirilan->setPlaceholderText(QStringLiteral("Stok Kodu\tMiktar"));
    yapistirilan->setMaximumHeight(140);
    ust->addWidget(yapistirilan, 1);
    auto* ustDugmeler = new QVBoxLayout;
    DosyaAc = Dugme("DosyaAc", QStringLiteral("Dosya Aç..."), this);
    KontrolEt = Dugme("KontrolEt", QStringLiteral("Kontrol Et"), this);
    ustDugmeler->addWidget(DosyaAc);
    ustDugmeler->addWidget(KontrolEt);
    ustDugmeler->addStretch(1);
    ust->addLayout(ustDugmeler);
    layout->addLayout(ust);

    satirlarTablosu = new QTableWidget(0, cSayi, this);
    satirlarTablosu->setObjectName(QStringLiteral("satirlarTablosu"));
    QStringList basliklar;
    for (const char* b : kBasliklar) {
        basliklar << QString::fromUtf8(b);
    }
    satirlarTablosu->setHorizontalHeaderLabels(basliklar);
    satirlarTablosu->verticalHeader()->setVisible(false);
    // The table is read-only. Corrections are made in the text box and checked again.
    satirlarTablosu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    satirlarTablosu->setSelectionBehavior(QAbstractItemView::SelectRows);
    satirlarTablosu->setAlternatingRowColors(true);
    satirlarTablosu->horizontalHeader()->setSectionResizeMode(cAciklama, QHeaderView::Stretch);
    layout->addWidget(satirlarTablosu, 1);

    auto* alt = new QHBoxLayout;
    ozet = new QLabel(this);
    ozet->setObjectName(QStringLiteral("ozet"));
    alt->addWidget(ozet, 1);
    SepeteEkle = Dugme("SepeteEkle", QStringLiteral("Sepete Ekle"), this);
    Vazgec = Dugme("Vazgec", QStringLiteral("Vazgeç"), this);
    alt->addWidget(SepeteEkle);
    alt->addWidget(Vazgec);
    layout->addLayout(alt);

    // The three actions run inside RunGuarded. "Vazgeç" closes the dialog through reject without
    // it.
    connect(KontrolEt, &QPushButton::clicked, this, [this] { RunGuarded([this] { KontrolEtClick(); }); });
    connect(DosyaAc, &QPushButton::clicked, this, [this] { RunGuarded([this] { DosyaAcClick(); }); });
    connect(SepeteEkle, &QPushButton::clicked, this, [this] { RunGuarded([this] { SepeteEkleClick(); }); });
    connect(Vazgec, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 620);
    // With no rows yet, every count is 0, so the summary shows zeros and "Sepete Ekle" starts
    // disabled.
    OzetYaz();
}

Thizlisiparis::~Thizlisiparis() = default;

void Thizlisiparis::KontrolEtClick() {
    Kontrol(YapistirmaHucreleri(yapistirilan->toPlainText()));
}

void Thizlisiparis::DosyaAcClick() {
    // A cancelled file dialog returns an empty path, and then nothing is read.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Dosya Aç"), QString(),
                                                      QStringLiteral("Excel ve CSV (*.xlsx *.xls *.csv)"));
    if (!path.isEmpty()) {
        DosyaOku(path);
    }
}

// Files with a "csv" suffix, in any letter case, are split by CsvHucreleri, and every other file
// goes to ReadSpreadsheet. On a failure the error message is shown, false is returned and the text
// box is left unchanged.
bool Thizlisiparis::DosyaOku(const QString& path) {
    QList<QStringList> rows;
    if (QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            MesajGoster(QStringLiteral("Dosya okunamadı: ") + path, mtHata, {MsgButton::OK});
            return false;
        }
        rows = CsvHucreleri(DosyaMetni(file.readAll()));
    } else {
        QString error;
        if (!ReadSpreadsheet(path, rows, error)) {
            MesajGoster(QStringLiteral("Dosya okunamadı: ") + error, mtHata, {MsgButton::OK});
            return false;
        }
    }
    // The file's rows also stand in the text box, as if pasted, so the dealer sees and can mend them.
    QStringList lines;
    // Each row becomes its cells joined by tabs, and the rows are joined by newlines.
    for (const QStringList& row : rows) {
        lines << row.join(QLatin1Char('\t'));
    }
    yapistirilan->setPlainText(lines.join(QLatin1Char('\n')));
    // Checks the rows as read from the file, not a new parse of the text written above.
    Kontrol(rows);
    return true;
}

void Thizlisiparis::Kontrol(const QList<QStringList>& hucreler) {
    QList<HizliSatir> satirlar = HizliSatirlar(hucreler, DefaultSeparators());
    // Over the limit, the previous rows, matches and table stay exactly as they were.
    if (satirlar.size() > kHizliEnCokSatir) {
        MesajGoster(QStringLiteral("Bir defada en çok %1 satır kontrol edilebilir; listede %2 satır var.")
                        .arg(kHizliEnCokSatir)
                        .arg(satirlar.size()),
                    mtUyari, {MsgButton::OK});
        return;
    }
    // The rows and matches are replaced, and the old reply is dropped, before the server call.
    satirlar_ = satirlar;
    // One empty Eslesme per row, so eslesmeler_[i] always belongs to satirlar_[i].
    eslesmeler_.assign(static_cast<size_t>(satirlar_.size()), Eslesme{});
    cevap_.reset();
    // An empty list skips the server and just empties the table.
    if (!satirlar_.isEmpty()) {
        // SATIR carries the row's index in satirlar_, not its source line number, so the reply
        // rows can be mapped straight back to eslesmeler_.
        auto kodlar = std::make_shared<DataPacket>(
            std::vector<ColumnDef>{{"SATIR", FieldType::Integer}, {"KOD", FieldType::String, 100}});
        for (qsizetype i = 0; i < satirlar_.size(); ++i) {
            size_t r = kodlar->AppendRow();
            kodlar->SetInt(r, 0, static_cast<std::int64_t>(i));
            kodlar->SetString(r, 1, satirlar_[i].kod.toStdString());
        }
        std::shared_ptr<DataPacket> cevap;
        TSonucBilgisi& bilgi = pencere_.Bilgi();
        const std::int32_t carino = bilgi.CARINO();
        // The lambda fills cevap through a reference. When CallServer returns false, the method
        // returns before the table is redrawn.
        if (!CallServer(pencere_.Baglanti(), 1, bilgi,
                        [&](TServerMethods1Client& client, const TSonucBilgisi& kopya) {
                            cevap = client.SepetTopluKontrol(kopya, carino, kodlar);
                        })) {
            return;
        }
        cevap_ = cevap;
        // If either column is missing from the reply, the loop never runs and every row keeps zero
        // matches.
        const int satirCol = cevap_->ColumnIndex("SATIR"), stokCol = cevap_->ColumnIndex("STOK_STOKNO");
        for (size_t r = 0; satirCol >= 0 && stokCol >= 0 && r < cevap_->RowCount(); ++r) {
            // The reply's SATIR is used as an index, and indexes out of range are skipped. For
            // example, reply rows with SATIR 0, 0 and 2 give row 0 two stocks, row 2 one stock and
            // row 1 none.
            auto i = static_cast<size_t>(cevap_->AsInt(r, static_cast<size_t>(satirCol)));
            if (i < eslesmeler_.size()) {
                eslesmeler_[i].stoklar.push_back(
                    static_cast<std::int32_t>(cevap_->AsInt(r, static_cast<size_t>(stokCol))));
                // cevapSatirlari runs parallel to stoklar, keeping the reply row of each matched
                // stock for the detail columns.
                eslesmeler_[i].cevapSatirlari.push_back(r);
            }
        }
    }
    TabloyuDoldur();
}

// The status comes from the parsed row, the number of matches and the picked stock. at() throws if
// satir is out of range.
SatirDurumu Thizlisiparis::Durum(int satir) const {
    const Eslesme& e = eslesmeler_.at(static_cast<size_t>(satir));
    return DurumBul(satirlar_.at(satir), static_cast<int>(e.stoklar.size()), e.secilen);
}

void Thizlisiparis::Sec(int satir, std::int32_t stokno) {
    Eslesme& e = eslesmeler_.at(static_cast<size_t>(satir));
    // Only a stock number among the row's matches is kept. Anything else, such as the 0 of
    // "Seçiniz...", clears the pick.
    e.secilen = std::find(e.stoklar.begin(), e.stoklar.end(), stokno) != e.stoklar.end() ? stokno : 0;
    SatiriYaz(satir);
    OzetYaz();
}

void Thizlisiparis::TabloyuDoldur() {
    // Rebuilds every row from satirlar_ and eslesmeler_.
    satirlarTablosu->clearContents();
    satirlarTablosu->setRowCount(static_cast<int>(satirlar_.size()));
    for (int row = 0; row < satirlar_.size(); ++row) {
        const HizliSatir& s = satirlar_[row];
        auto* satir = new QTableWidgetItem(QString::number(s.satir));
        satir->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        satirlarTablosu->setItem(row, cSatir, satir);
        satirlarTablosu->setItem(row, cKod, new QTableWidgetItem(s.kod));
        // A quantity that did not parse is shown as the text that was typed.
        auto* miktar = new QTableWidgetItem(s.miktarGecerli ? QString::number(s.miktar) : s.miktarMetni);
        miktar->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        satirlarTablosu->setItem(row, cMiktar, miktar);
        const Eslesme& e = eslesmeler_[static_cast<size_t>(row)];
        // A combo box appears only for several matches with a valid quantity. Its first entry,
        // "Seçiniz...", carries 0, so nothing is picked at first.
        if (e.stoklar.size() > 1 && s.miktarGecerli) {
            auto* secim = new QComboBox(satirlarTablosu);
            secim->setObjectName(QStringLiteral("secim%1").arg(row));
            secim->addItem(QStringLiteral("Seçiniz..."), 0);
            const int kodCol = cevap_->ColumnIndex("BARKOD"), adiCol = cevap_->ColumnIndex("ADI");
            for (size_t k = 0; k < e.stoklar.size(); ++k) {
                size_t r = e.cevapSatirlari[k];
                secim->addItem(QString::fromStdString(cevap_->AsString(r, static_cast<size_t>(kodCol)) +
                                                      " - " +
                                                      cevap_->AsString(r, static_cast<size_t>(adiCol))),
                               e.stoklar[k]);
            }
            // Connected only after the items are added, so filling the combo box, which moves its
            // index from -1 to 0, never calls Sec.
            connect(secim, &QComboBox::currentIndexChanged, this,
                    [this, row, secim] { Sec(row, secim->currentData().toInt()); });
            // This cell now holds a widget, so SatiriYaz leaves the Stok Kodu item of this row
            // alone.
            satirlarTablosu->setCellWidget(row, cStokKodu, secim);
        }
        SatiriYaz(row);
    }
    satirlarTablosu->resizeColumnsToContents();
    // The Açıklama column is set to stretch again after the content sizing.
    satirlarTablosu->horizontalHeader()->setSectionResizeMode(cAciklama, QHeaderView::Stretch);
    OzetYaz();
}

// The status text is green for found, orange for several matches and red for every other status.
void Thizlisiparis::SatiriYaz(int row) {
    const Eslesme& e = eslesmeler_[static_cast<size_t>(row)];
    const SatirDurumu durum = Durum(row);
    auto* item = new QTableWidgetItem(DurumMetni(durum));
    QColor renk = durum == SatirDurumu::Bulundu       ? QColor(0, 120, 0)
                  : durum == SatirDurumu::BirdenFazla ? QColor(180, 100, 0)
                                                      : QColor(200, 0, 0);
    item->setForeground(renk);
    satirlarTablosu->setItem(row, cDurum, item);

    // The part shown: the only match, or the one picked among several.
    std::int32_t stok = e.stoklar.size() == 1 ? e.stoklar[0] : e.secilen;
    size_t r = 0;
    bool var = false;
    // Finds the reply row of the shown stock. For example, with two matches and no pick, no stock
    // equals 0, var stays false and every detail cell is blank.
    for (size_t k = 0; k < e.stoklar.size(); ++k) {
        if (e.stoklar[k] == stok) {
            r = e.cevapSatirlari[k];
            var = true;
        }
    }
    // Gives empty text when there is no reply yet, the column is missing, or no stock is shown.
    auto text = [&](const char* column) {
        const int c = cevap_ ? cevap_->ColumnIndex(column) : -1;
        return var && c >= 0 ? QString::fromStdString(cevap_->AsString(r, static_cast<size_t>(c)))
                             : QString();
    };
    auto amount = [&](const char* column) {
        const int c = cevap_ ? cevap_->ColumnIndex(column) : -1;
        auto* it = new QTableWidgetItem(var && c >= 0 ? Tutar(cevap_->AsDouble(r, static_cast<size_t>(c)))
                                                      : QString());
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return it;
    };
    // Skips the Stok Kodu cell when it holds a picker combo box, so the combo box is not covered.
    if (satirlarTablosu->cellWidget(row, cStokKodu) == nullptr) {
        satirlarTablosu->setItem(row, cStokKodu, new QTableWidgetItem(text("BARKOD")));
    }
    satirlarTablosu->setItem(row, cAciklama, new QTableWidgetItem(text("ADI")));
    satirlarTablosu->setItem(row, cMarka, new QTableWidgetItem(text("MARKA")));
    satirlarTablosu->setItem(row, cFiyat, amount("FIYAT"));
    satirlarTablosu->setItem(row, cIndirim, new QTableWidgetItem(text("INDIRIMYAZI")));
    satirlarTablosu->setItem(row, cNetFiyat, amount("NETFIYAT"));
    const int durumCol = cevap_ ? cevap_->ColumnIndex("DURUM") : -1;
    // The reply's DURUM integer is turned into display text by StockStatusText.
    satirlarTablosu->setItem(row, cStok,
                             new QTableWidgetItem(var && durumCol >= 0
                                                      ? StockStatusText(static_cast<int>(
                                                            cevap_->AsInt(r, static_cast<size_t>(durumCol))))
                                                      : QString()));
}

void Thizlisiparis::OzetYaz() {
    // Counts rows by the integer value of their status, so statuses must lie in 0..3. Slots 0 to 3
    // are printed as found, not found, to choose and bad quantity.
    int sayilar[4] = {0, 0, 0, 0};
    for (int i = 0; i < satirlar_.size(); ++i) {
        ++sayilar[static_cast<int>(Durum(i))];
    }
    ozet->setText(QStringLiteral("Bulunan: %1    Bulunamayan: %2    Seçilecek: %3    Hatalı miktar: %4")
                      .arg(sayilar[0])
                      .arg(sayilar[1])
                      .arg(sayilar[2])
                      .arg(sayilar[3]));
    // Adding is enabled only while at least one row counts in slot 0.
    SepeteEkle->setEnabled(sayilar[0] > 0);
}

void Thizlisiparis::SepeteEkleClick() {
    auto satirlar = std::make_shared<DataPacket>(std::vector<ColumnDef>{{"SATIR", FieldType::Integer},
                                                                        {"KOD", FieldType::String, 100},
                                                                        {"MIKTAR", FieldType::Float},
                                                                        {"STOKNO", FieldType::Integer}});
    for (int i = 0; i < satirlar_.size(); ++i) {
        // Gonderilir decides which statuses are sent, and all other rows are skipped.
        if (!Gonderilir(Durum(i))) {
            continue;
        }
        const Eslesme& e = eslesmeler_[static_cast<size_t>(i)];
        size_t r = satirlar->AppendRow();
        // Here SATIR is the row's source line number, unlike the row index sent by Kontrol.
        satirlar->SetInt(r, 0, satirlar_[i].satir);
        satirlar->SetString(r, 1, satirlar_[i].kod.toStdString());
        satirlar->SetDouble(r, 2, satirlar_[i].miktar);
        // The stock sent is the single match, or else the stock picked in the combo box.
        satirlar->SetInt(r, 3, e.stoklar.size() == 1 ? e.stoklar[0] : e.secilen);
    }
    // When no row qualifies, a warning is shown and the server is not called.
    if (satirlar->RowCount() == 0) {
        MesajGoster(QStringLiteral("Sepete eklenecek satır yok."), mtUyari, {MsgButton::OK});
        return;
    }
    std::shared_ptr<DataPacket> cevap;
    TSonucBilgisi& bilgi = pencere_.Bilgi();
    const std::int32_t carino = bilgi.CARINO();
    if (!CallServer(pencere_.Baglanti(), 1, bilgi,
                    [&](TServerMethods1Client& client, const TSonucBilgisi& kopya) {
                        cevap = client.SepetTopluEkle(kopya, carino, satirlar);
                    })) {
        return;
    }
    int eklenen = 0;
    const int sonucCol = cevap->ColumnIndex("SONUC");
    // Counts the reply rows whose SONUC is 1. A missing SONUC column counts as 0 added.
    for (size_t r = 0; sonucCol >= 0 && r < cevap->RowCount(); ++r) {
        eklenen += cevap->AsInt(r, static_cast<size_t>(sonucCol)) == 1 ? 1 : 0;
    }
    eklenen_ = eklenen;
    // The remainder counts every parsed row, including rows never sent. For example, 10 rows with
    // 6 sent and 5 added gives kalan 5.
    const int kalan = static_cast<int>(satirlar_.size()) - eklenen;
    // The result is shown as information when anything was added, and as a warning otherwise.
    MesajGoster(EklemeSonucMetni(eklenen, kalan), eklenen > 0 ? mtBilgi : mtUyari, {MsgButton::OK});
    // The dialog closes as accepted only when at least one line was added. Otherwise it stays open
    // so the rows can be corrected.
    if (eklenen > 0) {
        accept();
    }
}
