#pragma once

#include "account/historylogic.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TSiparisDipAyrinti;

// The controls of the panel under the order detail and the back-order grids, named as the
// windows that show it name them; each of those windows holds the same pointers.
struct SiparisDipKontrolleri {
    QLabel* _sipdurun = nullptr;
    QLabel* _teslimcinsi = nullptr;
    QLabel* _kargocinsi = nullptr;
    QLabel* _kargo = nullptr;
    QLabel* _veren = nullptr;
    QPlainTextEdit* _sizin = nullptr;
    QPlainTextEdit* _bizim = nullptr;
    QLabel* aratoplaml = nullptr;
    QLabel* indiriml = nullptr;
    QLabel* nettutarl = nullptr;
    QLabel* vergil = nullptr;
    QLabel* geneltoplaml = nullptr;
    QPushButton* Button1 = nullptr; // "Kapat"
    QPushButton* Button2 = nullptr; // "Excel Kaydet"
    QPushButton* Button3 = nullptr; // "Tekrar Sipariş", hidden unless the window shows it
};

// The panel under the order detail and the back-order grids, from left to right: the group
// "Sipariş Bilgileri" (status, delivery, cargo type, cargo company and who placed the order),
// the customer's message "Mesajınız:" and the distributor's note "Siparişi Alanın Notu:", the
// group "Tutar" with the five totals, and the buttons "Kapat" and "Excel Kaydet" one above the
// other. The windows fill it; it computes nothing.
class SiparisDipAlani : public QWidget, public SiparisDipKontrolleri {
    Q_OBJECT
public:
    explicit SiparisDipAlani(QWidget* parent = nullptr);

    // The five labels and both text boxes from an order footer; `bizim` is the text of
    // "Siparişi Alanın Notu:" (the order detail appends the seller's note to it).
    void BilgileriYaz(const TSiparisDipAyrinti& dip, const QString& bizim);
    // The five totals, formatted.
    void ToplamlariYaz(const SiparisToplamMetinleri& metinler);
};
