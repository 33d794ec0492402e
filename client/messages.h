#pragma once

// The program's one message point. Every message box of the client goes through it: the
// program's message dialog (MesajGoster), the plain boxes (ShowMessage), the standard
// warning and error boxes, and the application's general error display. The default point
// builds a QMessageBox and shows it modally; tests install a scripted point that answers in
// advance and records what would have been shown.
//
// Messages may be requested from any thread: a request from a worker is shown on the
// user-interface thread while the worker waits for the answer.

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QMessageBox;
class QWidget;

// The buttons of a message dialog; the numbers are the default-button numbers.
enum class MsgButton {
    Yes = 0,
    No = 1,
    OK = 2,
    Cancel = 3,
    Abort = 4,
    Retry = 5,
    Ignore = 6,
    All = 7,
    NoToAll = 8,
    YesToAll = 9,
    Help = 10,
    Close = 11,
};

// Message kinds of MesajGoster (any other number is a dialog without a kind).
enum MesajTuru : int { mtUyari = 0, mtHata = 1, mtBilgi = 2, mtSoru = 3 };

// Which road a message took; tests tell them apart.
enum class MessageStyle {
    Dialog,      // the program's message dialog, MesajGoster
    Plain,       // a plain box with the text only (ShowMessage)
    StandardBox, // a standard box with a caption and an icon
    ErrorDisplay // the application's general error display
};

enum class SystemSound { None, Exclamation, CriticalStop, Asterisk, Question };

// Everything a message point needs to show one message.
struct MessageRequest {
    MessageStyle style = MessageStyle::Plain;
    int kind = -1; // mtUyari..mtSoru; -1 for none
    QString caption;
    QString text;
    std::vector<MsgButton> buttons; // in the standard order of the button numbers
    std::optional<MsgButton> focus; // first focus; nothing keeps the box's own choice
    SystemSound sound = SystemSound::None;
    bool centreOnOwner = false; // over the active window rather than the screen
};

// Shows messages. Show is always called on the user-interface thread.
class MessagePoint {
public:
    virtual ~MessagePoint() = default;
    // Shows the message modally and returns the pressed button; closing without a button
    // answers Cancel.
    virtual MsgButton Show(const MessageRequest& request) = 0;
};

// The point in use (the default QMessageBox point unless one was installed).
MessagePoint& CurrentMessagePoint();
// Installs a point (not owned; nullptr restores the default). Returns the previous one.
MessagePoint* SetMessagePoint(MessagePoint* point);

// Installs a message point for the life of the object and restores the previous one.
class ScopedMessagePoint {
public:
    explicit ScopedMessagePoint(MessagePoint& point) : previous_(SetMessagePoint(&point)) {}
    ~ScopedMessagePoint() { SetMessagePoint(previous_); }
    ScopedMessagePoint(const ScopedMessagePoint&) = delete;
    ScopedMessagePoint& operator=(const ScopedMessagePoint&) = delete;

private:
    MessagePoint* previous_;
};

// Shows a request through the current point, on the user-interface thread (waiting there when
// called from a worker).
MsgButton ShowMessageRequest(const MessageRequest& request);

// The program's message dialog: Turkish captions and button texts, the kind's sound, the
// first focus on the button with the default-button number. The help context is ignored.
MsgButton MesajGoster(const QString& text, int kind, const std::vector<MsgButton>& buttons,
                      int helpContext = 0, int defaultButton = -1);
// The request MesajGoster shows (caption, buttons, focus and sound), without showing it.
MessageRequest MesajIstegi(const QString& text, int kind, const std::vector<MsgButton>& buttons,
                           int defaultButton);

// The caption of a message kind ("Uyarı", "Hata", "Bilgi", "Soru"; "" for any other kind).
QString MesajBasligi(int kind);
// The text of a button in the program's dialogs ("Evet", "Hayır", ...).
QString ButtonText(MsgButton button);

// A plain modal box with the text and an OK button, at the screen's default position.
void ShowMessage(const QString& text);
// A standard box with a caption, the icon of the kind and the given buttons; no sound.
MsgButton ShowMessageBox(int kind, const QString& caption, const QString& text,
                         const std::vector<MsgButton>& buttons = {MsgButton::OK});

// The standard connection failure message.
inline constexpr const char* kBaglantiHatasiMetni = "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!";
// Shows it: the error dialog with OK, OK focused.
void BaglantiHatasiGoster();

// The text the user sees for an error. A connection error is told in the program's own words
// by what happened ("Sunucuya bağlanılamadı (127.0.0.1:9090): bağlantı reddedildi."), never
// with the operating system's English text, which goes to the program's log instead; an
// error that is not the program's own (a fault of the program) is "Beklenmeyen bir hata
// oluştu."; the program's other errors (a server's refusal of a call) keep their own text.
QString HataMetni(const std::exception& error);

// The application's general error display: the error's text (HataMetni) in an error box
// captioned with the application's title.
void ShowApplicationError(std::exception_ptr error);
void ShowApplicationError(const QString& text);

// The application's title, which captions the general error display and boxes without a
// caption of their own ("Zubra Group B2B", set at start). It is deliberately no application
// display name: the platform would append that to every window's title bar.
void SetApplicationTitle(const QString& title);
QString CurrentApplicationTitle();

// The program's message font size (points); 0 keeps the system font. Set to 15 at start.
void SetMessageFontPointSize(int points);
int MessageFontPointSize();

// Plays a system sound through the replaceable sound function (default: the desktop's own
// sound of each kind, MasaustuSesiCal in sistemsesi.h).
void PlaySystemSound(SystemSound sound);
using SoundFunction = void (*)(SystemSound);
SoundFunction SetSoundFunction(SoundFunction function);

// A message box built from a request, not yet shown: the default point shows it with exec();
// tests look at its texts and focus.
struct BuiltMessageBox {
    std::unique_ptr<QMessageBox> box;
    std::vector<std::pair<QAbstractButton*, MsgButton>> buttons;
    QAbstractButton* focus = nullptr; // the button that gets the first focus, if one was chosen
    // The MsgButton of a box button (Cancel for none).
    MsgButton ButtonOf(const QAbstractButton* button) const;
    ~BuiltMessageBox();
};
std::unique_ptr<BuiltMessageBox> BuildMessageBox(const MessageRequest& request, QWidget* parent);
