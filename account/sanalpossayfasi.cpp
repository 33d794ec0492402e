/*
 * Opens the card payment web page each time the page is shown, and does so synchronously on the
 * user-interface thread. `BakiyeMetni` fetches the balance text and the server's signature over a
 * cloned connection and stores the signature in `imza_`; `ssShow` must therefore call it before
 * building the address. An empty balance shows an error and switches to the stock list tab.
 * Otherwise the address is built and a browser is tried, first the Chrome path and then the
 * desktop default. `Gosterildi` is emitted on every path.
 */
#include "account/sanalpossayfasi.h"

#include "account/statementlogic.h"
#include "client/anapencere.h"
#include "client/baglantiac.h"
#include "client/config.h"
#include "client/messages.h"
#include "client/pageload.h"
#include "client/shell.h"
#include "platform/chromeyolu.h"
#include "remote/connection.h"
#include "remote/records.h"
#include "remote/servermethods.h"
#include "remote/transport.h"

#include <QMainWindow>
#include <QTabWidget>

SanalPosSayfasi::SanalPosSayfasi(AnaPencere& pencere, QObject* parent) : QObject(parent), pencere_(pencere) {
#ifdef Q_OS_WIN
    // Outside Windows `chromeYolu` stays empty, so `ssShow` gets an empty path and goes straight
    // to the default browser.
    chromeYolu = ChromeYolu;
#endif
    sayfa_ = pencere_.Kontroller().ss;
    OnPageShown(pencere_.Sayfalar(), sayfa_, this, [this] { ssShow(); });
}

SanalPosSayfasi::~SanalPosSayfasi() = default;

QString SanalPosSayfasi::BakiyeMetni() {
    std::unique_ptr<DSConnection> clone = pencere_.Baglanti().CloneConnection();
    const std::int32_t carino = pencere_.Bilgi().CARINO();
    std::string metin;
    try {
        CallServer(*clone, 0, [&](TServerMethods1Client& client) {
            metin = client.CariDurumVer(carino);
            // The page takes a payment only with the server's signature of these values.
            imza_ = metin.empty() ? std::string()
                                  : CardPaymentSignature(*clone, carino, pencere_.Bilgi().CariAdi(), metin);
        });
    } catch (...) {
        metin.clear(); // any error of the call leaves the text empty
        imza_.clear();
    }
    return QString::fromStdString(metin);
}

void SanalPosSayfasi::ssShow() {
    const QString bakiye = BakiyeMetni();
    // An empty text covers both a failed call and a server that answered with nothing.
    if (bakiye.isEmpty()) {
        MesajGoster(QString::fromUtf8(kSanalPosBaglantiHatasi), mtHata, {MsgButton::OK});
        QTabWidget* pages = pencere_.Sayfalar();
        // The tab changes only if both the tab widget and the stock list page exist.
        if (QWidget* stok = pencere_.Kontroller().sstoklistesi; pages != nullptr && stok != nullptr) {
            pages->setCurrentWidget(stok);
        }
        emit Gosterildi();
        return;
    }
    const TSonucBilgisi& bilgi = pencere_.Bilgi();
    // The signature is appended after the query exactly as the server returned it.
    const QString adres =
        OdemeSayfasiAdresi(QString::fromStdString(CurrentConfig().webAddress), bilgi.CARINO(),
                           QString::fromStdString(bilgi.CariAdi()), bakiye) +
        QString::fromStdString(imza_);
    const QString chrome = QString::fromStdString(chromeYolu ? chromeYolu() : std::string());
    // The payment page opens maximised, owned by the main window, in front of it.
    const ShellWindowOptions pencere{true, pencere_.Pencere()};
    // A blank Chrome path skips the first `ShellAc` call entirely.
    bool acildi = !chrome.trimmed().isEmpty() && ShellAc(chrome, adres, pencere);
    if (!acildi) {
        // Off Windows, and on Windows without Chrome: the desktop's default browser.
        acildi = ShellAc(adres, QString(), pencere);
    }
    if (!acildi) {
        MesajGoster(QString::fromUtf8(kSanalPosTarayiciYok), mtUyari, {MsgButton::OK});
    }
    emit Gosterildi();
}
