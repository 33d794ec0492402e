#pragma once

#include <QDialog>

#include <memory>

class ClientDataSet;
class DSConnection;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class RadyoGrubu;
class TSonucBilgisi;

// "Sipariş Onay": the modal confirmation of an order. Shows who orders for which customer and
// for what total, offers the delivery types and cargo types of the server and the companies
// of the chosen cargo type, and takes an optional message. "Evet" checks the three choices and
// closes with OK; the opener then sends the order.
class TONAYSIP : public QDialog {
    Q_OBJECT
public:
    explicit TONAYSIP(QWidget* AOwner = nullptr);
    ~TONAYSIP() override;

    // Creates the dialog, writes the summary and fills the two radio groups.
    static std::unique_ptr<TONAYSIP> Ac(QWidget* AOwner, DSConnection& _c, const QString& mesaj,
                                        TSonucBilgisi& _sbilgi, const QString& _toplam);

    // The delivery and cargo types from TeslimVer and KargoVer, on a clone of the connection;
    // the second delivery type is preselected.
    void TeslimKargoAl();
    // The companies of a cargo type from KargolarVer, on the connection itself.
    void KargolarAl(int gn);
    // Click in the cargo types.
    void boxkargoClick();
    // Change of the chosen company: its notice.
    void kargocomboChange();
    // "Evet": the three checks, then OK.
    void Button1Click();

    DSConnection* bagc = nullptr;
    TSonucBilgisi* sbilgi = nullptr;
    QString toplam;
    int td = 0;
    int kt = 0;
    int KN = 0;

    ClientDataSet* kargo;
    RadyoGrubu* teslimbox;
    RadyoGrubu* boxkargo;
    QComboBox* kargocombo;
    QLabel* uyarikargo;
    QPlainTextEdit* aciklamagir;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label1;
    QPushButton* Button1;
    QPushButton* Button2;
};
