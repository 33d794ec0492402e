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

#include <QMainWindow>
#include <QTabWidget>

SanalPosSayfasi::SanalPosSayfasi(AnaPencere& pencere, QObject* parent)
    : QObject(parent), chromeYolu(ChromeYolu), pencere_(pencere) {
    sayfa_ = pencere_.Pencere()->findChild<QWidget*>(QStringLiteral("ss"));
    OnPageShown(pencere_.Sayfalar(), sayfa_, this, [this] { ssShow(); });
}

SanalPosSayfasi::~SanalPosSayfasi() = default;

QString SanalPosSayfasi::BakiyeMetni() {
    std::unique_ptr<DSConnection> clone = pencere_.Baglanti().CloneConnection();
    if (!BaglantiAc(*clone, 0)) {
        return {};
    }
    std::string metin;
    try {
        TServerMethods1Client client(clone.get());
        metin = client.CariDurumVer(pencere_.Bilgi().CARINO());
    } catch (...) {
        metin.clear(); // any error of the call leaves the text empty
    }
    clone->Close();
    return QString::fromStdString(metin);
}

void SanalPosSayfasi::ssShow() {
    const QString bakiye = BakiyeMetni();
    if (bakiye.isEmpty()) {
        MesajGoster(QString::fromUtf8(kSanalPosBaglantiHatasi), mtHata, {MsgButton::OK});
        QTabWidget* pages = pencere_.Sayfalar();
        if (auto* stok = pencere_.Pencere()->findChild<QWidget*>(QStringLiteral("sstoklistesi"));
            pages != nullptr && stok != nullptr) {
            pages->setCurrentWidget(stok);
        }
        emit Gosterildi();
        return;
    }
    const TSonucBilgisi& bilgi = pencere_.Bilgi();
    const QString adres = OdemeSayfasiAdresi(QString::fromStdString(CurrentConfig().webAddress),
                                             bilgi.CARINO(), QString::fromStdString(bilgi.CariAdi()), bakiye);
    const QString chrome = QString::fromStdString(chromeYolu ? chromeYolu() : std::string());
    if (!chrome.trimmed().isEmpty()) {
        ShellAc(chrome, adres);
    } else {
        MesajGoster(QString::fromUtf8(kSanalPosChromeYok), mtUyari, {MsgButton::OK});
    }
    emit Gosterildi();
}
