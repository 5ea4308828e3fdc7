#ifndef SORVANE_TLSFRONT_H
#define SORVANE_TLSFRONT_H

// A TLS front for the GET measures, on a thread of its own so that its work does not count
// against the client's thread:
// - Http1: TLS offering "http/1.1" only; each connection is relayed to the local OCS server;
// - Http2: TLS offering "h2"; a minimal HTTP/2 responder answers every request stream with one
//   fixed answer (the local server speaks HTTP/1.1 only). It handles what a GET needs: the
//   preface, SETTINGS, PING, WINDOW_UPDATE (flow control is honoured), HEADERS/CONTINUATION,
//   RST_STREAM and GOAWAY; request headers are not decoded.
// The certificate is a throwaway self-signed one for 127.0.0.1 (bench.example.test), made for
// these measures only; trust() adds it to the default TLS configuration of the process.

#include <algorithm>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtEndian>
#include <QThread>

namespace SpeedBench {

inline const QByteArray &frontCertificate()
{
    static const QByteArray pem = R"(-----BEGIN CERTIFICATE-----
MIIB8DCCAZagAwIBAgIUd43r85IVQz9mLswfrUPU64NQJtAwCgYIKoZIzj0EAwIw
OjEbMBkGA1UEAwwSYmVuY2guZXhhbXBsZS50ZXN0MRswGQYDVQQKDBJTb3J2YW5l
IGJlbmNobWFya3MwIBcNMjYxMjIzMTcxNzIwWhgPMjEyNjExMjkxNzE3MjBaMDox
GzAZBgNVBAMMEmJlbmNoLmV4YW1wbGUudGVzdDEbMBkGA1UECgwSU29ydmFuZSBi
ZW5jaG1hcmtzMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEM9fi7e4/9xIa5ic1
mSYSZs76/Y9oWY8ua2hKvQojxPUDwmO1NMh+af8krqpkqx7Fk3Sc2xhZW7RdjRDE
rnsT2aN4MHYwHQYDVR0OBBYEFHmbyPLl4hPMcAYM0iGiZ01dLAg7MB8GA1UdIwQY
MBaAFHmbyPLl4hPMcAYM0iGiZ01dLAg7MA8GA1UdEwEB/wQFMAMBAf8wIwYDVR0R
BBwwGocEfwAAAYISYmVuY2guZXhhbXBsZS50ZXN0MAoGCCqGSM49BAMCA0gAMEUC
ICOG7pwXILeSpzxMzWeMcnwjDEu5JwDrBe7F118nyP7WAiEAuKTnwujiS+Thwm+u
i99fGiDREu6E8eEfu7NWkZMUB4g=
-----END CERTIFICATE-----
)";
    return pem;
}

inline const QByteArray &frontKey()
{
    static const QByteArray pem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg/mQhCTP6vlGdEoZb
NNKRs715kVGvYOwZORB341/G+4mhRANCAAQz1+Lt7j/3EhrmJzWZJhJmzvr9j2hZ
jy5raEq9CiPE9QPCY7U0yH5p/ySuqmSrHsWTdJzbGFlbtF2NEMSuexPZ
-----END PRIVATE KEY-----
)";
    return pem;
}

/// Makes every TLS connection of the process accept the front's certificate.
inline void trust()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(QSslCertificate(frontCertificate()));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

// One HTTP/2 connection: frames in, one fixed answer per request stream out.
class Http2Connection : public QObject
{
public:
    Http2Connection(QSslSocket *socket, const QByteArray &contentType, const QByteArray &body)
        : m_socket(socket), m_body(body)
    {
        m_headers = QByteArray("\x88", 1); // :status 200, from the static table
        appendLiteral(m_headers, 31, contentType);
        appendLiteral(m_headers, 28, QByteArray::number(body.size()));
        setParent(socket);
        // The server hands the socket over once its handshake is done.
        frame(4, 0, 0, {}); // the server preface: default settings
        connect(socket, &QIODevice::readyRead, this, &Http2Connection::read);
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        read();
    }

private:
    // A header field without indexing whose name is the static table entry `index` (> 15).
    static void appendLiteral(QByteArray &block, int index, const QByteArray &value)
    {
        block += char(0x0f);
        block += char(index - 15);
        block += char(value.size()); // short values only, no Huffman coding
        block += value;
    }

    void frame(quint8 type, quint8 flags, quint32 stream, const QByteArray &payload)
    {
        char header[9];
        const quint32 length = quint32(payload.size());
        header[0] = char(length >> 16);
        header[1] = char(length >> 8);
        header[2] = char(length);
        header[3] = char(type);
        header[4] = char(flags);
        qToBigEndian(stream & 0x7fffffffu, header + 5);
        m_socket->write(header, 9);
        m_socket->write(payload);
    }

    void read()
    {
        m_in += m_socket->readAll();
        if (!m_prefaceRead) {
            if (m_in.size() < 24) {
                return;
            }
            m_in.remove(0, 24); // "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
            m_prefaceRead = true;
        }
        while (m_in.size() >= 9) {
            const auto *bytes = reinterpret_cast<const uchar *>(m_in.constData());
            const qsizetype length = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
            if (m_in.size() < 9 + length) {
                return;
            }
            const quint8 type = bytes[3];
            const quint8 flags = bytes[4];
            const quint32 stream = qFromBigEndian<quint32>(bytes + 5) & 0x7fffffffu;
            const QByteArray payload = m_in.mid(9, length);
            m_in.remove(0, 9 + length);
            handle(type, flags, stream, payload);
        }
    }

