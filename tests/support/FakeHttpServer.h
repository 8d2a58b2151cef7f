#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQueue>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A real HTTP/1.1 server on loopback (127.0.0.1 unless told) that answers from a script and records every request, so
// tests can compare methods, paths, headers and body bytes exactly.
class FakeHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path with query, as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const; // case-insensitive, first match
        QByteArray path() const; // target without the query
    };

    struct Reply
    {
        int status = 200;
        QByteArray reason; // default: a standard phrase for the status
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool silent = false; // read the request, never answer
        bool noContentLength = false; // body without a length, ended by closing the connection
        bool endlessBody = false; // chunked body that never ends: `body` repeated until the client goes away
        bool endlessHeaders = false; // the status line, then a header line every few ms, never the blank line
        int delayMs = 0;

        static Reply ok(const QByteArray& body, const QByteArray& contentType = "text/plain");
        static Reply status_(int status, const QByteArray& body = QByteArray());
        Reply& header(const QByteArray& name, const QByteArray& value);
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    bool listen();
    // Another loopback address ("127.0.0.2"), so that several devices are several hosts.
    bool listen(const QString& loopbackAddress);
    quint16 port() const;
    QString baseUrl() const; // "http://<address>:<port>"
    QString hostAndPort() const; // "<address>:<port>"

    // The handler answers every request; without one, queued replies are used in order, then 404.
    void setHandler(Handler handler);
    void enqueue(const Reply& reply);
    QList<Request> requests() const;
    void clearRequests();

signals:
    void requestReceived(const FakeHttpServer::Request& request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    static void streamEndlessly(QTcpSocket* socket, const QByteArray& chunk);

    QTcpServer m_server;
    Handler m_handler;
    QQueue<Reply> m_queue;
    QList<Request> m_requests;
};
