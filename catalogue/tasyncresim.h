#pragma once

#include "catalogue/resimkutusu.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The web picture of the line-entry dialog: an image control with an address (Url) whose
// picture it downloads in the background and decodes by the answer's Content-Type. Giving Url
// a new value starts one download; the same value again starts nothing. A download still
// running when the control is destroyed is aborted, and its answer never reaches the control.
class TAsyncResim : public ResimKutusu {
    Q_OBJECT
    Q_PROPERTY(QString Url READ Url WRITE SetUrl)
public:
    explicit TAsyncResim(QWidget* parent = nullptr);
    ~TAsyncResim() override;

    const QString& Url() const { return FUrl; }
    void SetUrl(const QString& url);

    // Decodes the body with the decoder that the content type names and makes it the picture;
    // false (picture unchanged) for an unknown type or a body that does not decode.
    bool ResimYukle(const QString& contentType, const QByteArray& body);

    // How many downloads have been started (for tests).
    int RequestCount() const { return requests_; }
    bool Downloading() const { return !FHTTPRequest.isNull(); }

signals:
    // A download has ended (decoded or not).
    void Yuklendi(bool decoded);

private:
    void ResimIste();
    void VeriGeliyor();
    void Geldi(QNetworkReply* reply);

    QString FUrl;
    QNetworkAccessManager* FHTTPClient;
    QPointer<QNetworkReply> FHTTPRequest;
    bool iptal = false;
    int requests_ = 0;
};
