#pragma once

// A one-page HTTP server on a free loopback port for the download tests: answers every GET
// with the status and body it was given and keeps the requests it saw. Runs on the thread that
// made it, inside whatever event loop is running there.

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class TinyHttpServer : public QObject {
    Q_OBJECT
public:
    TinyHttpServer();
    quint16 Port() const { return server_.serverPort(); }
    QString Host() const; // "127.0.0.1:<port>"

    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    // The raw request heads (request line and headers) in the order received.
    QList<QByteArray> requests;

private:
    void Answer(QTcpSocket* socket);
    QTcpServer server_;
};
