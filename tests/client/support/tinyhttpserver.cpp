/*
 * Serves canned answers on a loopback port that the system picks. Each accepted socket sends its
 * readyRead to Answer, which collects bytes until the blank line that ends the head, records the
 * head, then writes the status and body and closes the connection.
 */
#include "tests/client/support/tinyhttpserver.h"

#include <QTcpSocket>

TinyHttpServer::TinyHttpServer() {
    // Port 0 lets the system choose a free port, which Port() and Host() read back afterwards.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString TinyHttpServer::Host() const {
    return QStringLiteral("127.0.0.1:%1").arg(Port());
}

void TinyHttpServer::Answer(QTcpSocket* socket) {
    // A head split across several reads is kept in the socket's "head" property between calls.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    if (!head.contains("\r\n\r\n")) {
        socket->setProperty("head", head);
        return;
    }
    requests.append(head.left(head.indexOf("\r\n\r\n")));
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: application/octet-stream\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    socket->write(response);
    socket->disconnectFromHost();
}
