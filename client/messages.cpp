/*
 * Routes every message of the client through one replaceable message point, by default a point
 * that shows a QMessageBox. ShowMessageRequest moves each request onto the user-interface thread,
 * answers a repeat of a text whose box is still open without showing it, and otherwise hands the
 * request to the current point. The default point plays the kind's sound, builds the box with
 * BuildMessageBox, runs it modally and maps the pressed button back to a MsgButton. MesajGoster,
 * ShowMessage, ShowMessageBox and ShowApplicationError differ only in how they fill the request:
 * style, caption, sound, sorted buttons, focus and centring. The current point, the sound function
 * and the font size are process-wide atomics.
 */
#include "client/messages.h"

#include "client/sistemsesi.h"
#include "client/uithread.h"
#include "common/error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// A message box that tells whether it was closed without pressing a button (title-bar close
// or Escape), which the program counts as Cancel whatever buttons the box has.
class MessageBoxWithCancel : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool ClosedWithoutButton() const { return closedWithoutButton_; }

protected:
    // A title-bar close sets the flag and ends the dialog as Rejected without QMessageBox's own
    // close handling, so exec() returns and Show answers Cancel even when the box has no Cancel
    // button.
    void closeEvent(QCloseEvent* event) override {
        closedWithoutButton_ = true;
        event->accept();
        QDialog::done(QDialog::Rejected);
    }
    // Escape is caught before QMessageBox sees it, because the base class would map it to its own
    // escape button or ignore it; every other key goes to the base class unchanged.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            closedWithoutButton_ = true;
            QDialog::done(QDialog::Rejected);
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

private:
    bool closedWithoutButton_ = false;
};

// Starts as the desktop sound, and SetSoundFunction replaces a null argument with MasaustuSesiCal,
// so this holds a function at all times.
std::atomic<SoundFunction> soundFunction{&MasaustuSesiCal};
// A function-local static is constructed on first use, so a call made during another file's static
// initialisation still finds the string ready.
QString& ApplicationTitleStore() {
    static QString title;
    return title;
}
// Zero keeps the system font; BuildMessageBox applies only values above zero.
std::atomic<int> messageFontPointSize{0};

// Shows requests as QMessageBox dialogs.
class DefaultMessagePoint : public MessagePoint {
public:
    MsgButton Show(const MessageRequest& request) override {
        PlaySystemSound(request.sound);
        // With no QApplication, or with only a core application, no widget can be made. The answer
        // is then the focus button, else the first button, else Cancel: buttons {Yes, No} with no
        // focus answer Yes.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            // No widgets (a console run): the message goes to the error stream.
            std::fprintf(stderr, "%s: %s\n", request.caption.toUtf8().constData(),
                         request.text.toUtf8().constData());
            return request.focus.value_or(request.buttons.empty() ? MsgButton::Cancel
                                                                  : request.buttons.front());
        }
        // Without an owner the box has no parent and opens at the screen's default position.
        QWidget* owner = request.centreOnOwner ? QApplication::activeWindow() : nullptr;
        auto built = BuildMessageBox(request, owner);
        built->box->exec();
        // BuildMessageBox always creates a MessageBoxWithCancel, which is what makes this downcast
        // valid.
        auto* box = static_cast<MessageBoxWithCancel*>(built->box.get());
        if (box->ClosedWithoutButton()) {
            return MsgButton::Cancel;
        }
        // The clicked button is looked up among the added buttons; a button that is not among
        // them, or none at all, answers Cancel.
        return built->ButtonOf(box->clickedButton());
    }
};

// Used whenever no point is installed; currentPoint does not own what it holds, and null selects
// this default.
DefaultMessagePoint defaultPoint;
std::atomic<MessagePoint*> currentPoint{nullptr};

// All has no QMessageBox counterpart and yields NoButton, which makes BuildMessageBox add it as a
// custom AcceptRole button.
QMessageBox::StandardButton StandardButtonOf(MsgButton button) {
    switch (button) {
    case MsgButton::Yes:
        return QMessageBox::Yes;
    case MsgButton::No:
        return QMessageBox::No;
    case MsgButton::OK:
        return QMessageBox::Ok;
    case MsgButton::Cancel:
        return QMessageBox::Cancel;
    case MsgButton::Abort:
        return QMessageBox::Abort;
    case MsgButton::Retry:
        return QMessageBox::Retry;
    case MsgButton::Ignore:
        return QMessageBox::Ignore;
    case MsgButton::NoToAll:
        return QMessageBox::NoToAll;
    case MsgButton::YesToAll:
        return QMessageBox::YesToAll;
    case MsgButton::Help:
        return QMessageBox::Help;
    case MsgButton::Close:
        return QMessageBox::Close;
    case MsgButton::All:
        break;
    }
    return QMessageBox::NoButton;
}

