/*
 * A password-change request window. Ac builds it, clones the login's connection, fills the user
 * name, firm name and mail from the login record, and fills the other firm fields from the
 * server's record for this computer's identity. On Gönder, the required fields and the repeated
 * password are checked in table order, and only then are all fields sent to the server in one
 * call. Kapat rejects the dialog. The identity in _idsi is read once in Ac and used by both server
 * calls.
 */
#include "requests/tkullanicikayit.h"

#include "client/baglantiac.h"
#include "client/buyukharf.h"
#include "client/messages.h"
#include "platform/identity.h"
#include "remote/connection.h"
#include "remote/servermethods.h"
#include "requests/gonderkapat.h"
#include "requests/requestslogic.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

QLabel* Section(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #1F3A56; border-bottom: 1px solid #AEB8C4;"));
    return label;
}

QString Metin(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

Tkullanicikayit::Tkullanicikayit(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("kullanicikayit"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);

    lblid = new QLabel(this);
    lblid->setObjectName(QStringLiteral("lblid"));
    lblid->setTextFormat(Qt::PlainText);
    lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblid);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    int row = 0;
    // label, one and two all read row by reference. one places an edit across columns 1 and 2, and
    // two places a pair in columns 1 and 2; each then moves row on, while the section titles span
    // all three columns.
    auto label = [&](const QString& text) {
        grid->addWidget(new QLabel(text, this), row, 0, Qt::AlignRight | Qt::AlignVCenter);
    };
    auto one = [&](const QString& text, QLineEdit*& edit, const char* name) {
        label(text);
        edit = Edit(name, this);
        grid->addWidget(edit, row, 1, 1, 2);
        ++row;
    };
    auto two = [&](const QString& text, QLineEdit*& first, const char* firstName, QLineEdit*& second,
                   const char* secondName) {
        label(text);
        first = Edit(firstName, this);
        second = Edit(secondName, this);
        grid->addWidget(first, row, 1);
        grid->addWidget(second, row, 2);
        ++row;
    };
    grid->addWidget(Section(QStringLiteral("Firma Bilgileri"), this), row++, 0, 1, 3);
    one(QStringLiteral("Firma Adı:"), firmaadi, "firmaadi");
    one(QStringLiteral("Adres:"), adres1, "adres1");
    one(QStringLiteral("Adres2:"), adres2, "adres2");
    two(QStringLiteral("İlçe/Şehir:"), ilce, "ilce", sehir, "sehir");
    two(QStringLiteral("Telefon/Fax:"), telefon, "telefon", fax, "fax");
    two(QStringLiteral("Vergi Dairesi / No:"), vd, "vd", vn, "vn");
    one(QStringLiteral("Yetkili:"), yetkili, "yetkili");
    grid->addWidget(Section(QStringLiteral("Kullanıcı Bilgileri"), this), row++, 0, 1, 3);
    one(QStringLiteral("Kullanıcı Adı:"), kullaniciadi, "kullaniciadi");
    one(QStringLiteral("Şifre:"), sifre, "sifre");
    one(QStringLiteral("Şifre (Tekrar):"), sifretekrar, "sifretekrar");
    one(QStringLiteral("Mail:"), mail, "mail");
    one(QStringLiteral("Kargo Ambar:"), kargoambar, "kargoambar");
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    // The wanted user name is typed as the login dialog types it. The password is a secret: it
    // is never shown and its case is never changed (the login takes it as typed too), so it is
    // typed twice.
    kullaniciadi->setValidator(new TurkceBuyukHarfDogrulayici(kullaniciadi));
    for (QLineEdit* edit : {sifre, sifretekrar}) {
        edit->setEchoMode(QLineEdit::Password);
    }

    const GonderKapat buttons = GonderKapatSatiri(this, layout);
    Button2 = buttons.gonder;
    Button1 = buttons.kapat;

    // An exception thrown by the request is shown through ShowApplicationError rather than leaving
    // the slot.
    connect(Button2, &QPushButton::clicked, this, [this] {
        try {
            Button2Click();
        } catch (...) {
            ShowApplicationError(std::current_exception());
        }
    });
    connect(Button1, &QPushButton::clicked, this, [this] { reject(); });
    resize(560, sizeHint().height());
}

Tkullanicikayit::~Tkullanicikayit() = default;

