#pragma once

// The update download window. The login opens it when the server expects another client
// version: it downloads the setup program from the maker's download host, saves it in the
// local application-data folder, starts it silently and ends the program. Every way out of
// the window ends the program: a failed transfer shows the error and ends it too.

#include "common/numbers.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <memory>

class DSConnection;
class QLabel;
class QProgressBar;

// "Zubra Group B2B Programının\r\nYeni versiyonu indirilecektir\r\nLütfen Bekleyiniz...!\r\n
// Version: " + the server's version + "-" + the client's.
QString GuncellemeMesaji(int serverVersion);
// "http://" + download host + "/exe/ZubraGroupSetup.exe".
QString IndirmeAdresi(const QString& downloadHost);
// "Bilgi: %45,50  İndirilen: 1,50/3,30 Mb": percent, megabytes read and megabytes in all,
// each with two decimals and the given decimal separator.
QString IndirmeBilgisi(qint64 okunan, qint64 toplam, const NumberSeparators& separators);

class Tdosyaindir : public QDialog {
    Q_OBJECT

public:
    // Makes the window for the server's version y.
    static std::unique_ptr<Tdosyaindir> Yeni(QWidget* owner, int y);
    ~Tdosyaindir() override;

    bool basladi = false;
    DSConnection* bag = nullptr; // set by the login; the window does not use it

    QLabel* sLabel1 = nullptr;
    QLabel* bilgi = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    QString Adres() const { return adres_; }
    // Where the setup program is saved.
    static QString KayitYolu();

    void FormActivate();
    // The download; starts only once.
    void GuncellemeIndir();
    // Starts the setup with "/silent" through the desktop and ends the program.
    void SetupCalistir(const QString& path);
    void NetHTTPClient1ReceiveData(qint64 contentLength, qint64 readCount);
    void NetHTTPClient1RequestError(const QString& error);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    Tdosyaindir(QWidget* owner, int y);
    // Leaves the window after the program was asked to end (a test's exit point returns).
    void Bitir();

    QString adres_;
};