// Kinds outside mtUyari..mtSoru, such as the -1 of ShowMessage, get no icon.
QMessageBox::Icon IconOf(int kind) {
    switch (kind) {
    case mtUyari:
        return QMessageBox::Warning;
    case mtHata:
        return QMessageBox::Critical;
    case mtBilgi:
        return QMessageBox::Information;
    case mtSoru:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

// Kinds outside mtUyari..mtSoru play no sound.
SystemSound SoundOf(int kind) {
    switch (kind) {
    case mtUyari:
        return SystemSound::Exclamation;
    case mtHata:
        return SystemSound::CriticalStop;
    case mtBilgi:
        return SystemSound::Asterisk;
    case mtSoru:
        return SystemSound::Question;
    default:
        return SystemSound::None;
    }
}

// Sorts by the button numbers and removes duplicates, so the caller's order does not matter: {OK,
// Yes, OK} becomes {Yes, OK}.
std::vector<MsgButton> InNumberOrder(std::vector<MsgButton> buttons) {
    std::sort(buttons.begin(), buttons.end());
    buttons.erase(std::unique(buttons.begin(), buttons.end()), buttons.end());
    return buttons;
}

} // namespace

MessagePoint& CurrentMessagePoint() {
    MessagePoint* point = currentPoint.load();
    return point != nullptr ? *point : defaultPoint;
}

// Returns the previous point so that ScopedMessagePoint can put it back.
MessagePoint* SetMessagePoint(MessagePoint* point) {
    return currentPoint.exchange(point);
}

MsgButton ShowMessageRequest(const MessageRequest& request) {
    MsgButton answer = MsgButton::Cancel;
    RunOnUiThread([&] {
        // The texts of the boxes open right now (user-interface thread only). While a box is
        // open, other loads that fail the same way wait in their own event loops: the same text
        // again would stack box upon box (a lost server meets every page load at once). The
        // repeat is answered as its box's first choice, without a box.
        static QStringList acik;
        // A repeat takes its box's first choice: the focus button, else the first button, else OK.
        // A second failing load that asks for {OK} gets OK back at once, with no second box.
        if (acik.contains(request.text)) {
            answer = request.focus ? *request.focus
                                   : (request.buttons.empty() ? MsgButton::OK : request.buttons.front());
            return;
        }
        acik.append(request.text);
        // The guard removes the text when this scope ends, also when Show throws. removeOne drops
        // only one entry, so a text is held once for each open box.
        struct Kapat {
            QStringList& acik;
            const QString& text;
            ~Kapat() { acik.removeOne(text); }
        } kapat{acik, request.text};
        answer = CurrentMessagePoint().Show(request);
    });
    return answer;
}

QString MesajBasligi(int kind) {
    switch (kind) {
    case mtUyari:
        return QStringLiteral("Uyarı");
    case mtHata:
        return QStringLiteral("Hata");
    case mtBilgi:
        return QStringLiteral("Bilgi");
    case mtSoru:
        return QStringLiteral("Soru");
    default:
        return {};
    }
}

// All and Close return their English texts. BuildMessageBox sets every button's text from here, so
// this is what those two buttons show.
QString ButtonText(MsgButton button) {
    switch (button) {
    case MsgButton::Yes:
        return QStringLiteral("Evet");
    case MsgButton::No:
        return QStringLiteral("Hayır");
    case MsgButton::OK:
        return QStringLiteral("Tamam");
    case MsgButton::Cancel:
        return QStringLiteral("Vazgeç");
    case MsgButton::Abort:
        return QStringLiteral("İptal");
    case MsgButton::Retry:
        return QStringLiteral("Tekrar");
    case MsgButton::Ignore:
        return QStringLiteral("Atla");
    case MsgButton::All:
        return QStringLiteral("All"); // keeps the standard text
    case MsgButton::NoToAll:
        return QStringLiteral("Tümüne Hayır");
    case MsgButton::YesToAll:
        return QStringLiteral("Tümüne Evet");
    case MsgButton::Help:
        return QStringLiteral("Yardım");
    case MsgButton::Close:
        return QStringLiteral("Close"); // keeps the standard text
    }
    // Reached only for a value outside the enumerators, for example a cast integer, and gives an
    // empty text.
    return {};
}

MessageRequest MesajIstegi(const QString& text, int kind, const std::vector<MsgButton>& buttons,
                           int defaultButton) {
    MessageRequest request;
    request.style = MessageStyle::Dialog;
    request.kind = kind;
    request.caption = MesajBasligi(kind);
    request.text = text;
    request.buttons = InNumberOrder(buttons);
    request.sound = SoundOf(kind);
    request.centreOnOwner = true;
    // All (7) and Close (11) keep their standard text and take no focus; a number that names
    // no button of the dialog changes nothing.
    if (defaultButton != static_cast<int>(MsgButton::All) &&
        defaultButton != static_cast<int>(MsgButton::Close)) {
        // A defaultButton of -1, or a number of a button not in the list, matches nothing, and
        // focus stays empty. Buttons {OK, Cancel} with 3 focus Cancel; with 7 nothing is focused,
        // even when All is listed.
        for (MsgButton button : request.buttons) {
            if (static_cast<int>(button) == defaultButton) {
                request.focus = button;
            }
        }
    }
    return request;
}

// The help context is accepted for the callers' sake and not used.
MsgButton MesajGoster(const QString& text, int kind, const std::vector<MsgButton>& buttons,
                      int /*helpContext*/, int defaultButton) {
    return ShowMessageRequest(MesajIstegi(text, kind, buttons, defaultButton));
}

// No kind and no caption: the box has no icon and no sound, takes the application title as its
// caption, and is not centred over the active window.
void ShowMessage(const QString& text) {
    MessageRequest request;
    request.style = MessageStyle::Plain;
    request.text = text;
    request.buttons = {MsgButton::OK};
    ShowMessageRequest(request);
}

// The sound stays None and centreOnOwner stays false, so the box is silent and opens at the
// screen's default position.
MsgButton ShowMessageBox(int kind, const QString& caption, const QString& text,
                         const std::vector<MsgButton>& buttons) {
    MessageRequest request;
    request.style = MessageStyle::StandardBox;
    request.kind = kind;
    request.caption = caption;
    request.text = text;
    request.buttons = InNumberOrder(buttons);
    return ShowMessageRequest(request);
}

void BaglantiHatasiGoster() {
    MesajGoster(QString::fromUtf8(kBaglantiHatasiMetni), mtHata, {MsgButton::OK}, 0,
                static_cast<int>(MsgButton::OK));
}

// The empty caption makes BuildMessageBox use the application title. Unlike MesajGoster, the box
// is not centred over the active window.
void ShowApplicationError(const QString& text) {
    MessageRequest request;
    request.style = MessageStyle::ErrorDisplay;
    request.kind = mtHata;
    request.text = text;
    request.buttons = {MsgButton::OK};
    request.sound = SystemSound::CriticalStop;
    ShowMessageRequest(request);
}

namespace {

// The endpoint is added in parentheses only when it is non-empty. A timeout with no endpoint reads
// "Sunucuya bağlanılamadı: zaman aşımı."; Other and any unlisted failure get the general sentence
// at the end.
QString BaglantiHatasiMetni(const ConnectionError& error) {
    const QString yer = QString::fromStdString(error.Endpoint());
    const QString parantez = yer.isEmpty() ? QString() : QStringLiteral(" (") + yer + u')';
    switch (error.Failure()) {
    case ConnectionFailure::Refused:
        return QStringLiteral("Sunucuya bağlanılamadı") + parantez + QStringLiteral(": bağlantı reddedildi.");
    case ConnectionFailure::TimedOut:
        return QStringLiteral("Sunucuya bağlanılamadı") + parantez + QStringLiteral(": zaman aşımı.");
    case ConnectionFailure::NotFound:
        return QStringLiteral("Sunucu adresi bulunamadı") + parantez + u'.';
    case ConnectionFailure::Unreachable:
        return QStringLiteral("Sunucuya ulaşılamıyor") + parantez + u'.';
    case ConnectionFailure::Tls:
        return QStringLiteral("Sunucuyla güvenli bağlantı kurulamadı") + parantez + u'.';
    case ConnectionFailure::Closed:
        return QStringLiteral("Sunucu bağlantıyı kapattı") + parantez + u'.';
    case ConnectionFailure::NoAnswer:
        return QStringLiteral("Sunucu zamanında yanıt vermedi") + parantez + u'.';
    case ConnectionFailure::Other:
        break;
    }
    return QStringLiteral("Sunucuyla bağlantı kurulamadı") + parantez + u'.';
}

} // namespace

// ConnectionError is tested first, so its own wording wins over the Error branch below. An
// exception that is neither keeps its text out of the dialog and sends it to the warning log.
QString HataMetni(const std::exception& error) {
    if (const auto* connection = dynamic_cast<const ConnectionError*>(&error)) {
        // The operating system's own words, for whoever reads the program's log.
        qInfo().noquote() << QString::fromUtf8(error.what());
        return BaglantiHatasiMetni(*connection);
    }
    if (dynamic_cast<const Error*>(&error) != nullptr) {
        return QString::fromUtf8(error.what());
    }
    qWarning().noquote() << QString::fromUtf8(error.what());
    return QStringLiteral("Beklenmeyen bir hata oluştu.");
}

// A null pointer shows nothing. An exception that does not derive from std::exception gets the
// fixed unknown-error text.
void ShowApplicationError(std::exception_ptr error) {
    if (!error) {
        return;
    }
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = HataMetni(e);
    } catch (...) {
        text = QStringLiteral("Bilinmeyen bir hata oluştu.");
    }
    ShowApplicationError(text);
}

