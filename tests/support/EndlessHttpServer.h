#pragma once

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A loopback HTTP peer that never finishes its answer, for the cases a well-behaved FakeHttpServer
// cannot play: it reads each request and then keeps the connection busy for as long as the client stays.
class EndlessHttpServer : public QObject
{
    Q_OBJECT

public:
    enum class Mode
    {
        Silent, // never sends a byte
        HeaderLines, // a status line, then one more header line every few milliseconds
        ChunkedBody, // complete headers, then chunks of a body that never ends
    };
    Q_ENUM(Mode)

    explicit EndlessHttpServer(Mode mode, QObject* parent = nullptr);
    ~EndlessHttpServer() override;

    bool listen();
    QString hostAndPort() const; // "127.0.0.1:<port>"

    // Requests whose header block has arrived, and the bytes sent back so far.
    int requestCount() const;
    qint64 bytesSent() const;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void feed(QTcpSocket* socket);

    const Mode m_mode;
    QTcpServer m_server;
    int m_requests = 0;
    qint64 m_sent = 0;
};
