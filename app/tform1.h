#pragma once

// The main window. It owns the login record sbilgi and the main server connection bagc for the
// whole run. FormCreate is its creation step: titles, identity, connection, web-site menu item;
// the login, pages and menus build on it.

#include "app/anapencere.h"
#include "remote/connection.h"
#include "remote/records.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class TForm1;

// The record of the start-up job: it holds the window.
struct TForm1AcilisIsi {
    QPointer<TForm1> form;
};

class TForm1 : public QMainWindow, public AnaPencere {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation step, run once before the window is first shown.
    void FormCreate();

    // What the pages need from the main window.
    QMainWindow* Pencere() override { return this; }
    DSConnection& Baglanti() override { return bagc; }
    TSonucBilgisi& Bilgi() override { return sbilgi; }
    QTabWidget* Sayfalar() override { return sPageControl1; }

    // Program-wide names set at start-up.
    static QString ApplicationTitle();  // "Zubra Group B2B"
    static QString MainWindowCaption(); // "Zubra Group B2B Programı"

    // The login record and the main connection (public: pages, dialogs and tests use them).
    TSonucBilgisi sbilgi;
    DSConnection bagc;

    // The page control that holds the pages (filled by the page modules).
    QTabWidget* sPageControl1 = nullptr;

    // The general menu and its web-site item.
    QMenu* Genelmenu = nullptr;
    QAction* httpwwwquvoracom1 = nullptr;

    // Opening advertisements: how many there are and whether they have been seen.
    int _acilisadet = 0;
    bool _acilisgoruldu = false;

    std::shared_ptr<TForm1AcilisIsi> acilisIsi;

private:
    void FillIdentity();
};
