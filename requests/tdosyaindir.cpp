/*
 * Downloads and runs the client update. The constructor fixes the message and the address. Showing
 * or activating the window queues FormActivate on a zero timer, and GuncellemeIndir runs the
 * transfer only on its first call, waiting in a nested event loop while progress updates the label
 * and the bar. A successful, non-empty answer is written to KayitYolu and the setup is started,
 * while any failure shows its text. Both paths call EndProcess and then Bitir, and until then the
 * window ignores close requests and Escape.
 */
#include "requests/tdosyaindir.h"

#include "client/config.h"
#include "client/exitpoint.h"
#include "client/messages.h"
#include "client/shell.h"
#include "platform/identity.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cstdio>

namespace {

constexpr int kZamanAsimiMs = 60000;

QString IkiHane(double value, const NumberSeparators& separators) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    QString result = QString::fromLatin1(text);
    result.replace(u'.', QChar(static_cast<char16_t>(separators.decimal)));
    return result;
}

} // namespace

QString GuncellemeMesaji(int serverVersion) {
    return QStringLiteral("Zubra Group B2B Programının\r\nYeni versiyonu indirilecektir\r\nLütfen "
                          "Bekleyiniz...!\r\nVersion: ") +
           QString::number(serverVersion) + u'-' + QString::number(4);
}

QString IndirmeAdresi(const QString& downloadHost) {
    return QStringLiteral("http://") + downloadHost + QStringLiteral("/exe/ZubraGroupSetup.exe");
}

// toplam must be above zero, which NetHTTPClient1ReceiveData ensures before calling. For example,
// 1572864 bytes of 3460301 give 45.45 percent, 1.50 Mb and 3.30 Mb, which reads "Bilgi: %45,45
// İndirilen: 1,50/3,30 Mb" with a comma separator.
QString IndirmeBilgisi(qint64 okunan, qint64 toplam, const NumberSeparators& separators) {
    const double yuzde = static_cast<double>(okunan) / static_cast<double>(toplam) * 100.0;
    const double okunanMb = static_cast<double>(okunan) / 1024.0 / 1024.0;
    const double toplamMb = static_cast<double>(toplam) / 1024.0 / 1024.0;
    return QStringLiteral("Bilgi: %") + IkiHane(yuzde, separators) + QStringLiteral("  İndirilen: ") +
           IkiHane(okunanMb, separators) + u'/' + IkiHane(toplamMb, separators) + QStringLiteral(" Mb");
}

// The constructor is private, so Yeni is the only way to make the window.
std::unique_ptr<Tdosyaindir> Tdosyaindir::Yeni(QWidget* owner, int y) {
    return std::unique_ptr<Tdosyaindir>(new Tdosyaindir(owner, y));
}

