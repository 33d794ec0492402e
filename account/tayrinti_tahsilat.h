#pragma once

// The collection detail window "Evrak Ayrıntı": the rows of one collection or payment of the
// statement, the spreadsheet export, and for a card payment its receipt as a PDF file in the
// user's documents folder, opened with the desktop's PDF viewer. Created by the statement
// page for one document, shown modally and freed when it closes.

#include <QDialog>

#include <cstdint>

class ClientDataSet;
class DataGrid;
class DSConnection;
class QPushButton;

class Tayrinti_tahsilat : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_tahsilat(QWidget* parent = nullptr);
    ~Tayrinti_tahsilat() override;

    // Loads the rows (Tahsilat) and the card payment number (SanalposSiranoVer) on the main
    // connection, opened with retries; when it does not open the load is skipped and the
    // number stays 0. Returns the number. Errors of a call reach the caller.
    std::int32_t Getir(DSConnection& bagc, std::int32_t idno);
    // Gives the amounts of `TAH` their display format.
    void EnIyile();
    // Keeps the connection of the receipt download and the card payment number; "PDF Al" shows
    // only for a number above 0.
    void Hazirla(DSConnection* baglanti, std::int32_t numara);

    void KapatClick();
    // "Excel Kaydet".
    void Button2Click();
    // "PDF Al": the receipt of card payment `sirano` into the documents folder, then opened.
    void belgeyazClick();

    ClientDataSet* TAH;
    DSConnection* con = nullptr;
    std::int32_t sirano = 0;

    DataGrid* cxGrid1;
    QPushButton* Kapat;
    QPushButton* Button2;
    QPushButton* belgeyaz;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
