/*
 * Runs a small HTTP/1.x server on the loopback address that answers from registered routes and
 * logs each well-formed request. OcsServer is the caller's side; Core owns the listening socket
 * and the connections, either in the caller's thread or in a thread of its own, and both sides
 * meet in ServerState under its mutex. Bytes arriving on a socket go through Connection's parser
 * into a queue, then one at a time through ServerState::answer() to the chosen handler, and the
 * HttpResponse is written back whole, delayed or in pieces. Routes and the request log live in
 * ServerState, so they outlast close() and apply to the next listen().
 */
#include "ocsserver.h"

#include <deque>
#include <memory>
#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <vector>

namespace LocalOcs {

namespace {

// A request head larger than this is treated as malformed rather than buffered forever.
constexpr qsizetype MaxHeadLine = 1024 * 1024;

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether a comma-separated header value such as "keep-alive, Upgrade" lists `token`.
bool hasToken(const QByteArray &value, const QByteArray &token)
{
    // Each part is trimmed and compared whole, so "keep-alive, Upgrade" lists "upgrade" but not
    // "keep".
    const QList<QByteArray> parts = value.split(',');
    for (const QByteArray &part : parts) {
        if (sameName(part.trimmed(), token))
            return true;
    }
    return false;
}

// The first header of that name wins, ignoring case. A missing header and an empty one both come
// back empty; containsHeader() tells them apart.
QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return header.second;
    }
    return {};
}

bool containsHeader(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return true;
    }
    return false;
}

// Gives -1 for a character that is not a hex digit, which percentDecode() relies on to recognise a
// malformed sequence.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes like PHP's urldecode(): a malformed %-sequence stays as it is.
QByteArray percentDecode(const QByteArray &in, bool plusIsSpace)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '+' && plusIsSpace) {
            // Decoding a plus is right for query strings and form bodies only; decodedPath()
            // passes false, so a plus in a path stays a plus.
            out += ' ';
        } else if (c == '%' && i + 2 < in.size() && hexDigit(in.at(i + 1)) >= 0 &&
                   hexDigit(in.at(i + 2)) >= 0) {
            // Both digits were checked above, so "%2F" gives 2 * 16 + 15 = 47, a slash. In "%2G"
            // the percent sign is copied alone and the loop goes on with "2G"; a "%4" at the very
            // end is kept in the same way.
            out += char(hexDigit(in.at(i + 1)) * 16 + hexDigit(in.at(i + 2)));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The pairs of a query string or form body as PHP splits them: on "&", then on the first "=";
// empty parts are skipped, as PHP does.
QList<std::pair<QString, QString>> decodePairs(const QByteArray &data)
{
    QList<std::pair<QString, QString>> pairs;
    const QList<QByteArray> parts = data.split('&');
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        // Splitting comes before decoding, so an encoded separator stays part of its value:
        // "a=1&&b=x%3Dy&c" gives (a, 1), (b, x=y) and (c, empty).
        const qsizetype equals = part.indexOf('=');
        const QByteArray key = equals < 0 ? part : part.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : part.mid(equals + 1);
        pairs.append({QString::fromUtf8(percentDecode(key, true)),
                      QString::fromUtf8(percentDecode(value, true))});
    }
    return pairs;
}

