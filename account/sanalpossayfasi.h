#pragma once

// The card payment page `ss` ("Sanal Pos"). It holds no controls: each time it is shown it asks
// the server for the account's balance text and opens the distributor's card payment web page
// with the account number, name and balance in the address: in Chrome on Windows where it is
// installed, otherwise in the desktop's default browser. The payment happens in the browser;
// the client learns nothing of its outcome.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>

class AnaPencere;
class QWidget;

// The messages of the page.
inline constexpr const char* kSanalPosBaglantiHatasi = "Bağlantı Hatası \r\nLütfen Sonra Tekrar Deneyiniz !";
// When the desktop has no web browser at all to open the page with.
inline constexpr const char* kSanalPosTarayiciYok =
    "Ödeme sayfası bir web tarayıcısında açılır.\r\nLütfen bir web tarayıcısı kurunuz !";

class SanalPosSayfasi : public QObject {
    Q_OBJECT
public:
    explicit SanalPosSayfasi(AnaPencere& pencere, QObject* parent = nullptr);
    ~SanalPosSayfasi() override;

    // The page's show: balance, address, browser (user-interface thread, synchronous).
    void ssShow();
    // The balance text from CariDurumVer on a clone of the main connection; "" when the clone
    // does not open or the call fails.
    QString BakiyeMetni();

    // Where Chrome is: ChromeYolu on Windows, none elsewhere (the default browser serves),
    // unless a test puts a look-up of its own here.
    std::function<std::string()> chromeYolu;

signals:
    // A show has been handled (the browser started, or a message shown).
    void Gosterildi();

private:
    AnaPencere& pencere_;
    QPointer<QWidget> sayfa_;
    std::string imza_; // "&son=...&imza=..." the server signed for the address of this show
};
