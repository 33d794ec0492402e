#pragma once

// The invoice detail window "Evrak Ayrıntısı": the lines of one invoice of the statement with
// the document's header facts, the server's totals, and the spreadsheet export. Created by the
// statement page for one document, shown modally and freed when it closes.

#include <QDialog>

#include <cstdint>

class ClientDataSet;
class DataGrid;
class DSConnection;
class QGroupBox;
class QLabel;
class QPushButton;

class Tayrinti_fatura : public QDialog {
    Q_OBJECT
public:
    explicit Tayrinti_fatura(QWidget* parent = nullptr);
    ~Tayrinti_fatura() override;

    // Loads the lines (FaturaGetir) and then the totals (FaturaAltGetir) on the main connection,
    // each on its own opening with retries; a load whose connection does not open is skipped
    // (the user has seen the connection message). Errors of a call reach the caller.
    void Getir(DSConnection& bagc, std::int32_t carino, std::int32_t idno);
    // Fits the columns, fills the totals and the header labels, sizes the window to the screen,
    // then gives the amounts of `fatura` their display format.
    void EnIyile();

    void KapatClick();
    // "Excel Kaydet": the lines grid to a spreadsheet file.
    void Button2Click();

    ClientDataSet* fatura;
    ClientDataSet* alt;

    QGroupBox* GroupBox1; // "Evrak Bilgileri"
    QLabel* _tarih;
    QLabel* _evrakcinsi;
    QLabel* _saticiadi;
    QLabel* _evrakno;
    QLabel* _vadegun;

    QLabel* aratoplaml;
    QLabel* indiriml;
    QLabel* nettutarl;
    QLabel* vergil;
    QLabel* geneltoplaml;

    QPushButton* Kapat;
    QPushButton* Button2;

    DataGrid* cxGrid1;
};