// Quotes are left alone, so the result suits element text, which is how ocs() uses it, but not
// attribute values.
QByteArray xmlEscaped(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Used by startDelivery() when the response sets no reason of its own; a code that is not listed
// still gets a non-empty phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

class Core;

// What the test thread and the server thread share; everything but core and thread is guarded
// by the mutex.
struct ServerState
{
    struct MethodRoute
    {
        // An empty method stands for any method; answer() tries it only after an exact method
        // match has failed.
        QByteArray method;
        Handler handler;
    };
    struct PrefixRoute
    {
        QByteArray prefix;
        Handler handler;
    };
    struct AuthRule
    {
        QByteArray prefix;
        // User and password joined by a colon, the form in which the decoded Authorization header
        // is compared.
        QByteArray credentials;
        QByteArray realm;
    };

    // Takes the mutex itself and releases it before it calls the handler, so callers must not hold
    // it.
    HttpResponse answer(const HttpRequest &request) const;
    void record(const HttpRequest &request);

    mutable QMutex mutex;
    // Keyed by the path as it was sent: without the query and still percent-encoded.
    QHash<QByteArray, QList<MethodRoute>> routes;
    QList<PrefixRoute> prefixRoutes;
    QList<AuthRule> authRules;
    // In the order in which parsing finished, across all connections; it grows until
    // clearRequests().
    QList<HttpRequest> requests;
    // Connections accepted so far, not those open now: closing one does not lower it.
    int connections = 0;
    // Zero while the server is not listening.
    quint16 port = 0;

    Core *core = nullptr;
    QThread *thread = nullptr;
};

// One accepted connection: parses the requests it carries and answers them strictly in order,
// so pipelined requests get their responses in the order they were sent.
class Connection : public QObject
{
public:
    Connection(Core *core, QTcpSocket *socket);
    ~Connection() override;

private:
    // A chunked body cycles through ChunkSize, ChunkData and ChunkDataEnd until a chunk of size
    // zero leads to Trailers. The state is kept between reads, so a request may arrive split at
    // any byte.
    enum class State { RequestLine, Headers, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailers };
    struct Pending
    {
        HttpRequest request;
        bool keepAlive = true;
        bool head = false;
        bool http10 = false;
        bool malformed = false;
    };

    void onReadyRead();
    void onDisconnected();
    bool takeLine(QByteArray *line);
    bool parse();
    void completeRequest();
    void serveNext();
    void respond(HttpResponse response, bool head);
    void startDelivery(const HttpResponse &response, bool head);
    void writeNextPiece();
    void finishResponse();
    bool connected() const;

    Core *m_core;
    QTcpSocket *m_socket;
    QByteArray m_buffer;
    // Start of the unparsed part of m_buffer; what lies before it has been consumed and is dropped
    // later by onReadyRead().
    qsizetype m_pos = 0;
    State m_state = State::RequestLine;
    HttpRequest m_current;
    bool m_currentHttp10 = false;
    // Bytes still to come of the current body or, when chunked, of the current chunk.
    qint64 m_remaining = 0;
    bool m_stopParsing = false; // after "Connection: close" or a malformed request
    // Requests parsed but not yet taken up by serveNext(), oldest first.
    std::deque<Pending> m_queue;
    // Set from the moment a request is taken off the queue until its response is fully written,
    // timers included; no other request is started meanwhile.
    bool m_busy = false;
    // True while the loop in serveNext() is on the stack, so that nested calls return instead of
    // starting a second loop.
    bool m_serving = false;
    // Once set, nothing more is written and further input is thrown away.
    bool m_closing = false;
    bool m_keepAlive = true; // of the request being answered
    bool m_http10 = false;

    // The response being delivered piece by piece.
    QList<QByteArray> m_pieces;
    // Index into m_pieces of the next piece to write.
    qsizetype m_nextPiece = 0;
    int m_pieceDelayMs = 0;
    bool m_closeAfter = false;
};

// The part of the server that lives in the server's thread: the listening socket and the
// connections.
class Core : public QObject
{
public:
    Core(OcsServer *q, ServerState *d) : q(q), d(d) {}
    // The connections must go before the members do, because ~Connection() removes itself from the
    // connections set. Left to QObject's deletion of children, they would touch a set already
    // destroyed.
    ~Core() override { stop(); }

    bool start(quint16 port);
    bool listenOnFreshPort(quint16 port);
    void stopListening();
    void stop();

    OcsServer *const q;
    ServerState *const d;
    QTcpServer *server = nullptr;
    QSet<Connection *> connections;
    int dispatching = 0; // > 0 while a handler runs
};

HttpResponse ServerState::answer(const HttpRequest &request) const
{
    // The handler is copied out under the lock and called after it, so routes may be replaced or
    // cleared while it runs.
    Handler handler;
    {
        QMutexLocker locker(&mutex);
        // The longest matching prefix decides and, among equal ones, the rule added last. The
        // pointer refers into authRules and is valid only while the lock is held.
        const AuthRule *rule = nullptr;
        for (const AuthRule &candidate : authRules) {
            if (request.path.startsWith(candidate.prefix) &&
                (!rule || candidate.prefix.size() >= rule->prefix.size()))
                rule = &candidate;
        }
        if (rule) {
            const QByteArray authorization = request.header("Authorization").trimmed();
            const qsizetype space = authorization.indexOf(' ');
            // A missing header leaves no space to find, so basic is false and the answer is 401.
            // The scheme name is compared without regard to case, the credentials exactly.
            const bool basic = space > 0 && sameName(authorization.left(space), "Basic");
            const auto decoded = QByteArray::fromBase64Encoding(
                authorization.mid(space + 1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
            if (!basic || !decoded || *decoded != rule->credentials) {
                HttpResponse response;
                response.status = 401;
                response.header("WWW-Authenticate", "Basic realm=\"" + rule->realm + '"');
                return response;
            }
        }

        // An exact path goes before any prefix. If the path is known but only for other methods,
        // the search goes on to the prefix routes and may end in 404; a HEAD request is likewise
        // not served by a route registered for GET.
        const auto exact = routes.constFind(request.path);
        if (exact != routes.constEnd()) {
            for (const MethodRoute &route : *exact) {
                if (route.method == request.method)
                    handler = route.handler;
            }
            if (!handler) {
                for (const MethodRoute &route : *exact) {
                    if (route.method.isEmpty())
                        handler = route.handler;
                }
            }
        }
        if (!handler) {
            // The longest prefix wins; among equal ones the latest.
            qsizetype best = -1;
            // Prefixes are compared as plain bytes, not by path segment: "/api" also matches
            // "/apix". For "/a/b/c", the prefix "/a/b" of size 4 beats "/a" of size 2 whatever the
            // order in which they were added.
            for (const PrefixRoute &route : prefixRoutes) {
                if (request.path.startsWith(route.prefix) && route.prefix.size() >= best) {
                    best = route.prefix.size();
                    handler = route.handler;
                }
            }
        }
    }
    // Outside the lock, so that a handler may look at the server (requestCount() and such).
    if (!handler)
        return HttpResponse::text(404, "Not Found\n");
    return handler(request);
}

void ServerState::record(const HttpRequest &request)
{
    QMutexLocker locker(&mutex);
    requests.append(request);
}

bool Core::start(quint16 port)
{
    // Created here rather than in the constructor, so that it belongs to the thread that runs
    // start(), which with listenInThread() is the server's thread.
    server = new QTcpServer(this);
    QObject::connect(server, &QTcpServer::newConnection, this, [this] {
        // Takes every waiting connection, since several may have arrived by the time the signal is
        // handled.
        while (server->hasPendingConnections()) {
            QTcpSocket *socket = server->nextPendingConnection();
            {
                QMutexLocker locker(&d->mutex);
                ++d->connections;
            }
            connections.insert(new Connection(this, socket));
        }
    });
    if (!listenOnFreshPort(port)) {
        qWarning("OcsServer: cannot listen on 127.0.0.1:%u: %s", unsigned(port),
                 qPrintable(server->errorString()));
        delete server;
        server = nullptr;
        return false;
    }
    // The port is published only once listening has succeeded; port() reads it from other threads
    // under the same lock.
    QMutexLocker locker(&d->mutex);
    d->port = server->serverPort();
    return true;
}

// Qt keeps logins and open connections per host and port for as long as a network access manager
// lives, and one manager serves a thread through many servers: a server that the system puts on a
// port an earlier server of this process had would meet that earlier server's logins. A port left
// to the system is therefore one this process has not had before; a port asked for is taken as is.
bool Core::listenOnFreshPort(quint16 port)
{
    if (port != 0) {
        return server->listen(QHostAddress::LocalHost, port);
    }
    // Shared by the servers of the whole process, which may start in different threads, hence a
    // mutex of its own.
    static QMutex portsMutex;
    static QSet<quint16> portsHad;
    QMutexLocker locker(&portsMutex);
    std::vector<std::unique_ptr<QTcpServer>> held; // keeps the system from offering them again
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            return false;
        }
        if (!portsHad.contains(server->serverPort())) {
            portsHad.insert(server->serverPort());
            return true;
        }
        auto taken = std::make_unique<QTcpServer>();
        taken->listen(QHostAddress::LocalHost, server->serverPort());
        server->close();
        held.push_back(std::move(taken));
    }
    // Every offer was a port had before: take the last one rather than fail.
    return server->listen(QHostAddress::LocalHost, 0);
}

// Refuses new connections but leaves the open ones alive, which close() needs when a handler calls
// it.
void Core::stopListening()
{
    if (server)
        server->close();
}

void Core::stop()
{
    delete server;
    server = nullptr;
    // Iterates over a copy because ~Connection() removes itself from the original set.
    const QSet<Connection *> open = connections;
    for (Connection *connection : open)
        delete connection;
    connections.clear();
}

Connection::Connection(Core *core, QTcpSocket *socket)
    : QObject(core), m_core(core), m_socket(socket)
{
    // QTcpServer creates its sockets as its own children. Taking over the parent keeps the socket
    // alive when Core::stop() deletes the server before the connections.
    m_socket->setParent(this);
    // Small responses on a kept-alive connection must not wait for Nagle's algorithm.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Data may have arrived before this signal was connected, so bytes already waiting are read
    // from a zero timer below. By then the constructor has returned and Core has entered the
    // connection in its set.
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, &Connection::onDisconnected);
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &Connection::onReadyRead);
}

