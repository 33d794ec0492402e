/*
 * Shows the opening advertisement screens one at a time, each fetched from the server by a
 * background task on a cloned connection. Ac stores the clone and the login record and starts at
 * position 1. REsimGoster lets only one load run at a time: yukleniyor_ guards it, and bekleyen_
 * records a request made during a load so that the completion then loads whatever sirasi holds.
 * The previous and next handlers move sirasi and call REsimGoster, and key presses from every
 * child reach FormKeyDown through the event filter. A click on the picture closes the dialog as
 * Accepted only when the current screen has a target in arama.
 */
#include "notices/tacilisreklam.h"

#include "client/await.h"
#include "client/baglantiac.h"
#include "client/mesgulgosterge.h"
#include "common/codec.h"
#include "notices/noticeslogic.h"
#include "notices/resimgosterici.h"
#include "remote/connection.h"
#include "remote/servermethods.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

Tacilisreklam::Tacilisreklam(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("acilisreklam"));
    setWindowTitle(QStringLiteral("Zubra Group B2B"));
    setFixedSize(606, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setMinimumHeight(30);
    QFont baslik = Label1->font();
    baslik.setBold(true);
    baslik.setPixelSize(16);
    Label1->setFont(baslik);
    layout->addWidget(Label1);

    cxImage1 = new ResimGosterici(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    layout->addWidget(cxImage1, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    Button1 = new QToolButton(bar);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    Button1->setIconSize(QSize(24, 24));
    Button2 = new QToolButton(bar);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    Button2->setIconSize(QSize(24, 24));
    gifstokara = new MesgulGosterge(bar);
    gifstokara->setObjectName(QStringLiteral("gifstokara"));
    gifstokara->setFixedSize(24, 24);
    gifstokara->hide();
    Label2 = new QLabel(bar);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    // Not auto-default, so giving it focus does not make it the dialog's default button.
    Button1xxx = new QPushButton(QStringLiteral("Kapat"), bar);
    Button1xxx->setObjectName(QStringLiteral("Button1xxx"));
    Button1xxx->setAutoDefault(false);
    row->addWidget(Button1);
    row->addWidget(Button2);
    row->addWidget(gifstokara);
    row->addWidget(Label2, 1);
    row->addWidget(Button1xxx);
    layout->addWidget(bar);

    connect(Button1, &QToolButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QToolButton::clicked, this, [this] { Button2Click(); });
    connect(Button1xxx, &QPushButton::clicked, this, [this] { Button1xxxClick(); });
    connect(cxImage1, &ResimGosterici::Tiklandi, this, [this] { cxImage1Click(); });

    // The window sees every key before its controls do.
    for (QWidget* child : findChildren<QWidget*>()) {
        // Only the children that exist at this point get the filter; a widget created later is not
        // filtered.
        child->installEventFilter(this);
    }
}

Tacilisreklam::~Tacilisreklam() = default;

void Tacilisreklam::Ac(const TSonucBilgisi& bilgi, const DSConnection& baglanti) {
    // Each load task copies this shared pointer, so the clone lives as long as any running task
    // that uses it.
    con = std::shared_ptr<DSConnection>(baglanti.CloneConnection());
    Bilgim.Kopyala(bilgi);
    // sirasi is set before the load starts, so a reload queued behind a running load also goes to
    // screen 1.
    sirasi = 1;
    REsimGoster(1);
}

void Tacilisreklam::REsimGoster(int i) {
    // The argument i is not stored here; the previous and next handlers update sirasi before
    // calling, so the queued reload still reaches the right screen.
    if (yukleniyor_) {
        bekleyen_ = true; // the running load keeps the connection; the current position follows
        return;
    }
    yukleniyor_ = true;
    // Keys still reach FormKeyDown while the buttons are off; paging from the keyboard during a
    // load only sets bekleyen_.
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    gifstokara->Baslat();

    // The worker and the completion share this record: the worker fills it off the user-interface
    // thread, and the completion reads it on that thread.
    struct ReklamIsi {
        std::shared_ptr<DSConnection> con;
        int sira = 0;
        bool adetGeldi = false;
        int adet = 0;
        bool geldi = false;
        QString baslik;
        QString arama;
        QImage resim;
    };
    auto is = std::make_shared<ReklamIsi>();
    is->con = con;
    is->sira = i;
    Async([is] {
        if (!is->con) {
            return;
        }
        try {
            CallServer(*is->con, 1, [&](TServerMethods1Client& client) {
                // The count is fetched again on every load, so the position text follows any
                // change on the server.
                is->adet = client.AcilisReklamAdet();
                is->adetGeldi = true;
                // The server counts screens from 0, so screen 1 is asked for as index 0.
                std::shared_ptr<TAcilisEkran> ekran = client.AcilisREklamVer(is->sira - 1);
                // When no screen comes back, geldi stays false and the completion leaves the title
                // and the picture as they were.
                if (!ekran) {
                    return;
                }
                is->geldi = true;
                is->baslik = QString::fromStdString(ekran->Baslik());
                is->arama = QString::fromStdString(ekran->Arama());
                const std::string bytes = HexCoz(ekran->Resim());
                // If the decoded bytes are no readable image, resim stays null and the completion
                // keeps the previous picture.
                is->resim.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
            });
        } catch (...) {
            // A screen that cannot be fetched or read leaves what was shown before.
        }
    })->Await(this, [this, is] {
        // The count is taken even when no screen came back.
        if (is->adetGeldi) {
            adet = is->adet;
        }
        if (is->geldi) {
            // arama follows the fetched screen even when its picture could not be read; the title,
            // the picture and the position text change only with a readable picture.
            arama = is->arama;
            if (!is->resim.isNull()) {
                Label1->setText(is->baslik);
                cxImage1->SetResim(QPixmap::fromImage(is->resim));
                KonumYaz();
            }
        }
        Button1->setEnabled(true);
        Button2->setEnabled(true);
        gifstokara->Durdur();
        // The flag is cleared before bekleyen_ is checked, so the reload below passes the guard in
        // REsimGoster.
        yukleniyor_ = false;
        if (bekleyen_) {
            bekleyen_ = false;
            REsimGoster(sirasi);
        }
        // Emitted after any queued reload has started, so a listener may find Yukleniyor() true
        // again.
        emit Yuklendi();
    });
}

void Tacilisreklam::KonumYaz() {
    Label2->setText(KonumMetni(sirasi, adet));
}

void Tacilisreklam::Button1Click() {
    const int yeni = OncekiSira(sirasi);
    // When the position does not change, nothing is loaded.
    if (yeni != sirasi) {
        sirasi = yeni;
        REsimGoster(sirasi);
        // The position text changes at once, before the load ends, using the count from the last
        // load.
        KonumYaz();
    }
}

void Tacilisreklam::Button2Click() {
    const int yeni = SonrakiSira(sirasi, adet);
    if (yeni != sirasi) {
        sirasi = yeni;
        REsimGoster(sirasi);
        KonumYaz();
    }
}

void Tacilisreklam::Button1xxxClick() {
    reject();
}

void Tacilisreklam::cxImage1Click() {
    // A target made only of blanks counts as none, so the dialog closes with Rejected.
    if (!arama.trimmed().isEmpty()) {
        accept();
    } else {
        reject();
    }
}

bool Tacilisreklam::FormKeyDown(int key) {
    switch (ReklamTusuBul(key)) {
    case ReklamTusu::Onceki:
        Button1Click();
        break;
    case ReklamTusu::Sonraki:
        Button2Click();
        break;
    case ReklamTusu::Kapat:
        reject();
        break;
    }
    // Always true, so the filter swallows every key press and no child acts on it, including Tab
    // and Enter.
    return true;
}

bool Tacilisreklam::eventFilter(QObject* watched, QEvent* event) {
    // Before the dialog is shown, key presses reach the children as usual.
    if (event->type() == QEvent::KeyPress && isVisible()) {
        return FormKeyDown(static_cast<QKeyEvent*>(event)->key());
    }
    return QDialog::eventFilter(watched, event);
}

void Tacilisreklam::keyPressEvent(QKeyEvent* event) {
    // Replaces QDialog's own key handling, so Escape and Enter do only what FormKeyDown decides.
    FormKeyDown(event->key());
}
