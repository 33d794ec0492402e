#pragma once

// What the subject pages (catalogue, orders, account, sales desk, notices, requests) need from
// the main window. TForm1 implements it. Pages find the window's named controls (araedit,
// sstoklistesi, gifstokara, popstok's actions, ...) with findChild on Pencere(): the
// objectNames are the contract between the frame and the pages.

class DSConnection;
class QMainWindow;
class QTabWidget;
class TSonucBilgisi;

class AnaPencere {
public:
    virtual ~AnaPencere() = default;
    // The main window: owner of dialogs and root of the named controls.
    virtual QMainWindow* Pencere() = 0;
    // The main connection `bagc`; background jobs clone it.
    virtual DSConnection& Baglanti() = 0;
    // The login record `sbilgi`; server calls take copies of it.
    virtual TSonucBilgisi& Bilgi() = 0;
    // The page control `sPageControl1`.
    virtual QTabWidget* Sayfalar() = 0;
};
