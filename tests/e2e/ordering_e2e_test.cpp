// The whole ordering road through the real main window against the real server with the
// demo data: log in as a dealer, search a code typed with a Turkish letter, put the part into
// the basket with quantity 2, tick it, send it with a delivery type, a cargo type and a
// company, and find the order on the server.

#include "catalogue/stoklistesi.h"
#include "catalogue/tasyncresim.h"
#include "catalogue/tstokayarinti.h"
#include "catalogue/tutaralani.h"
#include "client/config.h"
#include "client/data/clientdataset.h"
#include "client/data/datagrid.h"
#include "client/data/gridmodel.h"
#include "client/messages.h"
#include "client/qtturkce.h"
#include "common/error.h"
#include "common/numbers.h"
#include "notices/noticeslogic.h"
#include "notices/tacilisreklam.h"
#include "orders/radyogrubu.h"
#include "orders/sepetsayfasi.h"
#include "orders/tonaysip.h"
#include "tests/catalogue/support/modal.h"
#include "tests/client/support/demoserversuite.h"
#include "tests/client/support/fakes.h"
#include "tests/server/serverprocess.h"
#include "window/siparismodulu.h"
#include "window/style.h"
#include "window/tabdrawing.h"
#include "window/tform1.h"
#include "window/tgirisform.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Reads the server's database directly (read-only), to see what an order left there.
class Database {
public:
    explicit Database(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Database() { sqlite3_close(db_); }
    // The rows of a query, every value as text.
    std::vector<std::vector<std::string>> Rows(const std::string& sql, long long parameter) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db_);
            return rows;
        }
        sqlite3_bind_int64(st, 1, parameter);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* text = sqlite3_column_text(st, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

void DoubleClick(DataGrid& grid, int record, int column) {
    grid.SetFocusedRecord(record);
    const QModelIndex index = grid.Model()->IndexOfRecord(record, column);
    grid.View()->scrollTo(index);
    QTest::mouseDClick(grid.View()->viewport(), Qt::LeftButton, {}, grid.View()->visualRect(index).center());
}

int RecordOf(ClientDataSet& ds, const char* field, const QVariant& value) {
    const int f = ds.FieldIndex(QString::fromLatin1(field));
    for (int r = 0; f >= 0 && r < ds.RecordCount(); ++r) {
        if (ds.Value(r, f) == value || ds.AsString(r, f) == value.toString()) {
            return r;
        }
    }
    return -1;
}

class OrderingRoad : public DemoServerSuite {
protected:
    void SetUp() override {
        DemoServerSuite::SetUp();
        UseServer(*server, "DEMO-BAYI3");
        SetDefaultSeparators({U',', U'.'});
    }
    // Logs in as BAYI3 and shows the main window.
    void LogIn(TForm1& form) {
        WhenModal<Tgirisform>([](Tgirisform* dialog) {
            dialog->adi->setText(QStringLiteral("BAYI3"));
            dialog->sifre->setText(QStringLiteral("1234"));
            dialog->Button1->click();
        });
        // The demo's opening advertisements follow the start-up job; this road closes them.
        WhenModal<Tacilisreklam>([](Tacilisreklam* window) { window->Button1xxx->click(); });
        form.FormCreate();
        ASSERT_TRUE(exits.Codes().empty()) << "the login was refused";
        form.setWindowState(Qt::WindowNoState);
        form.resize(1400, 900);
        form.show();
        ASSERT_TRUE(WaitUntil([&] { return !form.kullanicilbl->text().isEmpty(); }));
        DrainJobs();
    }
    // A part code of the demo whose first letter is S, for typing it as "ş...".
    QString DemoCode() {
        ServerProxy proxy = server->LoginProxy("DEMO-BAYI3");
        auto login = proxy.login;
        auto packet = proxy->StokAraGetir("SRJ", *login);
        const int code = packet->ColumnIndex("BARKOD");
        for (size_t r = 0; r < packet->RowCount(); ++r) {
            const std::string text = packet->AsString(r, static_cast<size_t>(code));
            if (text.rfind("SRJ-", 0) == 0) {
                return QString::fromStdString(text);
            }
        }
        return {};
    }

    ScriptedMessagePoint messages;
    RecordingExitPoint exits;
    FakeClock clock;
};

TEST_F(OrderingRoad, SearchAddTickAndOrder) {
    const QString code = DemoCode();
    ASSERT_FALSE(code.isEmpty()) << "no SRJ part in the demo catalogue";

    TForm1 form;
    LogIn(form);
    auto* modul = form.findChild<SiparisModulu*>();
    ASSERT_NE(modul, nullptr);
    StokListesiSayfasi& stokSayfasi = modul->StokListesi();
    SepetSayfasi& sepetSayfasi = modul->Sepet();

    // The search, typed with a Turkish letter: "şrj-..." is shown and sent as "SRJ-...".
    const QString typed = QStringLiteral("ş") + code.mid(1).toLower();
    form.araedit->setFocus();
    Type(form.araedit, typed);
    EXPECT_EQ(form.araedit->text(), code);
    QTest::keyClick(form.araedit, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    ClientDataSet& stok = *stokSayfasi.stok;
    const int row = RecordOf(stok, "BARKOD", code);
    ASSERT_GE(row, 0) << "the typed code was not found";
    EXPECT_EQ(form.sPageControl1->tabText(0),
              QString::number(stok.RecordCount()) + QStringLiteral("=Stok Listesi"));
    const qint64 stokno = stok.AsInteger(row, stok.FieldIndex(QStringLiteral("STOK_STOKNO")));

    // Double click: the basket is loaded first; the part is not in it, so the add dialog opens.
    QString shownTotal;
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        EXPECT_EQ(d->barkod->text(), code);
        d->adet->setValue(2);
        shownTotal = d->geneltutar->text();
        d->ParcaliTus1->click();
    });
    DoubleClick(*stokSayfasi.cxGrid1, row, stokSayfasi.cxGrid1->ColumnByField(QStringLiteral("BARKOD")));
    ASSERT_FALSE(shownTotal.isEmpty()) << "the line-entry dialog did not open";

    // The basket page shows the line after its reload, with its amounts.
    form.sPageControl1->setCurrentWidget(form.ssepet);
    ASSERT_TRUE(WaitUntil([&] { return !sepetSayfasi.Yukleniyor(); }));
    ClientDataSet& sepet = *sepetSayfasi.sepet;
    const int line = RecordOf(sepet, "STOKNO", stokno);
    ASSERT_GE(line, 0) << "the basket did not reload with the new line";
    EXPECT_DOUBLE_EQ(sepet.AsFloat(line, sepet.FieldIndex(QStringLiteral("MIKTAR"))), 2);
    EXPECT_EQ(form.sPageControl1->tabText(form.sPageControl1->indexOf(form.ssepet)),
              QString::number(sepet.RecordCount()) + QStringLiteral("=Sepet"));

    // Only this line is ticked: untick all, then tick it with a double click in "Seç".
    sepetSayfasi.Button5->click();
    EXPECT_EQ(sepetSayfasi.geneltoplaml->text(), QStringLiteral("0,00"));
    const int sirano = static_cast<int>(sepet.AsInteger(line, sepet.FieldIndex(QStringLiteral("SIRANO"))));
    DoubleClick(*sepetSayfasi.cxGrid2, line, sepetSayfasi.cxGrid2->ColumnByField(QStringLiteral("SEC")));
    const int tickedLine = RecordOf(sepet, "SIRANO", sirano);
    ASSERT_GE(tickedLine, 0);
    EXPECT_EQ(sepet.AsInteger(tickedLine, sepet.FieldIndex(QStringLiteral("SEC"))), 1);
    const double tutar = sepet.AsFloat(tickedLine, sepet.FieldIndex(QStringLiteral("TUTAR")));
    EXPECT_EQ(sepetSayfasi.aratoplaml->text(), QString::fromStdString(FormatAmount(tutar)));
    EXPECT_NE(sepetSayfasi.geneltoplaml->text(), QStringLiteral("0,00"));
    const int othersBefore = sepet.RecordCount() - 1;

    // "Gönder": the second delivery type is preselected; a cargo type and a company are chosen.
    int teslim = 0, kargoTuru = 0;
    QString firma;
    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        EXPECT_EQ(d->teslimbox->ItemIndex(), 1);
        teslim = d->teslimbox->ItemId(1);
        ASSERT_GE(d->boxkargo->Count(), 1);
        d->boxkargo->Button(0)->click();
        kargoTuru = d->boxkargo->ItemId(0);
        ASSERT_GE(d->kargocombo->count(), 2);
        d->kargocombo->setCurrentIndex(d->kargocombo->count() - 1);
        firma = d->kargocombo->currentText();
        d->aciklamagir->setPlainText(QStringLiteral("Uçtan uca deneme"));
        d->Button1->click();
    });
    sepetSayfasi.Button1->click();
    ASSERT_NE(teslim, 0) << "the order dialog did not open";
    bool sent = false;
    for (const ShownMessage& m : messages.Messages()) {
        sent = sent || m.request.text == QStringLiteral("Siparişiniz Gönderildi !");
    }
    ASSERT_TRUE(sent);

    // The basket was reloaded without the ordered line; the others stay.
    EXPECT_EQ(RecordOf(sepet, "SIRANO", sirano), -1);
    EXPECT_EQ(sepet.RecordCount(), othersBefore);
    // Every counter follows the order: the basket's at once, the others (the back-orders grew)
    // once reloaded from the server.
    QTabWidget& tabs = *form.sPageControl1;
    EXPECT_EQ(tabs.tabText(tabs.indexOf(form.ssepet)),
              QString::number(othersBefore) + QStringLiteral("=Sepet"));
    DrainJobs();
    {
        ServerProxy counters = server->LoginProxy("DEMO-BAYI3");
        auto balon = counters->BalonGetir(*counters.login);
        ASSERT_EQ(balon->RowCount(), 1u);
        const BalonBasliklari expected =
            BalonBasliklariYap(balon->AsInt(0, 0), balon->AsInt(0, 1), balon->AsInt(0, 2), balon->AsInt(0, 3),
                               balon->AsDouble(0, 4));
        EXPECT_EQ(tabs.tabText(tabs.indexOf(form.ssepet)), expected.sepet);
        EXPECT_EQ(tabs.tabText(tabs.indexOf(form.sTabbakiyeler)), expected.bakiyeler);
    }

    // The order on the server: through the previous-orders calls where the server answers
    // them, and in its database in any case.
    const std::int32_t carino = form.sbilgi.CARINO();
    Database db(server->DatabasePath());
    const auto orders = db.Rows("SELECT id, delivery_type_id, cargo_type_id, message FROM orders WHERE "
                                "account_id = ? ORDER BY id DESC LIMIT 1",
                                carino);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0][1], std::to_string(teslim));
    EXPECT_EQ(orders[0][2], std::to_string(kargoTuru));
    EXPECT_EQ(orders[0][3], "Uçtan uca deneme");
    const auto company =
        db.Rows("SELECT c.name FROM orders o JOIN cargo_companies c ON c.id = o.cargo_company_id "
                "WHERE o.id = ?",
                std::stoll(orders[0][0]));
    ASSERT_EQ(company.size(), 1u);
    EXPECT_EQ(QString::fromStdString(company[0][0]), firma);
    const auto lines =
        db.Rows("SELECT stock_id, quantity FROM order_lines WHERE order_id = ?", std::stoll(orders[0][0]));
    ASSERT_EQ(lines.size(), 1u) << "the order holds the ticked line only";
    EXPECT_EQ(lines[0][0], std::to_string(stokno));
    EXPECT_DOUBLE_EQ(std::stod(lines[0][1]), 2);

    ServerProxy proxy = server->LoginProxy("DEMO-BAYI3");
    try {
        auto previous = proxy->OncekiSiparisler(carino);
        const int idno = previous->ColumnIndex("IDNO");
        ASSERT_GE(idno, 0);
        bool found = false;
        for (size_t r = 0; r < previous->RowCount(); ++r) {
            found = found || std::to_string(previous->AsInt(r, static_cast<size_t>(idno))) == orders[0][0];
        }
        EXPECT_TRUE(found) << "the order is not among the previous orders";
        auto detail = proxy->SiparisAyrintisi2(carino, std::stoi(orders[0][0]));
        ASSERT_EQ(detail->RowCount(), 1u);
        EXPECT_EQ(detail->AsString(0, static_cast<size_t>(detail->ColumnIndex("BARKOD"))),
                  code.toStdString());
    } catch (const CallError& e) {
        // The previous-orders calls are not answered by every server yet; the database check
        // above stands for them then.
        std::cout << "[ NOTE     ] previous-orders call: " << e.what() << "\n";
    }
}