Connection::~Connection()
{
    m_core->connections.remove(this);
    // abort() can emit disconnected(), which would otherwise call onDisconnected() on an object
    // being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool Connection::connected() const
{
    return !m_closing && m_socket->state() == QAbstractSocket::ConnectedState;
}

void Connection::onDisconnected()
{
    m_closing = true;
    // Deferred because the signal can arrive while a method of this connection is still on the
    // stack, for example from disconnectFromHost() in finishResponse().
    deleteLater();
}

void Connection::onReadyRead()
{
    if (m_closing || m_stopParsing) {
        // Input is still drained after the last request, so that it does not pile up in the
        // socket.
        m_socket->readAll();
        return;
    }
    m_buffer.append(m_socket->readAll());
    if (!parse()) {
        // The error is queued like a request, so valid requests sent before the bad bytes are
        // answered first; then comes the 400 and the connection closes. It does not enter the
        // request log.
        Pending bad;
        bad.malformed = true;
        bad.keepAlive = false;
        m_queue.push_back(std::move(bad));
        m_stopParsing = true;
    }
    // Drop what has been consumed without moving the rest on every request.
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    } else if (m_pos > 64 * 1024 && m_pos > m_buffer.size() / 2) {
        // With 70000 of 100000 bytes consumed, both conditions hold and the remaining 30000 are
        // moved to the front. The part moved is smaller than the part dropped, which keeps the
        // copying cheap over time.
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    serveNext();
}

bool Connection::takeLine(QByteArray *line)
{
    // Takes nothing unless a whole line is there, so the caller can try again when more data has
    // come. A bare line feed is accepted as a line end too.
    const qsizetype end = m_buffer.indexOf('\n', m_pos);
    if (end < 0)
        return false;
    *line = m_buffer.mid(m_pos, end - m_pos);
    if (line->endsWith('\r'))
        line->chop(1);
    m_pos = end + 1;
    return true;
}

// Consumes every complete request in the buffer; false when the client sent something that is
// not HTTP.
bool Connection::parse()
{
    QByteArray line;
    while (!m_stopParsing) {
        switch (m_state) {
        case State::RequestLine: {
            // An unfinished line means waiting for more data, unless it has already outgrown the
            // limit. The limit is checked against the unfinished line only, not against the head
            // as a whole; the other line-based states do the same.
            if (!takeLine(&line))
                return m_buffer.size() - m_pos <= MaxHeadLine;
            if (line.isEmpty())
                continue; // a stray CRLF between requests is allowed
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts.at(0).isEmpty() || !parts.at(2).startsWith("HTTP/1."))
                return false;
            m_current = HttpRequest();
            m_current.method = parts.at(0);
            QByteArray target = parts.at(1);
            if (target.startsWith("http://") || target.startsWith("https://")) {
                const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
                target = slash < 0 ? QByteArray("/") : target.mid(slash);
            }
            const qsizetype question = target.indexOf('?');
            m_current.path = question < 0 ? target : target.left(question);
            m_current.query = question < 0 ? QByteArray() : target.mid(question + 1);
            m_currentHttp10 = parts.at(2) == "HTTP/1.0";
            m_state = State::Headers;
            break;
        }
        case State::Headers: {
            if (!takeLine(&line))
                return m_buffer.size() - m_pos <= MaxHeadLine;
            if (!line.isEmpty()) {
                const qsizetype colon = line.indexOf(':');
                // Rejects a line without a colon and one with an empty name.
                if (colon <= 0)
                    return false;
                m_current.headers.append(
                    {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
                break;
            }
            // The empty line ends the head. Chunked coding takes precedence over Content-Length,
            // and a request with neither has no body.
            const bool chunked = hasToken(m_current.header("Transfer-Encoding"), "chunked");
            qint64 length = 0;
            if (!chunked && m_current.hasHeader("Content-Length")) {
                bool ok = false;
                length = m_current.header("Content-Length").toLongLong(&ok);
                if (!ok || length < 0)
                    return false;
            }
            // The interim response is sent only when no earlier request is waiting or being
            // answered; otherwise it would land before or inside an earlier response.
            if ((chunked || length > 0) && m_queue.empty() && !m_busy &&
                hasToken(m_current.header("Expect"), "100-continue"))
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            if (chunked) {
                m_state = State::ChunkSize;
            } else if (length > 0) {
                m_remaining = length;
                m_state = State::Body;
            } else {
                completeRequest();
            }
            break;
        }
        case State::Body:
        case State::ChunkData: {
            const qint64 available = m_buffer.size() - m_pos;
            // Takes what is there and no more than belongs to this body: with 10 bytes due and 4
            // available, 6 remain and the state is kept for the next read. Bytes after the body
            // stay in the buffer for the next request.
            const qint64 take = qMin(available, m_remaining);
            m_current.body.append(m_buffer.constData() + m_pos, take);
            m_pos += take;
            m_remaining -= take;
            if (m_remaining > 0)
                return true;
            if (m_state == State::Body)
                completeRequest();
            else
                m_state = State::ChunkDataEnd;
            break;
        }
        case State::ChunkSize: {
            if (!takeLine(&line))
                return m_buffer.size() - m_pos <= MaxHeadLine;
            const qsizetype semicolon = line.indexOf(';');
            bool ok = false;
            // The size is hexadecimal and an extension after the semicolon is ignored: "1a;x=y"
            // announces 26 bytes.
            const qint64 size =
                (semicolon < 0 ? line : line.left(semicolon)).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return false;
            if (size == 0) {
                m_state = State::Trailers;
            } else {
                m_remaining = size;
                m_state = State::ChunkData;
            }
            break;
        }
        case State::ChunkDataEnd:
            if (!takeLine(&line))
                return m_buffer.size() - m_pos <= MaxHeadLine;
            // Chunk data must be followed directly by a line end; anything else means the
            // announced size was wrong.
            if (!line.isEmpty())
                return false;
            m_state = State::ChunkSize;
            break;
        case State::Trailers:
            if (!takeLine(&line))
                return m_buffer.size() - m_pos <= MaxHeadLine;
            // Trailer lines are read and dropped; the empty line completes the request.
            if (line.isEmpty())
                completeRequest();
            break;
        }
    }
    return true;
}

void Connection::completeRequest()
{
    Pending pending;
    const QByteArray connection = m_current.header("Connection");
    // HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless it
    // asks for close.
    pending.keepAlive =
        m_currentHttp10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
    pending.head = m_current.method == "HEAD";
    pending.http10 = m_currentHttp10;
    pending.request = std::move(m_current);
    // m_current has been moved from, so it is reset before the next request is parsed into it.
    m_current = HttpRequest();
    m_state = State::RequestLine;
    if (!pending.keepAlive)
        m_stopParsing = true;

    // Recorded before the signal, so a slot already finds the request in the log. Both happen once
    // parsing is done, even if an earlier response is still delayed or silent and this request has
    // yet to be answered.
    m_core->d->record(pending.request);
    Q_EMIT m_core->q->requestReceived();
    m_queue.push_back(std::move(pending));
}

void Connection::serveNext()
{
    if (m_serving)
        return; // the loop below picks up the next request
    m_serving = true;
    // The handler may run an event loop in which this connection is deleted; the guarded pointer
    // then turns null, and no member may be touched after that.
    QPointer<Connection> self(this);
    // A response written at once clears m_busy and the loop goes on. A delayed or piecewise one
    // leaves it set, the loop ends, and finishResponse() calls back here later.
    while (!m_busy && connected() && !m_queue.empty()) {
        Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        HttpResponse response;
        if (pending.malformed) {
            response = HttpResponse::text(400, "Bad Request\n");
        } else {
            ++m_core->dispatching;
            // A local copy, because m_core is gone if the handler's event loop deleted this
            // connection, yet the counter must still be lowered.
            Core *core = m_core;
            response = core->d->answer(pending.request);
            --core->dispatching;
            // A handler that runs an event loop may see this connection go away.
            if (!self)
                return;
        }
        m_keepAlive = pending.keepAlive;
        m_http10 = pending.http10;
        respond(std::move(response), pending.head);
    }
    m_serving = false;
}

void Connection::respond(HttpResponse response, bool head)
{
    if (response.silent)
        return; // stays busy: this connection never answers again
    if (response.delayMs > 0) {
        // The connection is the timer's context, so a pending response is dropped with it. m_busy
        // stays set meanwhile, which holds back the requests queued behind.
        QTimer::singleShot(response.delayMs, this,
                           [this, response, head] { startDelivery(response, head); });
        return;
    }
    startDelivery(response, head);
}

void Connection::startDelivery(const HttpResponse &response, bool head)
{
    // The client may have left during the delay.
    if (!connected())
        return;
    const int status = response.status;
    const bool bodyAllowed = status >= 200 && status != 204 && status != 304;
    const bool chunked = response.chunked && bodyAllowed;
    // Without a length or chunked coding, closing is the only way to mark the end of the body, so
    // noLength forces it.
    m_closeAfter = !m_keepAlive || response.closeMidBody || (response.noLength && !chunked) ||
                   hasToken(headerValue(response.headers, "Connection"), "close");

    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' +
                     (response.reason.isEmpty() ? reasonPhrase(status) : response.reason) + "\r\n";
    for (const auto &header : response.headers)
        out += header.first + ": " + header.second + "\r\n";
    if (chunked && !containsHeader(response.headers, "Transfer-Encoding"))
        out += "Transfer-Encoding: chunked\r\n";
    // The length is that of the full body, even for HEAD, which sends none, and for closeMidBody:
    // a body of 10 bytes is announced as 10 but only 5 are sent. A header set by the handler is
    // left as it is.
    if (!chunked && bodyAllowed && !response.noLength &&
        !containsHeader(response.headers, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!containsHeader(response.headers, "Connection")) {
        if (m_closeAfter)
            out += "Connection: close\r\n";
        else if (m_http10)
            out += "Connection: keep-alive\r\n";
    }
    out += "\r\n";

    QByteArray payload = (head || !bodyAllowed) ? QByteArray() : response.body;
    if (response.closeMidBody)
        payload.truncate(payload.size() / 2);
    m_pieces.clear();
    m_nextPiece = 0;
    // With no piece size the payload is one piece. For an empty payload the step is 0, but the
    // loop below does not run then.
    const qsizetype pieceSize = response.pieceSize > 0 ? response.pieceSize : payload.size();
    for (qsizetype at = 0; at < payload.size(); at += pieceSize) {
        const QByteArray piece = payload.mid(at, pieceSize);
        // The body "hello" in pieces of 2 is sent as chunks of 2, 2 and 1 bytes, each with its
        // size in hex before it.
        if (chunked)
            m_pieces.append(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            m_pieces.append(piece);
    }
    // The closing chunk is left out for closeMidBody, so that the client sees the body break off.
    if (chunked && !response.closeMidBody && !head)
        m_pieces.append(QByteArray("0\r\n\r\n"));
    m_pieceDelayMs = response.pieceSize > 0 ? response.pieceDelayMs : 0;

    if (m_pieceDelayMs <= 0) {
        // Everything at once: one write per response keeps a long keep-alive series cheap.
        for (const QByteArray &piece : std::as_const(m_pieces))
            out += piece;
        m_pieces.clear();
        m_socket->write(out);
        finishResponse();
        return;
    }
    m_socket->write(out);
    writeNextPiece();
}

void Connection::writeNextPiece()
{
    // This also runs from a timer, by which time the client may have disconnected.
    if (!connected())
        return;
    if (m_nextPiece < m_pieces.size())
        m_socket->write(m_pieces.at(m_nextPiece++));
    // The response is finished right after its last piece, without another delay; an empty list
    // finishes at once.
    if (m_nextPiece >= m_pieces.size()) {
        // Cleared first, because finishResponse() may start the next response, which fills the
        // list again.
        m_pieces.clear();
        finishResponse();
        return;
    }
    QTimer::singleShot(m_pieceDelayMs, this, &Connection::writeNextPiece);
}

void Connection::finishResponse()
{
    m_busy = false;
    if (m_closeAfter) {
        // Set before disconnecting, so that connected() is false from here on and queued requests
        // stay unanswered.
        m_closing = true;
        m_socket->disconnectFromHost(); // sends what is still buffered first
        return;
    }
    // Returns at once if the loop in serveNext() is still running; after a timer it starts the
    // loop again.
    serveNext();
}

} // namespace

class OcsServer::Private : public ServerState
{
};

QByteArray HttpRequest::header(const QByteArray &name) const { return headerValue(headers, name); }

bool HttpRequest::hasHeader(const QByteArray &name) const { return containsHeader(headers, name); }

QList<std::pair<QString, QString>> HttpRequest::queryItems() const { return decodePairs(query); }

// Returns the first item with that decoded key. A missing key and one without a value both give an
// empty string; queryItems() tells them apart.
QString HttpRequest::queryValue(const QString &key) const
{
    const QList<std::pair<QString, QString>> items = queryItems();
    for (const auto &item : items) {
        if (item.first == key)
            return item.second;
    }
    return {};
}

QList<std::pair<QString, QString>> HttpRequest::formFields() const { return decodePairs(body); }

QString HttpRequest::decodedPath() const { return QString::fromUtf8(percentDecode(path, false)); }

HttpResponse &HttpResponse::header(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

HttpResponse HttpResponse::ocs(const QByteArray &data, int statusCode, const QByteArray &message,
                               int totalItems, int itemsPerPage)
{
    // The HTTP status is 200 even for a failed call: the outcome is in statuscode, where 100 means
    // ok. The message is escaped, but data goes in as it is and must already be well-formed XML. A
    // negative count leaves its element out.
    QByteArray xml = "<?xml version=\"1.0\"?>\n<ocs><meta><status>" +
                     QByteArray(statusCode == 100 ? "ok" : "failed") + "</status><statuscode>" +
                     QByteArray::number(statusCode) + "</statuscode><message>" +
                     xmlEscaped(message) + "</message>";
    if (totalItems >= 0)
        xml += "<totalitems>" + QByteArray::number(totalItems) + "</totalitems>";
    if (itemsPerPage >= 0)
        xml += "<itemsperpage>" + QByteArray::number(itemsPerPage) + "</itemsperpage>";
    xml += "</meta><data>" + data + "</data></ocs>";
    return text(200, xml, "text/xml; charset=UTF-8");
}

HttpResponse HttpResponse::redirect(int status, const QByteArray &location)
{
    HttpResponse response;
    response.status = status;
    // An empty location gives a redirect without a Location header.
    if (!location.isEmpty())
        response.header("Location", location);
    return response;
}

HttpResponse HttpResponse::text(int status, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.header("Content-Type", contentType);
    return response;
}

OcsServer::OcsServer(QObject *parent) : QObject(parent), d(new Private) {}

OcsServer::~OcsServer() { close(); }

bool OcsServer::listen(quint16 port)
{
    // Listening again replaces the running server; routes, authentication rules and the request
    // log are kept.
    close();
    d->core = new Core(this, d.get());
    if (!d->core->start(port)) {
        close();
        return false;
    }
    return true;
}

bool OcsServer::listenInThread(quint16 port)
{
    close();
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("OcsServer"));
    // Created without a QObject parent, since an object with a parent cannot be moved to another
    // thread.
    d->core = new Core(this, d.get());
    d->core->moveToThread(d->thread);
    d->thread->start();
    bool ok = false;
    Core *core = d->core;
    // Waits until start() has run in the server's thread; only because of this wait may the lambda
    // write to the local variable ok.
    QMetaObject::invokeMethod(
        core, [core, port, &ok] { ok = core->start(port); }, Qt::BlockingQueuedConnection);
    if (!ok) {
        close();
        return false;
    }
    return true;
}

void OcsServer::close()
{
    Core *core = d->core;
    if (!core)
        return;
    if (d->thread) {
        // A blocking call into one's own thread would deadlock, so the server is left running.
        if (QThread::currentThread() == d->thread) {
            qWarning("OcsServer::close() cannot stop the server from its own thread");
            return;
        }
        QThread *caller = QThread::currentThread();
        QMetaObject::invokeMethod(
            core,
            [core, caller] {
                // Sockets and timers are destroyed in the thread they belong to. An object can
                // only be pushed away from its current thread, so the move to the caller must also
                // happen there; after it the caller may delete the core.
                core->stop();
                core->moveToThread(caller);
            },
            Qt::BlockingQueuedConnection);
        d->thread->quit();
        d->thread->wait();
        delete core;
        delete d->thread;
        d->thread = nullptr;
    } else if (core->dispatching > 0) {
        // Called from a handler: the connection that runs it is still on the stack.
        core->stopListening();
        // The open connections live on until the event loop deletes the core, so the handler's
        // response can still be written.
        core->deleteLater();
    } else {
        delete core;
    }
    d->core = nullptr;
    QMutexLocker locker(&d->mutex);
    // Only the port is reset; the connection count and the request log remain readable after
    // closing.
    d->port = 0;
}

quint16 OcsServer::port() const
{
    QMutexLocker locker(&d->mutex);
    return d->port;
}

QUrl OcsServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port())); }

