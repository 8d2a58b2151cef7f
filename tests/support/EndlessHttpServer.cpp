/*
 * Accepts loopback connections and never completes its answer on any of them. Each socket collects
 * its bytes in a dynamic property until a blank line ends the header block, and it is then
 * answered once according to the mode. Silent sends nothing, HeaderLines sends a status line and
 * then a header line every 20 ms, and ChunkedBody sends complete headers and then 64 KiB chunks.
 * feed() tops up those chunks whenever the socket's queue drains. m_requests and m_sent are totals
 * across every connection.
 */
#include "EndlessHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
    // Marks a socket as already answered, so later reads on it are only buffered.
    const char* const AnsweringProperty = "endlessAnswering";
    // Enough in flight to keep the client reading, little enough that the server's memory stays flat.
    constexpr qint64 InFlightBytes = 256 * 1024;
    constexpr int HeaderLineIntervalMs = 20;
} // namespace

EndlessHttpServer::EndlessHttpServer(Mode mode, QObject* parent)
    : QObject(parent)
    , m_mode(mode)
{
    connect(&m_server, &QTcpServer::newConnection, this, &EndlessHttpServer::onNewConnection);
}

EndlessHttpServer::~EndlessHttpServer() = default;

bool EndlessHttpServer::listen()
{
    // Port 0 lets the system pick a free port, which hostAndPort() reads back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString EndlessHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

int EndlessHttpServer::requestCount() const
{
    return m_requests;
}

qint64 EndlessHttpServer::bytesSent() const
{
    return m_sent;
}

void EndlessHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Parenting to the server deletes any socket still open when the server goes; a
        // disconnected socket deletes itself sooner.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void EndlessHttpServer::onReadyRead(QTcpSocket* socket)
{
    // Only the first request of a connection is answered; the answer never ends, so no second one can follow.
    QByteArray buffer = socket->property("endlessBuffer").toByteArray() + socket->readAll();
    // The buffer lives on the socket, so a header block split over several reads is still
    // recognised.
    socket->setProperty("endlessBuffer", buffer);
    if (socket->property(AnsweringProperty).toBool() || !buffer.contains("\r\n\r\n")) {
        return;
    }
    socket->setProperty(AnsweringProperty, true);
    ++m_requests;

    switch (m_mode) {
    case Mode::Silent:
        return;
    case Mode::HeaderLines: {
        m_sent += socket->write("HTTP/1.1 200 OK\r\n");
        // Parented to the socket, so the timer and its writes stop when the socket is deleted
        // after a disconnect.
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket,
                [this, socket]() { m_sent += socket->write("X-Filler: " + QByteArray::number(m_sent) + "\r\n"); });
        timer->start(HeaderLineIntervalMs);
        return;
    }
    case Mode::ChunkedBody:
        m_sent += socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n");
        // Each time bytes leave the socket, feed() refills its queue.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket]() { feed(socket); });
        feed(socket);
        return;
    }
}

void EndlessHttpServer::feed(QTcpSocket* socket)
{
    static const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
    // Stops at 256 KiB queued or once the client has gone, so an abandoned connection is not
    // written to.
    while (socket->bytesToWrite() < InFlightBytes && socket->state() == QAbstractSocket::ConnectedState) {
        m_sent += socket->write(chunk);
    }
}
