/*
 * Wires the account-history actions and the "Bakiyeler" tab to their windows. The constructor
 * connects each named action that exists to its handler and follows the tab widget's page changes.
 * Entering the Bakiyeler page builds a new embedded Tbakiyesiparisler, and leaving it schedules
 * that window for deletion. The stock actions ask the odakliStokNo_ callback for the focused stock
 * first.
 */
#include "account/hesapgecmisimodulu.h"

#include "account/historycall.h"
#include "account/historylogic.h"
#include "account/oncekisiparislersayfasi.h"
#include "account/tbakiyesiparisler.h"
#include "account/thareket_stok.h"
#include "account/traporform.h"
#include "account/ttumsiparisler.h"
#include "client/anapencere.h"
#include "client/handlerguard.h"
#include "remote/records.h"

#include <QAction>
#include <QMainWindow>
#include <QTabWidget>

HesapGecmisiModulu::HesapGecmisiModulu(AnaPencere& pencere, std::function<std::int32_t()> odakliStokNo,
                                       QObject* parent)
    : QObject(parent), pencere_(pencere), odakliStokNo_(std::move(odakliStokNo)),
      onceki_(new OncekiSiparislerSayfasi(pencere, this)) {
    const PencereKontrolleri kontroller = pencere_.Kontroller();
    sTabbakiyeler_ = kontroller.sTabbakiyeler;
    // The previous-orders page's basket change is passed on unchanged as this module's signal.
    connect(onceki_, &OncekiSiparislerSayfasi::SepetDegisti, this, &HesapGecmisiModulu::SepetDegisti);
    // Each action is paired with its handler; actions the window does not have are skipped below.
    const std::pair<QAction*, void (HesapGecmisiModulu::*)()> actions[] = {
        {kontroller.B1, &HesapGecmisiModulu::B1Click},
        {kontroller.S3, &HesapGecmisiModulu::S3Click},
        {kontroller.StokHareketleri1, &HesapGecmisiModulu::StokHareketleri1Click},
        {kontroller.R1, &HesapGecmisiModulu::R1Click},
    };
    for (const auto& [action, handler] : actions) {
        if (action != nullptr) {
            connect(action, &QAction::triggered, this,
                    [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        }
    }
    // Every tab change other than to Bakiyeler calls sTabbakiyelerHide, which does nothing when no
    // window is embedded.
    if (QTabWidget* pages = pencere_.Sayfalar(); pages != nullptr && sTabbakiyeler_) {
        connect(pages, &QTabWidget::currentChanged, this, [this, pages](int index) {
            RunGuarded([this, pages, index] {
                if (pages->widget(index) == sTabbakiyeler_) {
                    sTabbakiyelerShow();
                } else {
                    sTabbakiyelerHide();
                }
            });
        });
    }
}

HesapGecmisiModulu::~HesapGecmisiModulu() {
    // The embedded window's parent is the page, not this module, so it is deleted here; the
    // QPointer yields null once it is gone.
    delete benimbakiyesiparisler.data();
}

void HesapGecmisiModulu::sTabbakiyelerShow() {
    if (!sTabbakiyeler_) {
        return;
    }
    // An earlier window is dropped first, so a repeated show never leaves two windows embedded.
    sTabbakiyelerHide();
    auto* window = new Tbakiyesiparisler(sTabbakiyeler_);
    window->SayfayaYerlestir(sTabbakiyeler_);
    // The connection and the account info are set before Gorunum and BakiyeAlalim, which use them.
    window->bagim = &pencere_.Baglanti();
    window->bilgi = &pencere_.Bilgi();
    window->Gorunum(BakiyeGorunumuAl(BakiyeAcilisi::Sayfa, pencere_.Bilgi().MusteriTipi()));
    benimbakiyesiparisler = window;
    connect(window, &Tbakiyesiparisler::Yuklendi, this, &HesapGecmisiModulu::BakiyelerYuklendi);
    window->show();
    window->BakiyeAlalim();
}

void HesapGecmisiModulu::sTabbakiyelerHide() {
    if (benimbakiyesiparisler) {
        benimbakiyesiparisler->hide();
        benimbakiyesiparisler->deleteLater();
    }
    // The pointer is cleared at once, while deleteLater removes the window later, so a following
    // show sees no window.
    benimbakiyesiparisler = nullptr;
}

void HesapGecmisiModulu::B1Click() {
    Tbakiyesiparisler::KendiBakiyeleriniAc(pencere_.Pencere(), pencere_.Baglanti(), pencere_.Bilgi());
}

void HesapGecmisiModulu::S3Click() {
    // -1 comes both from a missing callback and from no focused row; either way nothing opens.
    const std::int32_t stokno = odakliStokNo_ ? odakliStokNo_() : -1;
    if (stokno < 0) {
        return;
    }
    Ttumsiparisler::Ac(pencere_.Pencere(), pencere_.Baglanti(), pencere_.Bilgi(), stokno);
}

void HesapGecmisiModulu::StokHareketleri1Click() {
    const std::int32_t stokno = odakliStokNo_ ? odakliStokNo_() : -1;
    if (stokno < 0) {
        return;
    }
    Thareket_stok::Ac(pencere_.Pencere(), pencere_.Baglanti(), pencere_.Bilgi(), stokno);
}

void HesapGecmisiModulu::R1Click() {
    Traporform::Ac(pencere_.Pencere(), pencere_.Baglanti(), pencere_.Bilgi());
}
