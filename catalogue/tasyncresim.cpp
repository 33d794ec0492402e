#include "catalogue/tasyncresim.h"

#include "catalogue/cataloguelogic.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

TAsyncResim::TAsyncResim(QWidget* parent)
    : ResimKutusu(parent), FHTTPClient(new QNetworkAccessManager(this)) {}

TAsyncResim::~TAsyncResim() {
    // The reply's signals are bound to this control, so nothing reaches it once it is gone;
    // aborting frees the transfer at once instead of letting it run on.
    iptal = true;
    if (FHTTPRequest) {
        QNetworkReply* reply = FHTTPRequest;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TAsyncResim::SetUrl(const QString& url) {
    if (url == FUrl) {
        return;
    }
    FUrl = url;
    ResimIste();
}

void TAsyncResim::ResimIste() {
    if (FUrl.isEmpty()) {
        return;
    }
    if (FHTTPRequest) {
        // A newer address replaces the running download.
        QNetworkReply* old = FHTTPRequest;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    QNetworkRequest request{QUrl(FUrl)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = FHTTPClient->get(request);
    ++requests_;
    FHTTPRequest = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { VeriGeliyor(); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Geldi(reply); });
}

void TAsyncResim::VeriGeliyor() {
    if (iptal && FHTTPRequest) {
        FHTTPRequest->abort();
    }
}

void TAsyncResim::Geldi(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply == FHTTPRequest) {
        FHTTPRequest.clear();
    }
    bool decoded = false;
    const QByteArray body = reply->readAll();
    if (!body.isEmpty()) {
        // The status code is not looked at: any picture the server sends is shown.
        const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
        decoded = ResimYukle(contentType, body);
        if (decoded) {
            update();
        }
    }
    emit Yuklendi(decoded);
}

bool TAsyncResim::ResimYukle(const QString& contentType, const QByteArray& body) {
    const char* format = ResimBicimiAdi(ResimBicimiSec(contentType));
    if (format == nullptr) {
        return false;
    }
    QImage image;
    if (!image.loadFromData(body, format)) {
        return false;
    }
    SetPicture(image);
    return true;
}
