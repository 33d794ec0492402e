/*
 * Shows and opens the web request form. IstekFormuAdresi builds the address, and Ac stores it and
 * shows the text for an opened form. On the first show that follows Ac, showEvent hands the
 * address to the desktop browser and, if that fails, rewrites the text. acildi_ limits the attempt
 * to one. The label is plain, selectable text so the address can be copied, and Kapat accepts the
 * dialog.
 */
#include "requests/tformistekyeni.h"

#include "client/shell.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// No separator is added, so webRoot must end with a slash for the page name to follow it
// correctly.
QString IstekFormuAdresi(const QString& webRoot, const QString& identity) {
    return webRoot + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") + identity;
}

namespace {

QString FormMetni(const QString& address, bool acildi) {
    const QString durum =
        acildi ? QStringLiteral("Zubra Group B2B üyelik istek formu tarayıcınızda açıldı.\n"
                                "Formu doldurup gönderdikten sonra bu pencereyi kapatabilirsiniz.")
               : QStringLiteral("Zubra Group B2B üyelik istek formu tarayıcıda açılamadı.\n"
                                "Lütfen aşağıdaki adresi tarayıcınızda açınız.");
    return durum + QStringLiteral("\n\nForm adresi:\n") + address;
}

} // namespace

Tformistekyeni::Tformistekyeni(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formistekyeni"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(780, 555);

    sitem = new QLabel(this);
    sitem->setObjectName(QStringLiteral("sitem"));
    sitem->setAlignment(Qt::AlignCenter);
    sitem->setWordWrap(true);
    sitem->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    sitem->setTextFormat(Qt::PlainText);
    sitem->setStyleSheet(QStringLiteral("background: #FFFFFF; border: 1px solid #AEB8C4; padding: 24px;"));

    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sitem, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
}

Tformistekyeni::~Tformistekyeni() = default;

// The text assumes the browser will open. showEvent corrects it if opening fails, so Ac must be
// called before the window shows.
void Tformistekyeni::Ac(const QString& address) {
    adres_ = address;
    sitem->setText(FormMetni(address, true));
}

void Tformistekyeni::showEvent(QShowEvent* event) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
    // An empty address never opens the browser. Once acildi_ is set, later shows neither retry nor
    // change the text.
    if (!acildi_ && !adres_.isEmpty()) {
        acildi_ = true;
        // Where the desktop has no browser to hand the form to, the window says so, and the
        // address stays there to be copied.
        if (!ShellAc(adres_)) {
            sitem->setText(FormMetni(adres_, false));
        }
    }
}
