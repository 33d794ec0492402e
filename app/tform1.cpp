#include "app/tform1.h"

#include "app/config.h"
#include "app/identity.h"
#include "app/messages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabWidget>

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    sPageControl1 = new QTabWidget(this);
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    setCentralWidget(sPageControl1);
    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    httpwwwquvoracom1 = Genelmenu->addAction(QString());
    httpwwwquvoracom1->setObjectName(QStringLiteral("httpwwwquvoracom1"));
    resize(1200, 760);
}

TForm1::~TForm1() = default;

QString TForm1::ApplicationTitle() {
    return QStringLiteral("Zubra Group B2B");
}

QString TForm1::MainWindowCaption() {
    return QStringLiteral("Zubra Group B2B Programı");
}

void TForm1::FormCreate() {
    // 1. The start-up job record.
    acilisIsi = std::make_shared<TForm1AcilisIsi>();
    acilisIsi->form = this;

    // 2. Opening advertisements not counted and not seen yet.
    _acilisadet = 0;
    _acilisgoruldu = false;

    // 3. Titles and the message font. The application title ends as "Zubra Group B2B" (task
    //    bar), the window caption as "Zubra Group B2B Programı".
    QGuiApplication::setApplicationDisplayName(MainWindowCaption());
    setWindowTitle(MainWindowCaption());
    SetMessageFontPointSize(15);
    QGuiApplication::setApplicationDisplayName(ApplicationTitle());
    setWindowTitle(MainWindowCaption());

    // 4. The login record with the computer's identity.
    FillIdentity();

    // 5. The main connection points at the application server.
    const ClientConfig config = CurrentConfig();
    bagc.HostName = config.serverHost;
    bagc.Port = config.serverPort;

    // 6. The web-site menu item shows the distributor's web address.
    httpwwwquvoracom1->setText(QString::fromStdString(config.webAddress));
}

void TForm1::FillIdentity() {
    sbilgi.SetBilgiSayarAdi(BilgisayarAdiAl());
    sbilgi.SetBilgisayarKullanici(KullaniciAdiAl());
    sbilgi.SetIcip(IcIpAl());
    sbilgi.SetBILGISAYARID(BilgisayarIdAl());
}