// Order matters here. con and _idsi must be set before CariBilgisiDoldur, which uses both. The
// login record fills the mail before the server's data, so a non-blank mail from the record is
// kept.
std::unique_ptr<Tkullanicikayit> Tkullanicikayit::Ac(QWidget* owner, const TSonucBilgisi& bilgi,
                                                     const DSConnection& baglanti) {
    auto window = std::make_unique<Tkullanicikayit>(owner);
    window->con = baglanti.CloneConnection();
    window->Bilgim.Kopyala(bilgi);
    window->_idsi = QString::fromStdString(BilgisayarIdAl());
    window->lblid->setText(QStringLiteral("Bilgisayar ID: ") + window->_idsi);
    window->kullaniciadi->setText(Metin(window->Bilgim.ADI()));
    window->firmaadi->setText(Metin(window->Bilgim.CariAdi()));
    window->mail->setText(Metin(window->Bilgim.Kullanicimail()));
    window->CariBilgisiDoldur();
    window->setWindowTitle(QStringLiteral("Şifre Değiştirme İsteği"));
    return window;
}

void Tkullanicikayit::CariBilgisiDoldur() {
    std::shared_ptr<TMobilCariBilgisi> cari;
    // Each server call closes this window's own connection first and then goes through CallServer.
    // A failed call or a null record leaves the fields as Ac filled them.
    con->Close();
    if (!CallServer(*con, 1,
                    [&](TServerMethods1Client& client) {
                        cari = client.MobilCariBilgisiGetir(0, _idsi.toStdString());
                    }) ||
        !cari) {
        return;
    }
    adres1->setText(Metin(cari->ADRES1()));
    adres2->setText(Metin(cari->ADRES2()));
    ilce->setText(Metin(cari->ILCE()));
    sehir->setText(Metin(cari->SEHIR()));
    telefon->setText(Metin(cari->TEL1()));
    fax->setText(Metin(cari->FAX1()));
    vd->setText(Metin(cari->VERGIDAIRESI()));
    vn->setText(Metin(cari->VERGINO()));
    // What the server already knows of the contact, unless the login record said it first.
    yetkili->setText(Metin(cari->YETKILI()));
    if (mail->text().trimmed().isEmpty()) {
        mail->setText(Metin(cari->EMAIL()));
    }
}

// Looks an edit up by its object name. Each ad in kZorunluAlanlar must therefore equal an object
// name given in the constructor, because the callers use the result without a null check.
QLineEdit* Tkullanicikayit::Alan(const char* name) const {
    return findChild<QLineEdit*>(QString::fromUtf8(name));
}

// The password pair is compared only once all nine required fields are filled. The comparison uses
// the text exactly as typed, without trimming, so "abc" against "abc " fails. The offending edit
// is selected and focused before the warning, so the user can retype it at once.
bool Tkullanicikayit::AlanlariKontrolEt() {
    std::array<QString, 9> degerler;
    for (size_t i = 0; i < kZorunluAlanlar.size(); ++i) {
        degerler[i] = Alan(kZorunluAlanlar[i].ad)->text();
    }
    const int bos = IlkBosAlan(degerler);
    if (bos < 0) {
        if (sifretekrar->text() == sifre->text()) {
            return true;
        }
        sifretekrar->selectAll();
        sifretekrar->setFocus();
        MesajGoster(QString::fromUtf8(kSifrelerFarkli), mtUyari, {MsgButton::OK});
        return false;
    }
    QLineEdit* edit = Alan(kZorunluAlanlar[static_cast<size_t>(bos)].ad);
    edit->selectAll();
    edit->setFocus();
    MesajGoster(QString::fromUtf8(kZorunluAlanlar[static_cast<size_t>(bos)].uyari), mtUyari, {MsgButton::OK});
    return false;
}

// Sends the fixed request text followed by every field exactly as typed, including the password
// and the optional adres2, fax, vd, vn and kargoambar. sifretekrar is not sent.
bool Tkullanicikayit::IstekGonder() {
    auto t = [](const QLineEdit* edit) { return edit->text().toStdString(); };
    con->Close();
    return CallServer(*con, 1, [&](TServerMethods1Client& client) {
        client.MailGonserCari(_idsi.toStdString(), "Şifre Değiştirme İsteği", t(firmaadi), t(adres1),
                              t(adres2), t(ilce), t(sehir), t(telefon), t(fax), t(vd), t(vn), t(yetkili),
                              t(kullaniciadi), t(sifre), t(mail), t(kargoambar));
    });
}

// The confirmation appears only after both the field checks and the server call have succeeded.
void Tkullanicikayit::Button2Click() {
    if (!AlanlariKontrolEt()) {
        return;
    }
    if (!IstekGonder()) {
        return;
    }
    MesajGoster(QStringLiteral("İsteğiniz Gönderildi!"), mtBilgi, {MsgButton::OK});
}
