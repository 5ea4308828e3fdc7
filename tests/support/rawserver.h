#ifndef SORVANE_TEST_RAWSERVER_H
#define SORVANE_TEST_RAWSERVER_H

// A TCP server on 127.0.0.1 that answers each HTTP request with whatever bytes (or silence, or a
// reset) its handler writes: for the answers a real HTTP server would never send.

#include <functional>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <sys/socket.h>

namespace Sorvane::Test {

/// One request as it arrived: the request line, the header lines and the body.
struct RawRequest
{
    QByteArray method;
    QByteArray target;
    QByteArray head;
    QByteArray body;
};

class RawServer : public QObject
{
public:
    /// Called once per request with the connection it came on; the handler writes, closes,
    /// resets or keeps silent. The connection stays open for the next request unless closed.
    using Handler = std::function<void(QTcpSocket *socket, const RawRequest &request)>;

    RawServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path));
    }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QList<RawRequest> requests() const { return m_requests; }
    void clear()
    {
        m_requests.clear();
        m_connections = 0;
    }
    int connections() const { return m_connections; }

    /// Closes the connection with a TCP reset instead of an orderly end.
    static void reset(QTcpSocket *socket)
    {
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
        socket->deleteLater();
    }

    /// An HTTP/1.1 answer with the given status line, headers and body; Content-Length is added
    /// unless `length` is false.
    static QByteArray answer(const QByteArray &statusLine, const QByteArray &body,
                             const QByteArray &headers = "Content-Type: text/xml\r\n",
                             bool length = true)
    {
        return "HTTP/1.1 " + statusLine + "\r\n" + headers +
               (length ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                       : QByteArray()) +
               "\r\n" + body;
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &pending = m_buffers[socket];
        pending += socket->readAll();
        for (;;) {
            const qsizetype headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return;
            }
            RawRequest request;
            request.head = pending.left(headEnd);
            qsizetype length = 0;
            for (const QByteArray &line : request.head.split('\n')) {
                if (line.toLower().startsWith("content-length:")) {
                    length = line.mid(15).trimmed().toLongLong();
                }
            }
            if (pending.size() < headEnd + 4 + length) {
                return;
            }
            request.body = pending.mid(headEnd + 4, length);
            pending.remove(0, headEnd + 4 + length);
            const QList<QByteArray> words =
                request.head.left(request.head.indexOf('\r')).split(' ');
            request.method = words.value(0);
            request.target = words.value(1);
            m_requests.append(request);
            QPointer<QTcpSocket> alive(socket);
            if (m_handler) {
                m_handler(socket, request);
            }
            if (!alive || socket->state() != QAbstractSocket::ConnectedState) {
                m_buffers.remove(socket);
                return;
            }
        }
    }

    QTcpServer m_server;
    Handler m_handler;
    QList<RawRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_connections = 0;
};

} // namespace Sorvane::Test

#endif
