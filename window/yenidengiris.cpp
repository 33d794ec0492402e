#include "window/yenidengiris.h"

#include "client/uithread.h"
#include "remote/records.h"
#include "remote/transport.h"
#include "window/tgirisform.h"

#include <QEventLoop>
#include <QPointer>

namespace {

// The dialog while it is open: a second call that gets 401 meanwhile waits for its outcome
// instead of opening another one.
QPointer<Tgirisform> acikDialog;
bool sonSonuc = false;

bool SifreyiYenidenSor(QWidget* owner, DSConnection* bagc) {
    if (acikDialog) {
        QEventLoop bekle;
        QObject::connect(acikDialog.data(), &QDialog::finished, &bekle, &QEventLoop::quit);
        bekle.exec();
        return sonSonuc;
    }
    TSonucBilgisi kayit; // the login writes here, not into the main window's record
    Tgirisform dialog(owner);
    dialog.bagim = bagc;
    dialog.Bilgim = &kayit;
    dialog.yenidenGiris = true;
    acikDialog = &dialog;
    sonSonuc = dialog.exec() == QDialog::Accepted;
    acikDialog = nullptr;
    return sonSonuc;
}

} // namespace

void YenidenGirisKur(QWidget* owner, DSConnection* bagc) {
    QPointer<QWidget> sahip(owner);
    SetReloginHook([sahip, bagc] {
        bool sonuc = false;
        RunOnUiThread([&] {
            if (sahip) {
                sonuc = SifreyiYenidenSor(sahip, bagc);
            }
        });
        return sonuc;
    });
}

void YenidenGirisKaldir() {
    SetReloginHook({});
}