QUrl OcsServer::url(const QString &path) const
{
    QString relative = path;
    // baseUrl() ends in a slash, so "/a/b" and "a/b" give the same address.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl(baseUrl().toString() + relative);
}

void OcsServer::route(const QByteArray &path, const HttpResponse &response)
{
    // An empty method makes the fixed response answer any method on this path, HEAD included.
    route(QByteArray(), path, [response](const HttpRequest &) { return response; });
}

void OcsServer::route(const QByteArray &method, const QByteArray &path, Handler handler)
{
    QMutexLocker locker(&d->mutex);
    QList<ServerState::MethodRoute> &routes = d->routes[path];
    for (ServerState::MethodRoute &existing : routes) {
        // One handler per method and path: registering the pair again replaces the earlier
        // handler.
        if (existing.method == method) {
            existing.handler = std::move(handler);
            return;
        }
    }
    routes.append({method, std::move(handler)});
}

void OcsServer::routePrefix(const QByteArray &prefix, Handler handler)
{
    QMutexLocker locker(&d->mutex);
    // Prefixes are not replaced but added; a repeated one wins because answer() prefers the later
    // of equal length.
    d->prefixRoutes.append({prefix, std::move(handler)});
}

void OcsServer::clearRoutes()
{
    QMutexLocker locker(&d->mutex);
    d->routes.clear();
    d->prefixRoutes.clear();
    // Authentication rules go too, so requireBasicAuth() has to be called again afterwards.
    d->authRules.clear();
}