void SetApplicationTitle(const QString& title) {
    ApplicationTitleStore() = title;
}

QString CurrentApplicationTitle() {
    return ApplicationTitleStore();
}

void SetMessageFontPointSize(int points) {
    messageFontPointSize = points;
}

int MessageFontPointSize() {
    return messageFontPointSize;
}

// The sound function is read atomically, so a replacement made on another thread takes effect at
// the next call.
void PlaySystemSound(SystemSound sound) {
    if (SoundFunction function = soundFunction.load()) {
        function(sound);
    }
}

SoundFunction SetSoundFunction(SoundFunction function) {
    return soundFunction.exchange(function != nullptr ? function : &MasaustuSesiCal);
}

// Defined here, where QMessageBox is a complete type, because unique_ptr needs the full type to
// delete the box and the header only declares it.
BuiltMessageBox::~BuiltMessageBox() = default;

// A linear search over the added buttons; a null or unknown button answers Cancel.
MsgButton BuiltMessageBox::ButtonOf(const QAbstractButton* button) const {
    for (const auto& [candidate, value] : buttons) {
        if (candidate == button) {
            return value;
        }
    }
    return MsgButton::Cancel;
}

std::unique_ptr<BuiltMessageBox> BuildMessageBox(const MessageRequest& request, QWidget* parent) {
    auto built = std::make_unique<BuiltMessageBox>();
    auto box = std::make_unique<MessageBoxWithCancel>(parent);
    box->setIcon(IconOf(request.kind));
    // A request without its own caption is titled with the application title.
    box->setWindowTitle(request.caption.isEmpty() ? CurrentApplicationTitle() : request.caption);
    // Server texts are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(request.text);
    if (int points = MessageFontPointSize(); points > 0) {
        QFont font = box->font();
        font.setPointSize(points);
        box->setFont(font);
        // A style sheet of the application would override the font; the box's own sheet wins.
        box->setStyleSheet(
            QStringLiteral("QMessageBox, QMessageBox QLabel, QMessageBox QPushButton { font-size: %1pt; }")
                .arg(points));
    }
    // A standard button keeps QMessageBox's role for it, and All is added as AcceptRole. In both
    // cases the label is then replaced with ButtonText, so the box shows the program's texts
    // rather than Qt's.
    for (MsgButton button : request.buttons) {
        QAbstractButton* added = nullptr;
        if (QMessageBox::StandardButton standard = StandardButtonOf(button);
            standard != QMessageBox::NoButton) {
            added = box->addButton(standard);
        } else {
            added = box->addButton(ButtonText(button), QMessageBox::AcceptRole);
        }
        added->setText(ButtonText(button));
        built->buttons.emplace_back(added, button);
    }
    // setDefaultButton accepts only push buttons, while every matching button gets the focus. When
    // the list holds the focus value twice, the last match wins; lists sorted by InNumberOrder
    // hold each value once.
    if (request.focus) {
        for (const auto& [candidate, value] : built->buttons) {
            if (value == *request.focus) {
                if (auto* push = qobject_cast<QPushButton*>(candidate)) {
                    box->setDefaultButton(push);
                }
                candidate->setFocus();
                built->focus = candidate;
            }
        }
    }
    // The box is handed over only after the loops, which work on it through the local pointer.
    built->box = std::move(box);
    return built;
}
