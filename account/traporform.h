#pragma once

#include <QDialog>

#include <memory>

class ClientDataSet;
class DataGrid;
class DSConnection;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TSonucBilgisi;

// "Raporlar" (sales representatives): the orders taken in a date range grouped by sales
// representative, and the stocks sold in it. Both dates start at today; nothing loads before
// "Göster", which loads the report of the active page; each page keeps its last result. The
// window keeps its own clone of the main connection for its lifetime.
class Traporform : public QDialog {
    Q_OBJECT
public:
    explicit Traporform(QWidget* owner = nullptr);
    ~Traporform() override;

    // The main window's opening: a new clone of `bagc` and the login record, shown maximised
    // and modally.
    static void Ac(QWidget* owner, const DSConnection& bagc, const TSonucBilgisi& sbilgi);

    // "Göster": the report of the active page for the two dates.
    void Button1Click();
    // The two reports; each closes and opens `bag` with retries (no closing message).
    void SiparisRaporuAl();
    void StokRaporuAl();

    std::unique_ptr<DSConnection> bag;
    const TSonucBilgisi* sbilgi = nullptr;

    QLabel* Label1;
    QDateEdit* tarih1;
    QDateEdit* tarih2;
    QPushButton* Button1;
    QTabWidget* PageControl1;
    QWidget* tabsiparis;
    QWidget* tabstok;
    ClientDataSet* siparis;
    ClientDataSet* stok;
    DataGrid* cxGridSiparis;
    DataGrid* cxGridStok;

signals:
    // A report has been loaded into its page.
    void RaporYuklendi();

private:
    void FormCreate();
};