void OcsServer::requireBasicAuth(const QByteArray &pathPrefix, const QByteArray &user,
                                 const QByteArray &password, const QByteArray &realm)
{
    QMutexLocker locker(&d->mutex);
    // Takes effect for any path starting with the prefix, whether or not a route exists there: the
    // check comes first, so an unknown path gives 401 rather than 404.
    d->authRules.append({pathPrefix, user + ':' + password, realm});
}

QList<HttpRequest> OcsServer::requests() const
{
    QMutexLocker locker(&d->mutex);
    // Returns a copy, which later requests do not change.
    return d->requests;
}

HttpRequest OcsServer::lastRequest() const
{
    QMutexLocker locker(&d->mutex);
    // An empty log gives a default-constructed request; check requestCount() to tell the
    // difference.
    return d->requests.isEmpty() ? HttpRequest() : d->requests.constLast();
}

int OcsServer::requestCount() const
{
    QMutexLocker locker(&d->mutex);
    return int(d->requests.size());
}

void OcsServer::clearRequests()
{
    QMutexLocker locker(&d->mutex);
    d->requests.clear();
}

int OcsServer::connectionCount() const
{
    QMutexLocker locker(&d->mutex);
    // Comparing this with requestCount() shows whether a client reused its connections.
    return d->connections;
}

} // namespace LocalOcs
