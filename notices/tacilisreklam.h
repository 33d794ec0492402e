#pragma once

// The opening advertisement window: the distributor's opening screens one at a time, with their
// title and position ("1 / 3"), previous and next buttons (and the arrow keys), "Kapat", and a
// click on the picture that leads to the screen's target. Every other key closes the window.
// The window works on its own clone of the main connection and its own copy of the login
// record; one screen loads at a time on that connection.

#include "remote/records.h"

#include <QDialog>

#include <memory>

class DSConnection;
class MesgulGosterge;
class QLabel;
class QPushButton;
class QToolButton;
class ResimGosterici;

class Tacilisreklam : public QDialog {
    Q_OBJECT
public:
    explicit Tacilisreklam(QWidget* owner = nullptr);
    ~Tacilisreklam() override;

    // Clones the connection, copies the login record, and loads the first screen. The opener
    // then shows the window modally: Accepted when a picture with a target was clicked (the
    // target is in `arama`), Rejected otherwise.
    void Ac(const TSonucBilgisi& bilgi, const DSConnection& baglanti);
    // Loads and shows screen i (1-based). While a screen loads, a further request waits and the
    // position current when the load ends is loaded next.
    void REsimGoster(int i);

    void Button1Click();    // previous
    void Button2Click();    // next
    void Button1xxxClick(); // "Kapat"
    void cxImage1Click();
    // The arrow keys page; any other key closes the window with cancel. Returns true.
    bool FormKeyDown(int key);

    bool Yukleniyor() const { return yukleniyor_; }

    int adet = 0;
    int sirasi = 1;
    QString arama;
    std::shared_ptr<DSConnection> con;
    TSonucBilgisi Bilgim;

    QLabel* Label1 = nullptr;
    ResimGosterici* cxImage1 = nullptr;
    QToolButton* Button1 = nullptr;
    QToolButton* Button2 = nullptr;
    MesgulGosterge* gifstokara = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1xxx = nullptr;

signals:
    // A screen load has ended (after its completion step).
    void Yuklendi();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void KonumYaz();
    bool yukleniyor_ = false;
    bool bekleyen_ = false;
};
