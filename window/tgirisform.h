#pragma once

// The login dialog. It asks the server for the login record recorded for this computer's
// identity, then compares the typed user name and password with it. An outdated client goes
// to the update download, a computer the server does not know to the request form, a sales
// representative to the customer selection; a refused or cancelled login ends the process.

#include <QDialog>
#include <QString>

#include <string>

class DSConnection;
class MesgulGosterge;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSonucBilgisi;
enum class KeyStoreStatus;

// Whether a typed user name or password matches the recorded one: exactly, case included, except
// that a typed "İ" also matches a recorded "I" and the other way round (NoktaliIKatla), so that
// users recorded before typing followed the Turkish rule still log in.
bool GirisBilgisiEsit(const QString& typed, const QString& recorded);

// The client's own version; the login record's FVersion is compared with it.
inline constexpr int kIstemciSurumu = 4;

// Shown in the login dialog when the desktop has no key store to keep the password in.
inline const QString kSifreHatirlanmaz =
    QStringLiteral("Bu bilgisayarda şifre saklanamıyor: \"Beni hatırla\" yalnız kullanıcı adını hatırlar.");

class Tgirisform : public QDialog {
    Q_OBJECT

public:
    explicit Tgirisform(QWidget* owner = nullptr);
    ~Tgirisform() override;

    // Set by the opener: the main connection and the main window's login record.
    DSConnection* bagim = nullptr;
    TSonucBilgisi* Bilgim = nullptr;
    // The computer identity, the argument of the login call.
    std::string idsi;
    // Asked again while the program runs, after the server ended the session: a confirmed
    // login only closes the dialog (no customer selection), "Vazgeç" only cancels it.
    bool yenidenGiris = false;

    QLabel* Image1 = nullptr;
    QLabel* RxLabel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* adi = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* sifre = nullptr;
    QCheckBox* benihatirla = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    MesgulGosterge* RxGIFAnimator1 = nullptr;
    // Visible when the key store cannot be reached: the password will not be remembered.
    QLabel* sifrehatirlanmaz = nullptr;

    // The user name and the tick from "ayar.ini", the password from the desktop's key store
    // (it arrives a moment later). A password found in plain text in the file is moved into the
    // store and blanked there.
    void AyarOku();
    // Writes the user name and the tick into "ayar.ini" and keeps the password in the key store
    // when ticked (forgets it when not); the file never holds the password.
    void AyarKaydet();
    // The external address; always "127.0.0.1".
    static std::string DisIpAl();

    void Button1Click();
    void Button2Click();

    // The login call (background work) on a clone of the main connection with the typed pair:
    // fills `kayit` with the login record and this computer; returns whether it succeeded.
    // `kilit` receives the server's message when the login is locked after too many failures.
    // Touches nothing of the dialog, which may be gone before the server answers.
    static bool GirisKaydiAl(DSConnection& clone, const std::string& adi, const std::string& sifre,
                             const std::string& idsi, TSonucBilgisi& kayit, std::string& kilit);

    // Opens the customer selection of a sales representative; returns whether a customer was
    // chosen (written into Bilgim).
    bool CariSecimAc();
    void GuncellemeAc(int version);
    void IstekFormuAc();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    bool adiKeyDown();
    bool sifreKeyDown();
    void Devamet(const std::string& i);
    // The decision after the login call (user-interface thread).
    void Karar(bool dogrusonuc);
    void Reddet(const QString& text, int kind);

    // The typed user name and password of the running login, sent with its call.
    std::string girisAdi_, girisSifre_;
    // The server's text when it refused the login for too many failed attempts, shown instead of
    // the connection error.
    std::string kilitMesaji_;
    // Asks the key store whether it answers at all (a read), to show the notice early.
    void KasayiDene();
    // What the key store answered last: the notice shows when it cannot be reached.
    void KasaDurumu(KeyStoreStatus status);
    bool kasaDenendi_ = false;
    bool kasaYok_ = false;
};