    void handle(quint8 type, quint8 flags, quint32 stream, const QByteArray &payload)
    {
        const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
        switch (type) {
        case 0: // DATA: a request body is not read, only its end matters
            if (flags & 0x1) {
                answer(stream);
            }
            break;
        case 1: // HEADERS
        case 9: // CONTINUATION
            if (type == 1) {
                m_endStream = flags & 0x1;
            }
            if ((flags & 0x4) && m_endStream) {
                answer(stream);
            }
            break;
        case 3: // RST_STREAM
            m_pending.remove(stream);
            m_windows.remove(stream);
            break;
        case 4: // SETTINGS
            if (!(flags & 0x1)) {
                for (qsizetype at = 0; at + 6 <= payload.size(); at += 6) {
                    if (qFromBigEndian<quint16>(bytes + at) == 4) { // INITIAL_WINDOW_SIZE
                        const qint64 size = qFromBigEndian<quint32>(bytes + at + 2);
                        for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
                            it.value() += size - m_initialWindow;
                        }
                        m_initialWindow = size;
                    }
                }
                frame(4, 0x1, 0, {});
                flush();
            }
            break;
        case 6: // PING
            if (!(flags & 0x1)) {
                frame(6, 0x1, 0, payload);
            }
            break;
        case 7: // GOAWAY
            m_socket->disconnectFromHost();
            break;
        case 8: // WINDOW_UPDATE
            if (payload.size() == 4) {
                const qint64 increment = qFromBigEndian<quint32>(bytes) & 0x7fffffffu;
                if (stream == 0) {
                    m_connectionWindow += increment;
                } else if (m_windows.contains(stream)) {
                    m_windows[stream] += increment;
                }
                flush();
            }
            break;
        default: // PRIORITY and others: nothing to do
            break;
        }
    }

    void answer(quint32 stream)
    {
        frame(1, 0x4, stream, m_headers);
        if (m_body.isEmpty()) {
            frame(0, 0x1, stream, {});
            return;
        }
        m_pending.insert(stream, 0);
        m_windows.insert(stream, m_initialWindow);
        flush();
    }

    // Sends as much of every pending body as the flow-control windows allow.
    void flush()
    {
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            const quint32 stream = it.key();
            qint64 &window = m_windows[stream];
            while (it.value() < m_body.size() && m_connectionWindow > 0 && window > 0) {
                const qint64 size = std::min<qint64>(
                    {m_body.size() - it.value(), 16384, m_connectionWindow, window});
                const bool last = it.value() + size == m_body.size();
                frame(0, last ? 0x1 : 0, stream, m_body.mid(it.value(), size));
                it.value() += size;
                m_connectionWindow -= size;
                window -= size;
            }
            if (it.value() == m_body.size()) {
                m_windows.remove(stream);
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
    }

    QSslSocket *m_socket;
    QByteArray m_body;
    QByteArray m_headers;
    QByteArray m_in;
    bool m_prefaceRead = false;
    bool m_endStream = false;
    qint64 m_connectionWindow = 65535;
    qint64 m_initialWindow = 65535;
    QHash<quint32, qint64> m_pending; ///< stream: bytes of the body sent
    QHash<quint32, qint64> m_windows; ///< stream: its flow-control window
};

class TlsFront : public QObject
{
public:
    enum Protocol { Http1, Http2 };

    /// Http1 relays to 127.0.0.1:`upstreamPort`; Http2 answers with `contentType` and `body`.
    TlsFront(Protocol protocol, quint16 upstreamPort, const QByteArray &contentType,
             const QByteArray &body)
        : m_protocol(protocol), m_upstreamPort(upstreamPort), m_contentType(contentType),
          m_body(body)
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(this, &TlsFront::listen, Qt::BlockingQueuedConnection);
    }

    ~TlsFront() override
    {
        QMetaObject::invokeMethod(
            this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    QThread *thread() { return &m_thread; }

private:
    void listen()
    {
        m_server = new QSslServer;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(frontCertificate()));
        configuration.setPrivateKey(QSslKey(frontKey(), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        configuration.setAllowedNextProtocols(
            {m_protocol == Http2 ? QByteArray("h2") : QByteArray("http/1.1")});
        m_server->setSslConfiguration(configuration);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (m_server->hasPendingConnections()) {
                auto *socket = static_cast<QSslSocket *>(m_server->nextPendingConnection());
                if (m_protocol == Http2) {
                    new Http2Connection(socket, m_contentType, m_body);
                } else {
                    relay(socket);
                }
            }
        });
        m_server->listen(QHostAddress::LocalHost);
        m_port = m_server->serverPort();
    }

    void relay(QSslSocket *socket)
    {
        auto *upstream = new QTcpSocket(socket);
        upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
        upstream->waitForConnected(5000);
        connect(socket, &QIODevice::readyRead, upstream,
                [socket, upstream] { upstream->write(socket->readAll()); });
        connect(upstream, &QIODevice::readyRead, socket,
                [socket, upstream] { socket->write(upstream->readAll()); });
        connect(upstream, &QAbstractSocket::disconnected, socket,
                [socket] { socket->disconnectFromHost(); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable()) {
            upstream->write(socket->readAll());
        }
    }

    Protocol m_protocol;
    quint16 m_upstreamPort;
    QByteArray m_contentType;
    QByteArray m_body;
    QThread m_thread;
    QSslServer *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace SpeedBench

#endif
