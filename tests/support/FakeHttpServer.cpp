/*
 * Runs a scripted HTTP/1.1 server. Accepted sockets feed onReadyRead(), which buffers bytes per
 * socket and cuts out every complete request: headers first, then a body by Content-Length or
 * chunked encoding. Each request is recorded, signalled and handed to answer(). answer() takes the
 * reply from the handler, else from the queue, else a 404. It writes the reply now or after
 * delayMs, either as a normal response or in an unending form kept going by streamEndlessly() or a
 * trickle timer.
 */
#include "FakeHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
    const char* BufferProperty = "fakeHttpBuffer";

    // Supplies the reason phrase when a reply gives none; statuses not listed get the word Status.
    QByteArray reasonFor(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
        }
    }
} // namespace

QByteArray FakeHttpServer::Request::header(const QByteArray& name) const
{
    // A linear scan, so with a repeated header the first value wins, and a missing header gives
    // empty bytes.
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            return h.second;
        }
    }
    return QByteArray();
}

QByteArray FakeHttpServer::Request::path() const
{
    // "/a?b=1" gives "/a"; a target without '?' is returned whole.
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

FakeHttpServer::Reply FakeHttpServer::Reply::ok(const QByteArray& body, const QByteArray& contentType)
{
    Reply reply;
    reply.body = body;
    // Only ok() adds a Content-Type; status_() replies carry none unless header() adds one.
    reply.headers.append({"Content-Type", contentType});
    return reply;
}

FakeHttpServer::Reply FakeHttpServer::Reply::status_(int status, const QByteArray& body)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeHttpServer::Reply& FakeHttpServer::Reply::header(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    // Returns the reply itself so calls chain, as in status_(401).header(...).
    return *this;
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer() = default;

bool FakeHttpServer::listen()
{
    // Port 0 lets the system pick a free port, which port() reads back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool FakeHttpServer::listen(const QString& loopbackAddress)
{
    return m_server.listen(QHostAddress(loopbackAddress), 0);
}

quint16 FakeHttpServer::port() const
{
    return m_server.serverPort();
}

QString FakeHttpServer::baseUrl() const
{
    return QStringLiteral("http://") + hostAndPort();
}

QString FakeHttpServer::hostAndPort() const
{
    return QStringLiteral("%1:%2").arg(m_server.serverAddress().toString()).arg(port());
}

void FakeHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void FakeHttpServer::enqueue(const Reply& reply)
{
    m_queue.enqueue(reply);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    return m_requests;
}

void FakeHttpServer::clearRequests()
{
    m_requests.clear();
}

void FakeHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Parenting to the server removes sockets still open when it is destroyed; disconnected
        // sockets delete themselves.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket* socket)
{
    // Bytes of an unfinished request wait in a socket property between reads.
    QByteArray buffer = socket->property(BufferProperty).toByteArray() + socket->readAll();
    // Loops so that several pipelined requests arriving in one read are all parsed and answered in
    // order.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            break;
        }
        // Lines are split on '\n' and trimmed, which also drops the '\r' of each CRLF. Header
        // lines with no colon after their first character are skipped.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0) {
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
        }
        // The body starts after the four bytes of the blank line.
        int bodyStart = headerEnd + 4;
        if (request.header("Transfer-Encoding").toLower() == "chunked") {
            QByteArray body;
            // Decodes chunks in place. For "5\r\nhello\r\n0\r\n\r\n" the first size line gives 5
            // and the body gains hello; the zero-size line then ends it, and pos moves past the
            // CRLF that follows. A size that is not hex, or a chunk not yet fully received, leaves
            // the request incomplete.
            int pos = bodyStart;
            bool complete = false;
            for (;;) {
                const int lineEnd = buffer.indexOf("\r\n", pos);
                if (lineEnd < 0) {
                    break;
                }
                bool ok = false;
                const int size = buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toInt(&ok, 16);
                if (!ok || buffer.size() < lineEnd + 2 + size + 2) {
                    break;
                }
                if (size == 0) {
                    const int trailerEnd = buffer.indexOf("\r\n", lineEnd + 2);
                    if (trailerEnd < 0) {
                        break;
                    }
                    pos = trailerEnd + 2;
                    complete = true;
                    break;
                }
                body += buffer.mid(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
            }
            if (!complete) {
                // An incomplete body leaves the buffer untouched, to be parsed again when more
                // bytes arrive.
                break;
            }
            request.body = body;
            buffer = buffer.mid(pos);
        } else {
            // A missing Content-Length reads as 0, so such a request has no body.
            const int length = request.header("Content-Length").toInt();
            if (buffer.size() < bodyStart + length) {
                break;
            }
            request.body = buffer.mid(bodyStart, length);
            buffer = buffer.mid(bodyStart + length);
        }
        m_requests.append(request);
        // Recorded and signalled before the reply is written, so listeners see every request even
        // when the reply is silent or delayed.
        emit requestReceived(request);
        answer(socket, request);
    }
    socket->setProperty(BufferProperty, buffer);
}

void FakeHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    Reply reply;
    // A handler answers everything, so queued replies are not used while one is set.
    if (m_handler) {
        reply = m_handler(request);
    } else if (!m_queue.isEmpty()) {
        reply = m_queue.dequeue();
    } else {
        reply.status = 404;
    }
    if (reply.silent) {
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + (reply.reason.isEmpty() ? reasonFor(reply.status) : reply.reason) + "\r\n";
    // Only the status line is sent. Headers and body are never written, and a filler line follows
    // every 20 ms until the socket is deleted.
    if (reply.endlessHeaders) {
        socket->write(out);
        auto* trickle = new QTimer(socket);
        connect(trickle, &QTimer::timeout, socket, [socket]() { socket->write("X-Filler: more\r\n"); });
        trickle->start(20);
        return;
    }
    for (const auto& h : reply.headers) {
        out += h.first + ": " + h.second + "\r\n";
    }
    // An endless body takes the place of any length: the header block ends here, and chunks follow
    // in send().
    if (reply.endlessBody) {
        out += "Transfer-Encoding: chunked\r\n\r\n";
    } else if (reply.noContentLength) {
        out += "Connection: close\r\n\r\n" + reply.body;
    } else {
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
    }
    // The guard lets a delayed send notice that the socket was deleted after a disconnect.
    QPointer<QTcpSocket> guarded(socket);
    const bool close = reply.noContentLength;
    QByteArray endless;
    if (reply.endlessBody) {
        // An empty body is streamed as 64 KiB of 'x', and the chunk's size line is the piece's
        // length in hex.
        const QByteArray piece = reply.body.isEmpty() ? QByteArray(64 * 1024, 'x') : reply.body;
        endless = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // Captures by value, so it can run later from a timer after answer() has returned.
    auto send = [guarded, out, close, endless]() {
        if (!guarded) {
            return;
        }
        guarded->write(out);
        if (!endless.isEmpty()) {
            streamEndlessly(guarded, endless);
        } else if (close) {
            // Closing the connection is what ends a body sent without Content-Length.
            guarded->disconnectFromHost();
        }
    };
    if (reply.delayMs > 0) {
        QTimer::singleShot(reply.delayMs, this, send);
    } else {
        send();
    }
}

void FakeHttpServer::streamEndlessly(QTcpSocket* socket, const QByteArray& chunk)
{
    // Topped up as the client reads, so the server's own memory stays small however long it runs.
    const auto topUp = [socket, chunk]() {
        // Keeps at most about 256 KiB queued; a short write also ends this round.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024) {
            if (socket->write(chunk) != chunk.size()) {
                return;
            }
        }
    };
    // The socket is the context, so this connection goes away when the socket is destroyed.
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}
