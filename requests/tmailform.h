#pragma once

// The mail window "Mail Gönder": a subject and a free-text message, sent to the distributor's
// office with the firm details the server has for this computer (MailGonserCariNormal). The
// send runs in the background on the window's own clone of the main connection; while it
// runs the window cannot be closed and "Gönder" is disabled, so one window never sends twice
// at once.

#include "remote/records.h"

#include <QDialog>

#include <memory>

class DSConnection;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tmailform : public QDialog {
    Q_OBJECT
public:
    explicit Tmailform(QWidget* owner = nullptr);
    ~Tmailform() override;

    // Creates the window with its own connection clone and login record copy; no server call.
    static std::unique_ptr<Tmailform> Ac(QWidget* owner, const TSonucBilgisi& bilgi,
                                         const DSConnection& baglanti);

    // The subject and message check: the first blank one gets the focus and its warning.
    bool MailKontrolEt();
    void Button2Click(); // "Gönder"
    void Button1Click(); // "Kapat"
    bool Gonderiyor() const { return gonderiyor_; }

    QLineEdit* baslik = nullptr;
    QPlainTextEdit* konu = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

    std::shared_ptr<DSConnection> con;
    TSonucBilgisi Bilgim;

signals:
    // A send has ended and its message has been shown.
    void Gonderildi(bool hata);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool gonderiyor_ = false;
};

// The send itself (background work): opens the connection, fetches the firm details of the
// computer and sends the mail. Returns whether it failed (h).
bool MailGonder(DSConnection& con, const std::string& idsi, const std::string& baslik,
                const std::string& konu);