Tdosyaindir::Tdosyaindir(QWidget* owner, int y) : QDialog(owner) {
    setObjectName(QStringLiteral("dosyaindir"));
    setWindowTitle(QStringLiteral("Dosya İndir"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(543, 309);

    sLabel1 = new QLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setAlignment(Qt::AlignCenter);
    sLabel1->setWordWrap(true);
    QFont big = sLabel1->font();
    big.setPointSize(14);
    big.setBold(true);
    sLabel1->setFont(big);
    bilgi = new QLabel(this);
    bilgi->setObjectName(QStringLiteral("bilgi"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sLabel1, 1);
    layout->addWidget(bilgi);
    layout->addWidget(ProgressBar1);

    sLabel1->setText(GuncellemeMesaji(y));
    // The address is read from the configuration once, here. GuncellemeIndir uses this stored
    // value, not the current configuration.
    adres_ = IndirmeAdresi(QString::fromStdString(CurrentConfig().downloadHost));
    basladi = false;
}

Tdosyaindir::~Tdosyaindir() = default;

QString Tdosyaindir::KayitYolu() {
    return QString::fromStdString(YerelAyarKlasoruAl()) + QStringLiteral("/ZubraGroupSetup.exe");
}

bool Tdosyaindir::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        // Activation runs the download; once it has started, further activations do nothing.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
    return QDialog::event(event);
}

void Tdosyaindir::showEvent(QShowEvent* event) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
    // A desktop without window activation (offscreen) still starts the download when shown.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void Tdosyaindir::closeEvent(QCloseEvent* event) {
    // Closing does not stop the download: the program ends when it is done.
    event->ignore();
}

// Left empty so that Escape does nothing. Together with closeEvent, this leaves Bitir as the only
// way the dialog finishes.
void Tdosyaindir::reject() {}

void Tdosyaindir::FormActivate() {
    GuncellemeIndir();
}

void Tdosyaindir::GuncellemeIndir() {
    // The flag is set before any work. The nested loop below keeps delivering events, so further
    // activations and queued FormActivate calls return here at once instead of starting a second
    // transfer.
    if (basladi) {
        return;
    }
    basladi = true;

    // Any earlier setup file is deleted first, so a failed transfer never leaves an old program at
    // the path that is later started.
    const QString path = KayitYolu();
    if (QFile::exists(path)) {
        QFile::remove(path);
    }

    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(adres_)};
    request.setTransferTimeout(kZamanAsimiMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/"
                                   "apng,*/*;q=0.8");
    // Accept-Encoding (gzip and deflate, and what else the network layer can unpack) is sent
    // by the network layer itself, which then also unpacks the body; set by hand, the packed
    // bytes would be saved as the program.
    request.setRawHeader("Accept-Language", "en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4");
    request.setRawHeader("User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                                       "like Gecko) Chrome/60.0.3112.32 Safari/537.36");

    QNetworkReply* reply = manager.get(request);
    // The manager, loop and request live on this stack frame. The method blocks until the reply
    // finishes, while the loop still repaints the window and delivers the progress signal. The
    // lambda passes total first to match the parameter order of NetHTTPClient1ReceiveData.
    QEventLoop loop;
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { NetHTTPClient1ReceiveData(total, received); });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply already finished before the connection would never emit finished to this loop, so
    // the loop is entered only while the reply is still running.
    if (!reply->isFinished()) {
        loop.exec();
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // With no HTTP status (no answer came back), code is 0. The status check is skipped in that
    // case, and the network error decides instead.
    const int code = status.isValid() ? status.toInt() : 0;
    const QByteArray body = reply->readAll();
    QString hata;
    // Only a complete, successful answer is a program: an error page or an empty body is a
    // failed transfer, never saved and never started.
    if (status.isValid() && (code < 200 || code > 299)) {
        hata = QStringLiteral("HTTP %1 %2")
                   .arg(code)
                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() != QNetworkReply::NoError) {
        hata = reply->errorString();
    } else if (body.isEmpty()) {
        hata = QStringLiteral("Sunucudan boş yanıt geldi (HTTP %1)").arg(code);
    }
    reply->deleteLater();
    if (!hata.isEmpty()) {
        NetHTTPClient1RequestError(hata);
        return;
    }

    // The whole body is held in memory and written in one go; the folder is created first if it is
    // missing. On a failed open or a short write, the error text is taken before close, and the
    // partial file is removed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size()) {
        const QString text = file.errorString();
        file.close();
        QFile::remove(path);
        NetHTTPClient1RequestError(text);
        return;
    }
    file.close();
    SetupCalistir(path);
}

// A total of zero or below (a length that is not known) leaves the label and the bar as they are.
// For example, a total of 3221225472 bytes exceeds INT_MAX, so the bar's maximum becomes 3145728
// kilobytes.
void Tdosyaindir::NetHTTPClient1ReceiveData(qint64 contentLength, qint64 readCount) {
    if (contentLength <= 0) {
        return;
    }
    bilgi->setText(IndirmeBilgisi(readCount, contentLength, DefaultSeparators()));
    // The bar counts in kilobytes when the byte count would not fit.
    const int scale = contentLength > INT_MAX ? 1024 : 1;
    ProgressBar1->setMaximum(static_cast<int>(contentLength / scale));
    ProgressBar1->setValue(static_cast<int>(readCount / scale));
}

// EndProcess comes first, so Bitir runs only if that call returns.
void Tdosyaindir::NetHTTPClient1RequestError(const QString& error) {
    ShowMessageBox(mtHata, MesajBasligi(mtHata), QStringLiteral("Hata Oluştu !\r\nHata: ") + error);
    EndProcess(0);
    Bitir();
}

void Tdosyaindir::SetupCalistir(const QString& path) {
    ShellAc(QDir::toNativeSeparators(path), QStringLiteral("/silent"));
    EndProcess(0);
    Bitir();
}

void Tdosyaindir::Bitir() {
    done(QDialog::Accepted);
}
