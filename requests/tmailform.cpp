/*
 * Sends a free-text mail from the "Mail Gönder" window. The subject and message are checked first;
 * then the computer identity and texts are copied into a shared job. MailGonder runs that job in
 * the background on the window's cloned connection. It fetches the firm details the server has for
 * this computer, then sends them with the subject and message. When the job ends, the window shows
 * the result, clears the fields on success, lifts the sending lock and emits Gonderildi.
 */
#include "requests/tmailform.h"

#include "client/await.h"
#include "client/baglantiac.h"
#include "client/messages.h"
#include "platform/identity.h"
#include "remote/connection.h"
#include "remote/servermethods.h"
#include "requests/gonderkapat.h"
#include "requests/requestslogic.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tmailform::Tmailform(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("mailform"));
    setWindowTitle(QStringLiteral("Mail Gönder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Konu:"), this), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    grid->addWidget(baslik, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mail:"), this), 1, 0, Qt::AlignRight | Qt::AlignTop);
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    // No wrapping, with both scroll bars always shown, so long lines stay exactly as typed.
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on to the buttons instead of putting a tab character into the message.
    konu->setTabChangesFocus(true);
    grid->addWidget(konu, 1, 1);
    grid->setRowStretch(1, 1);
    layout->addLayout(grid, 1);

    const GonderKapat buttons = GonderKapatSatiri(this, layout);
    Button2 = buttons.gonder;
    Button1 = buttons.kapat;

    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    resize(560, 420);
    baslik->setFocus();
}

Tmailform::~Tmailform() = default;

std::unique_ptr<Tmailform> Tmailform::Ac(QWidget* owner, const TSonucBilgisi& bilgi,
                                         const DSConnection& baglanti) {
    auto window = std::make_unique<Tmailform>(owner);
    // A clone, not the caller's connection: the background send then never opens or closes the
    // main connection. The shared_ptr lets a running job keep the clone alive.
    window->con = std::shared_ptr<DSConnection>(baglanti.CloneConnection());
    window->Bilgim.Kopyala(bilgi);
    return window;
}

bool Tmailform::MailKontrolEt() {
    // MailKontrol names only the first missing part, so a blank subject is reported even when the
    // message is blank too.
    switch (MailKontrol(baslik->text(), konu->toPlainText())) {
    case MailEksigi::Baslik:
        baslik->selectAll();
        baslik->setFocus();
        MesajGoster(QStringLiteral("Lütfen Başlık Giriniz !"), mtUyari, {MsgButton::OK});
        return false;
    case MailEksigi::Konu:
        konu->selectAll();
        konu->setFocus();
        MesajGoster(QStringLiteral("Lütfen Konu Giriniz !"), mtUyari, {MsgButton::OK});
        return false;
    case MailEksigi::Yok:
        break;
    }
    return true;
}

bool MailGonder(DSConnection& con, const std::string& idsi, const std::string& baslik,
                const std::string& konu) {
    bool gitti = false;
    try {
        // The lambda sets gitti only after MailGonserCariNormal returns. No firm record for this
        // identity leaves gitti false and counts as a failure.
        const bool acildi = CallServer(con, 1, [&](TServerMethods1Client& client) {
            std::shared_ptr<TMobilCariBilgisi> c = client.MobilCariBilgisiGetir(0, idsi);
            if (!c) {
                return;
            }
            client.MailGonserCariNormal(idsi, baslik, c->CARIADI(), c->ADRES1(), c->ADRES2(), c->ILCE(),
                                        c->SEHIR(), c->TEL1(), c->FAX1(), c->VERGIDAIRESI(), c->VERGINO(),
                                        c->YETKILI(), c->KULLANICIADI(), c->SIFRE(), c->MAIL(), std::string(),
                                        konu);
            gitti = true;
        });
        // The result is "failed": true unless the connection opened and the mail went out.
        return !(acildi && gitti);
    } catch (const std::exception&) {
        // Any std::exception from the call is also reported as a failure, so the background work
        // never lets one escape.
        return true;
    }
}

void Tmailform::Button2Click() {
    // A second press while a send runs, or a failed check, does nothing.
    if (gonderiyor_ || !MailKontrolEt()) {
        return;
    }
    gonderiyor_ = true;
    Button2->setEnabled(false);
    struct MailIsi {
        std::shared_ptr<DSConnection> con;
        std::string idsi, baslik, konu;
        bool h = true;
    };
    // All values are read from the widgets here, before the job starts, so the background work
    // never touches a widget. Both lambdas hold the shared job, which keeps it alive until the
    // result is shown.
    auto is = std::make_shared<MailIsi>();
    is->con = con;
    is->idsi = BilgisayarIdAl();
    is->baslik = baslik->text().toStdString();
    // The text as typed, line breaks and all: the distributor reads the mail, not a list of
    // quoted lines.
    is->konu = konu->toPlainText().toStdString();
    Async([is] { is->h = MailGonder(*is->con, is->idsi, is->baslik, is->konu); })->Await(this, [this, is] {
        if (is->h) {
            MesajGoster(QStringLiteral("Mail Göndermede Hata\r\nLütfen Tekrar Deneyin !"), mtHata,
                        {MsgButton::OK});
        } else {
            // A sent mail leaves the window: it starts empty, so the same mail is not sent twice
            // by a second press.
            baslik->clear();
            konu->clear();
            baslik->setFocus();
            MesajGoster(QStringLiteral("Mail Gönderildi !"), mtBilgi, {MsgButton::OK});
        }
        // The button and flag are restored before Gonderildi is emitted, so a receiver may already
        // close the window.
        Button2->setEnabled(true);
        gonderiyor_ = false;
        emit Gonderildi(is->h);
    });
}

void Tmailform::Button1Click() {
    // A disabled "Gönder" means a send is running; "Kapat" then does nothing.
    if (Button2->isEnabled()) {
        QDialog::reject();
    }
}

void Tmailform::reject() {
    // Escape and the title bar's close button close the window only while no send runs.
    if (!gonderiyor_) {
        QDialog::reject();
    }
}

void Tmailform::closeEvent(QCloseEvent* event) {
    if (gonderiyor_) {
        // Ignoring the event keeps the window, and the job's widgets, alive until the send ends.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
