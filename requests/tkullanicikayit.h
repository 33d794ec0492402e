#pragma once

// The password-change request window: the firm details the server has for this computer, the
// wanted user name, password and mail address, sent to the distributor's office with
// MailGonserCari. The server keeps the wanted password only as its hash, which the
// administrator applies to the user. The window keeps its own clone of the main connection
// and its own copy of the login record.

#include "remote/records.h"

#include <QDialog>

#include <memory>

class DSConnection;
class QLabel;
class QLineEdit;
class QPushButton;

// The answer when the two password fields differ.
inline constexpr const char* kSifrelerFarkli = "Şifreler aynı değil !";

class Tkullanicikayit : public QDialog {
    Q_OBJECT
public:
    explicit Tkullanicikayit(QWidget* owner = nullptr);
    ~Tkullanicikayit() override;

    // Creates the window and fills it: the computer identity, the user and firm names of the
    // login record, then the firm details from the server. An error of the server call is
    // raised (the window does not open); a connection that does not open leaves the firm
    // fields empty.
    static std::unique_ptr<Tkullanicikayit> Ac(QWidget* owner, const TSonucBilgisi& bilgi,
                                               const DSConnection& baglanti);

    void CariBilgisiDoldur();
    // The required-field check: the first blank field gets the focus and its warning.
    bool AlanlariKontrolEt();
    // Sends the request; returns whether it was sent. An error of the call is raised.
    bool IstekGonder();
    // "Gönder": check, send, and say so.
    void Button2Click();

    QLabel* lblid = nullptr;
    QLineEdit* firmaadi = nullptr;
    QLineEdit* adres1 = nullptr;
    QLineEdit* adres2 = nullptr;
    QLineEdit* ilce = nullptr;
    QLineEdit* sehir = nullptr;
    QLineEdit* telefon = nullptr;
    QLineEdit* fax = nullptr;
    QLineEdit* vd = nullptr;
    QLineEdit* vn = nullptr;
    QLineEdit* yetkili = nullptr;
    QLineEdit* kullaniciadi = nullptr;
    QLineEdit* sifre = nullptr;
    QLineEdit* sifretekrar = nullptr; // the password once more, to confirm it
    QLineEdit* mail = nullptr;
    QLineEdit* kargoambar = nullptr;
    QPushButton* Button2 = nullptr; // "Gönder"
    QPushButton* Button1 = nullptr; // "Kapat"

    std::unique_ptr<DSConnection> con;
    TSonucBilgisi Bilgim;
    QString _idsi;

private:
    QLineEdit* Alan(const char* name) const;
};
