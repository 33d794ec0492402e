#pragma once

#include "account/historylogic.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSiparisDipAyrinti;

// The panel under the order detail and the back-order grids, from left to right: the group
// "Sipariş Bilgileri" (status, delivery, cargo type, cargo company and who placed the order),
// the customer's message "Mesajınız:" and the distributor's note "Siparişi Alanın Notu:", the
// group "Tutar" with the five totals, and the buttons "Kapat" and "Excel Kaydet" one above the
// other. The windows fill it; it computes nothing.
class SiparisDipAlani : public QWidget {
    Q_OBJECT
public:
    explicit SiparisDipAlani(QWidget* parent = nullptr);

    // The five labels and both text boxes from an order footer; `bizim` is the text of
    // "Siparişi Alanın Notu:" (the order detail appends the seller's note to it).
    void BilgileriYaz(const TSiparisDipAyrinti& dip, const QString& bizim);
    // The five totals, formatted.
    void ToplamlariYaz(const SiparisToplamMetinleri& metinler);

    QLabel* _sipdurun;
    QLabel* _teslimcinsi;
    QLabel* _kargocinsi;
    QLabel* _kargo;
    QLabel* _veren;
    QPlainTextEdit* _sizin;
    QPlainTextEdit* _bizim;
    QLabel* aratoplaml;
    QLabel* indiriml;
    QLabel* nettutarl;
    QLabel* vergil;
    QLabel* geneltoplaml;
    QPushButton* Button1; // "Kapat"
    QPushButton* Button2; // "Excel Kaydet"
    QPushButton* Button3; // "Tekrar Sipariş", hidden unless the window shows it
};
