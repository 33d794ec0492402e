#include "window/tgirisform.h"

#include "remote/transport.h"

#include "client/await.h"
#include "client/ayar.h"
#include "client/baglantiac.h"
#include "client/buyukharf.h"
#include "client/config.h"
#include "client/exitpoint.h"
#include "client/keystore.h"
#include "client/mesgulgosterge.h"
#include "client/messages.h"
#include "client/uithread.h"
#include "common/error.h"
#include "platform/identity.h"
#include "remote/servermethods.h"
#include "requests/tdosyaindir.h"
#include "requests/tformistekyeni.h"
#include "window/satismasasimodulu.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QSvgRenderer>

namespace {} // namespace

bool GirisBilgisiEsit(const QString& typed, const QString& recorded) {
    return typed == recorded || NoktaliIKatla(typed) == NoktaliIKatla(recorded);
}

namespace {

// The password edit shows "*" for each letter under any look. (A style sheet's password
// character is lost as soon as the application has a style sheet of its own.)
class YildizliSifreStili : public QProxyStyle {
public:
    YildizliSifreStili() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return u'*';
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QPixmap ArkaPlan(const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QSvgRenderer renderer(QStringLiteral(":/login/arkaplan.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// The records of the two login jobs.
struct DisIpIsi {
    std::string i;
};
// How the server's answer to a login locked after too many failures begins.
constexpr std::string_view kGirisKilidi = "Çok fazla hatalı deneme.";

// The login job owns everything its work touches: the connection clone, the typed pair, the
// identity and the record the server answers. The dialog may be gone by the time the server
// answers ("Vazgeç" on a re-login); the work then writes only into the job, and the completion,
// which alone copies the record into the dialog's Bilgim, is dropped with the dialog.
struct GirisIsi {
    std::unique_ptr<DSConnection> clone;
    std::string adi, sifre, idsi;
    TSonucBilgisi kayit;
    std::string kilit; // the server's own message when the login is locked
    bool dogrusonuc = false;
};

const QString kHataliGiris = QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");

} // namespace

Tgirisform::Tgirisform(QWidget* owner) : QDialog(nullptr) {
    // A top-level window of the desktop with its own task-bar button; the opener owns it.
    Q_UNUSED(owner);
    setObjectName(QStringLiteral("girisform"));
    setWindowTitle(QStringLiteral("Giriş"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(368, 550);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(rect());
    Image1->setPixmap(ArkaPlan(size()));

    auto label = [this](const char* name, const QString& text, const QRect& geometry) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromUtf8(name));
        l->setGeometry(geometry);
        return l;
    };
    Label1 = label("Label1", QStringLiteral(" Kullanıcı Adı:"), QRect(44, 226, 280, 20));
    adi = new QLineEdit(this);
    adi->setObjectName(QStringLiteral("adi"));
    adi->setGeometry(44, 248, 280, 30);
    adi->setValidator(new TurkceBuyukHarfDogrulayici(adi));
    Label2 = label("Label2", QStringLiteral(" Şifre:"), QRect(44, 286, 280, 20));
    sifre = new QLineEdit(this);
    sifre->setObjectName(QStringLiteral("sifre"));
    sifre->setGeometry(44, 308, 280, 30);
    // The password is taken as typed, case and all, as the password-change request takes it.
    sifre->setEchoMode(QLineEdit::Password);
    auto* sifreStili = new YildizliSifreStili;
    sifreStili->setParent(sifre);
    sifre->setStyle(sifreStili);
    benihatirla = new QCheckBox(QStringLiteral("Beni hatırla"), this);
    benihatirla->setObjectName(QStringLiteral("benihatirla"));
    benihatirla->setGeometry(44, 346, 280, 24);
    benihatirla->setChecked(true);

    Button1 = new QPushButton(QStringLiteral("Giriş"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(44, 382, 134, 34);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(190, 382, 134, 34);
    // Enter is handled by the edits, never by a default button of the dialog.
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    RxGIFAnimator1 = new MesgulGosterge(this);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setGeometry(168, 426, 32, 32);
    RxGIFAnimator1->hide();

    // Says that "Beni hatırla" keeps only the user name on a desktop without a key store.
    sifrehatirlanmaz = new QLabel(kSifreHatirlanmaz, this);
    sifrehatirlanmaz->setObjectName(QStringLiteral("sifrehatirlanmaz"));
    sifrehatirlanmaz->setGeometry(24, 420, 320, 44);
    sifrehatirlanmaz->setAlignment(Qt::AlignCenter);
    sifrehatirlanmaz->setWordWrap(true);
    sifrehatirlanmaz->setStyleSheet(QStringLiteral("color: #8B1A1A;"));
    sifrehatirlanmaz->hide();

    RxLabel1 = label("RxLabel1",
                     QStringLiteral("Zubra Group Otomotiv Yedek Parça San. ve Tic. A.Ş.\n"
                                    "Organize Sanayi Bölgesi 4. Cadde No: 12  Kayseri\n"
                                    "bayi@zubragroup.com.tr   Tel: 0 (352) 555 40 40"),
                     QRect(8, 468, 352, 70));
    RxLabel1->setAlignment(Qt::AlignCenter);
    RxLabel1->setWordWrap(true);
    RxLabel1->setStyleSheet(QStringLiteral("color: #1F3A56;"));

    // "Kullanıcı Adı:" stands on the dark blue of the picture, "Şifre:" on its light wave.
    Label1->setStyleSheet(QStringLiteral("color: #FFFFFF; font-weight: bold;"));
    Label2->setStyleSheet(QStringLiteral("color: #1F3A56; font-weight: bold;"));

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, benihatirla);
    setTabOrder(benihatirla, adi);
    setTabOrder(adi, sifre);

    adi->installEventFilter(this);
    sifre->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(benihatirla, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked && !kasaDenendi_) {
            KasayiDene();
        }
    });

    FormCreate();
}

Tgirisform::~Tgirisform() = default;

void Tgirisform::FormCreate() {
    idsi = BilgisayarIdAl();
    AyarOku();
}

void Tgirisform::showEvent(QShowEvent* event) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
    adi->setFocus();
}

void Tgirisform::AyarOku() {
    const std::optional<AyarBilgisi> ayar = AyarDosyasiOku(AyarDosyasiYolu());
    if (!ayar) {
        // Nothing to fill; the key store is asked only to say early whether it can remember.
        KasayiDene();
        return;
    }
    benihatirla->setChecked(ayar->hatirla);
    if (ayar->hatirla) {
        adi->setText(ayar->isim);
    }
    if (!ayar->sifre.isEmpty()) {
        // A password an earlier version kept in plain text: moved into the key store once (only
        // when it was to be remembered) and blanked in the file in any case, store or not.
        if (ayar->hatirla) {
            sifre->setText(ayar->sifre);
            RememberedPasswordWrite(ayar->sifre, this, [this](KeyStoreStatus status) { KasaDurumu(status); });
        }
        AyarDosyasiYaz(AyarDosyasiYolu(), *ayar);
    } else if (ayar->hatirla) {
        // The store answers a moment later; what the user typed meanwhile stays.
        RememberedPasswordRead(this, [this](const KeyStoreRead& okunan) {
            KasaDurumu(okunan.status);
            if (okunan.status == KeyStoreStatus::Ok && sifre->text().isEmpty()) {
                sifre->setText(okunan.password);
            }
        });
    }
}

void Tgirisform::AyarKaydet() {
    AyarBilgisi ayar;
    ayar.isim = adi->text();
    ayar.hatirla = benihatirla->isChecked();
    AyarDosyasiYaz(AyarDosyasiYolu(), ayar);
    // The password only in the key store, and only when it is to be remembered. The store's
    // work goes on after the dialog has closed.
    if (ayar.hatirla) {
        RememberedPasswordWrite(sifre->text(), this, [this](KeyStoreStatus status) { KasaDurumu(status); });
    } else {
        RememberedPasswordForget();
    }
}

void Tgirisform::KasayiDene() {
    kasaDenendi_ = true;
    RememberedPasswordRead(this, [this](const KeyStoreRead& okunan) { KasaDurumu(okunan.status); });
}

void Tgirisform::KasaDurumu(KeyStoreStatus status) {
    kasaDenendi_ = true;
    kasaYok_ = status == KeyStoreStatus::Unreachable;
    sifrehatirlanmaz->setVisible(kasaYok_ && !RxGIFAnimator1->isVisible());
}

std::string Tgirisform::DisIpAl() {
    return "127.0.0.1";
}

bool Tgirisform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == adi || watched == sifre)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            watched == adi ? adiKeyDown() : sifreKeyDown();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool Tgirisform::adiKeyDown() {
    if (adi->text().trimmed().isEmpty()) {
        PlaySystemSound(SystemSound::CriticalStop);
        ShowMessageBox(mtUyari, MesajBasligi(mtUyari), QStringLiteral("Lütfen kullanıcı adını giriniz !"));
        adi->selectAll();
        adi->setFocus();
        return false;
    }
    sifre->selectAll();
    sifre->setFocus();
    return true;
}

bool Tgirisform::sifreKeyDown() {
    if (sifre->text().trimmed().isEmpty()) {
        PlaySystemSound(SystemSound::CriticalStop);
        ShowMessageBox(mtUyari, MesajBasligi(mtUyari),
                       QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
        sifre->selectAll();
        sifre->setFocus();
        return false;
    }
    if (Button1->isEnabled()) {
        Button1Click();
    }
    return true;
}

void Tgirisform::Button1Click() {
    Button1->setText(QStringLiteral("Bağlanıyor..."));
    Button1->setEnabled(false);
    auto is = std::make_shared<DisIpIsi>();
    QPointer<Tgirisform> self(this);
    Async([is, self] {
        RunOnUiThread([&self] {
            if (self) {
                self->sifrehatirlanmaz->hide(); // the busy picture stands in its place
                self->RxGIFAnimator1->Baslat();
            }
        });
        is->i = DisIpAl();
    })->Await(this, [this, is] {
        // From here on the button says "Giriş!", also when the login fails.
        Button1->setText(QStringLiteral("Giriş!"));
        RxGIFAnimator1->Durdur();
        Devamet(is->i);
    });
}

void Tgirisform::Button2Click() {
    if (!yenidenGiris) {
        EndProcess(0);
    }
    reject();
}

void Tgirisform::Devamet(const std::string& i) {
    Bilgim->SetDisip(i);
    girisAdi_ = adi->text().toStdString();
    girisSifre_ = sifre->text().toStdString();
    bagim->HostName = CurrentConfig().serverHost;
    auto is = std::make_shared<GirisIsi>();
    is->clone = bagim->CloneConnection();
    is->adi = girisAdi_;
    is->sifre = girisSifre_;
    is->idsi = idsi;
    Async([is] {
        is->dogrusonuc = GirisKaydiAl(*is->clone, is->adi, is->sifre, is->idsi, is->kayit, is->kilit);
    })->Await(this, [this, is] {
        kilitMesaji_ = is->kilit;
        if (is->dogrusonuc) {
            Bilgim->Kopyala(is->kayit);
        }
        Karar(is->dogrusonuc);
    });
}

bool Tgirisform::GirisKaydiAl(DSConnection& clone, const std::string& adi, const std::string& sifre,
                              const std::string& idsi, TSonucBilgisi& kayit, std::string& kilit) {
    // A session from an earlier login ends before the new one starts: a user who logs in again
    // leaves no second token alive.
    EndServerSession(clone);
    // The server checks the typed user name and password and answers the session that every
    // later call of the program carries.
    clone.SetLogin(adi, sifre);
    std::shared_ptr<TSonucBilgisi> record;
    kilit.clear();
    const bool opened = CallServer(clone, 0, [&idsi, &record, &kilit](TServerMethods1Client& client) {
        try {
            record = client.BuyukGetir(idsi);
        } catch (const CallError& e) {
            record.reset();
            if (std::string_view(e.what()).starts_with(kGirisKilidi)) {
                kilit = e.what();
            }
        } catch (const std::exception&) {
            record.reset();
        }
    });
    if (!opened || !record) {
        return false;
    }
    kayit.Kopyala(*record);
    kayit.SetBilgiSayarAdi(BilgisayarAdiAl());
    kayit.SetBilgisayarKullanici(KullaniciAdiAl());
    kayit.SetIcip(IcIpAl());
    kayit.SetBILGISAYARID(BilgisayarIdAl());
    kayit.SetDisip(DisIpAl());
    return true;
}

void Tgirisform::Reddet(const QString& text, int kind) {
    MesajGoster(text, kind, {MsgButton::OK});
    Button1->setEnabled(true);
    adi->selectAll();
    adi->setFocus();
}

void Tgirisform::Karar(bool dogrusonuc) {
    RxGIFAnimator1->Durdur();
    sifrehatirlanmaz->setVisible(kasaYok_);
    if (!dogrusonuc && !kilitMesaji_.empty()) {
        Reddet(QString::fromStdString(kilitMesaji_), mtUyari);
        return;
    }
    if (!dogrusonuc) {
        Reddet(QStringLiteral("Bağlantı Kurulamadı !"), mtHata);
        return;
    }
    // The version and the computer come before the credentials.
    if (Bilgim->Version() != kIstemciSurumu) {
        GuncellemeAc(Bilgim->Version());
    }
    if (!Bilgim->Varmi()) {
        IstekFormuAc();
        EndProcess(0);
        return;
    }
    // The server echoes the typed password only to an active user; for an inactive one it answers
    // the full record (his name, his number) only when the password was right, without echoing it.
    const bool sifreDogru =
        GirisBilgisiEsit(sifre->text(), QString::fromStdString(Bilgim->SIFRE())) ||
        (Bilgim->AKTIF() != 1 && Bilgim->Sirano() > 0 && Bilgim->SIFRE().empty() && !sifre->text().isEmpty());
    if (GirisBilgisiEsit(adi->text(), QString::fromStdString(Bilgim->ADI())) && sifreDogru) {
        AyarKaydet();
        if (Bilgim->AKTIF() == 1) {
            if (!yenidenGiris && (Bilgim->MusteriTipi() == 1 || Bilgim->MusteriTipi() == 2)) {
                if (!CariSecimAc()) {
                    EndProcess(0);
                    reject();
                    return;
                }
            }
            accept();
            return;
        }
    }
    Reddet(kHataliGiris, mtUyari);
}

bool Tgirisform::CariSecimAc() {
    return CariSecimiAc(this, *bagim, *Bilgim);
}

void Tgirisform::GuncellemeAc(int version) {
    std::unique_ptr<Tdosyaindir> pencere = Tdosyaindir::Yeni(this, version);
    pencere->bag = bagim;
    pencere->exec();
}

void Tgirisform::IstekFormuAc() {
    Tformistekyeni pencere(this);
    pencere.setWindowTitle(QStringLiteral("Zubra Group B2B İstek Formu"));
    pencere.Ac(IstekFormuAdresi(QString::fromStdString(CurrentConfig().webAddress),
                                QString::fromStdString(BilgisayarIdAl())));
    pencere.exec();
}
