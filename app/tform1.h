#pragma once

// The main window. It owns the login record sbilgi and the main server connection bagc for the
// whole run. FormCreate is its creation step: titles, identity, connection, web-site menu item;
// the login, pages and menus build on it.

#include "remote/connection.h"
#include "remote/records.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class TForm1;

// The record of the start-up job: it holds the window.
struct TForm1AcilisIsi {
    QPointer<TForm1> form;
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation step, run once before the window is first shown.
    void FormCreate();

    // Program-wide names set at start-up.
    static QString ApplicationTitle();  // "Zubra Group B2B"
    static QString MainWindowCaption(); // "Zubra Group B2B Programı"

    // The login record and the main connection (public: pages, dialogs and tests use them).
    TSonucBilgisi sbilgi;
    DSConnection bagc;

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