// The discount amount a sales representative sees in the line-entry dialog is the one the
// basket line shows once the real server has stored it, over several prices, quantities and
// rates (the dialog once showed the rates' discount before the net unit price was rounded,
// a cent away from the stored line's).
class LineFiguresRoad : public DemoServerSuite {
protected:
    void SetUp() override {
        DemoServerSuite::SetUp();
        SetDefaultSeparators({U',', U'.'});
    }
};

TEST_F(LineFiguresRoad, DialogDiscountIsTheStoredLinesDiscount) {
    ServerProxy dealerProxy = server->LoginProxy("DEMO-BAYI3");
    ServerProxy proxy = server->LoginProxy("DEMO-TEMSILCI2"); // serves the dealer's account
    const auto& dealer = dealerProxy.login;
    const auto& rep = proxy.login;
    const std::int32_t account = dealer->CARINO();
    dealerProxy->SepetHepsiniSil(*dealer);

    auto parts = dealerProxy->StokAraGetir("FREN", *dealer);
    const auto stockColumn = static_cast<size_t>(parts->ColumnIndex("STOK_STOKNO"));
    const auto taxColumn = static_cast<size_t>(parts->ColumnIndex("KDV"));
    const struct {
        double price;
        int quantity;
        double d1, d2, d3;
    } cases[] = {
        {10.01, 7, 10, 0, 0},   {10.01, 3, 25, 5, 0},    {10.01, 9, 20, 10, 0}, {45.5, 13, 33, 7, 0},
        {1198.5, 3, 20, 10, 0}, {99.95, 25, 12.5, 0, 0}, {7.77, 9, 15, 5, 2.5},
    };
    ASSERT_GE(parts->RowCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const auto stock = static_cast<std::int32_t>(parts->AsInt(i, stockColumn));
        Tstokayarinti dialog;
        SatirVerisi veri;
        veri.kdvoran = parts->AsDouble(i, taxColumn);
        veri.birimfiyat = c.price;
        veri.ind1 = c.d1;
        veri.ind2 = c.d2;
        veri.ind3 = c.d3;
        dialog.Doldur(veri);
        dialog.FiyatDuzenlenebilir(true, true);
        dialog.adet->setValue(c.quantity);
        const std::string shown = dialog.indtutar->text().toStdString();

        ASSERT_EQ(proxy->SepetEkle2(*rep, account, stock, "", "", dialog.Miktar(), veri.kdvoran,
                                    dialog.birimfiyat->Value(), dialog.edindirim1->Value(), rep->Sirano(), 0,
                                    dialog.edindirim2->Value(), dialog.edindirim3->Value(),
                                    dialog.edindirim4->Value()),
                  1)
            << c.price;
        auto basket = proxy->SepetVer2(account);
        const auto lineStock = static_cast<size_t>(basket->ColumnIndex("STOKNO"));
        const auto discount = static_cast<size_t>(basket->ColumnIndex("INDIRIMTUTAR"));
        const auto total = static_cast<size_t>(basket->ColumnIndex("KDVLITUTAR"));
        bool found = false;
        for (size_t r = 0; r < basket->RowCount(); ++r) {
            if (basket->AsInt(r, lineStock) == stock) {
                found = true;
                EXPECT_EQ(shown, FormatAmount(basket->AsDouble(r, discount)))
                    << c.price << " x " << c.quantity << " less " << c.d1 << "+" << c.d2 << "+" << c.d3;
                EXPECT_EQ(dialog.geneltutar->text().toStdString(), FormatAmount(basket->AsDouble(r, total)));
            }
        }
        EXPECT_TRUE(found) << "the line of stock " << stock << " is not in the basket";
    }
}

