#pragma once

// A small main window for the ordering pages' tests: it implements AnaPencere with the controls
// the pages use (search box and buttons, busy indicators, the four pages, the stock and basket
// menus), named as the real main window names them.

#include "client/anapencere.h"
#include "remote/connection.h"
#include "remote/records.h"

#include <QMainWindow>

class QAction;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;

class TestPencere : public QMainWindow, public AnaPencere {
    Q_OBJECT
public:
    // A window whose connection points at the port on the loopback address.
    explicit TestPencere(unsigned short port = 0);
    ~TestPencere() override;

    QMainWindow* Pencere() override { return this; }
    DSConnection& Baglanti() override { return bagc; }
    TSonucBilgisi& Bilgi() override { return sbilgi; }
    QTabWidget* Sayfalar() override { return sPageControl1; }
    PencereKontrolleri Kontroller() override { return kontroller_; }

    // The page widget with the objectName.
    QWidget* Sayfa(const char* name) const;
    // Makes the page active (which runs its show handler).
    void SayfaGoster(const char* name);
    QString SayfaBasligi(const char* name) const;
    QAction* Eylem(const char* name) const;

    DSConnection bagc;
    TSonucBilgisi sbilgi;
    QTabWidget* sPageControl1;
    QLineEdit* araedit;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QMenu* popstok;
    QMenu* PopupMenu1;

private:
    PencereKontrolleri kontroller_;
};