// Pictures of the ordering pages for the README: the stock list in its wide and narrow
// layouts, the line-entry dialog, the basket and the order dialog. Runs only when
// ZUBRA_SCREENSHOTS names the folder to write them to; the main window has the size
// ZUBRA_SCREENSHOT_SIZE gives ("1920x1080"), a common laptop screen's 1366x768 without it.
TEST_F(OrderingRoad, Screenshots) {
    const QString target = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOTS"));
    if (target.isEmpty()) {
        GTEST_SKIP() << "set ZUBRA_SCREENSHOTS to a folder to take the pictures";
    }
    ApplyVisualStyle(*qApp);
    TForm1 form;
    LogIn(form);
    auto* modul = form.findChild<SiparisModulu*>();
    ASSERT_NE(modul, nullptr);
    StokListesiSayfasi& stokSayfasi = modul->StokListesi();
    SepetSayfasi& sepetSayfasi = modul->Sepet();
    auto save = [&](QWidget& widget, const char* name) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(target + u'/' + QString::fromLatin1(name))) << name;
    };

    QSize size(1366, 768);
    if (const QStringList wh = QString::fromUtf8(qgetenv("ZUBRA_SCREENSHOT_SIZE")).split(u'x');
        wh.size() == 2) {
        size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    form.resize(size);
    form.araedit->setText(QStringLiteral("FREN DISKI"));
    QTest::keyClick(form.araedit, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    stokSayfasi.cxGrid1->SetFocusedRecord(1);
    save(form, "stoklistesi-genis.png");
    form.resize(1100, 800);
    QCoreApplication::processEvents();
    stokSayfasi.StokSutunlariniAyarla();
    save(form, "stoklistesi-dar.png");
    form.resize(size);
    QCoreApplication::processEvents();
    stokSayfasi.StokSutunlariniAyarla();

    // The line-entry dialog with both pictures, quantity 3.
    WhenModal<Tstokayarinti>([&](Tstokayarinti* d) {
        d->adet->setValue(3);
        WaitUntil([d] { return d->AsyncResim1->HasPicture(); }, std::chrono::milliseconds(5000));
        save(*d, "satir-girisi.png");
        d->ParcaliTus1->click();
    });
    stokSayfasi.cxGrid1DBTableView1DblClick();

    // A second part, then the basket with both ticked.
    form.araedit->setText(QStringLiteral("YAG FILTRESI"));
    QTest::keyClick(form.araedit, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return !stokSayfasi.Araniyor(); }));
    stokSayfasi.cxGrid1->SetFocusedRecord(0);
    WhenModal<Tstokayarinti>([](Tstokayarinti* d) {
        d->adet->setValue(4);
        d->ParcaliTus1->click();
    });
    stokSayfasi.cxGrid1DBTableView1DblClick();
    form.sPageControl1->setCurrentWidget(form.ssepet);
    ASSERT_TRUE(WaitUntil([&] { return !sepetSayfasi.Yukleniyor(); }));
    DrainJobs();
    sepetSayfasi.Button4->click();
    save(form, "sepet.png");

    WhenModal<TONAYSIP>([&](TONAYSIP* d) {
        d->boxkargo->Button(0)->click();
        d->kargocombo->setCurrentIndex(1);
        d->aciklamagir->setPlainText(QStringLiteral("Öğleden önce teslim rica ederiz."));
        save(*d, "siparis-onay.png");
        d->Button2->click();
    });
    sepetSayfasi.Button1->click();

    // "Excel Kaydet": Qt's save dialog in Turkish, in the user's documents folder.
    QtTurkceYukle(*qApp);
    const QString documents = folder.path() + QStringLiteral("/Belgeler");
    QDir().mkpath(documents);
    QDir().mkpath(folder.path() + QStringLiteral("/config"));
    QFile dirs(folder.path() + QStringLiteral("/config/user-dirs.dirs"));
    dirs.open(QIODevice::WriteOnly);
    dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    dirs.close();
    WhenModal<QFileDialog>([&](QFileDialog* d) {
        d->resize(760, 440);
        save(*d, "excel-kaydet.png");
        d->reject();
    });
    sepetSayfasi.Button2->click();
    qApp->setStyleSheet(QString());
}

} // namespace
