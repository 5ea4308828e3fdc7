#ifndef LOCALOCS_OCSSERVER_H
#define LOCALOCS_OCSSERVER_H

// A local HTTP/1.1 server on 127.0.0.1 that speaks just enough HTTP to stand in for an OCS
// provider: it records every request it receives and answers from routes that a test sets.
// Used by every test suite, the benchmarks and the demo provider.

#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <utility>

namespace LocalOcs {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

/// One request as it reached the server.
struct HttpRequest
{
    QByteArray method;
    QByteArray path;    ///< raw, still percent-encoded, without the query
    QByteArray query;   ///< raw, without "?"; empty when there was none
    HeaderList headers; ///< in the order received
    QByteArray body;    ///< de-chunked when the client sent it chunked

    /// The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    /// The query decoded the way a PHP server decodes it ("+" is a space, %XX a byte).
    QList<std::pair<QString, QString>> queryItems() const;
    QString queryValue(const QString &key) const;
    /// An application/x-www-form-urlencoded body decoded likewise.
    QList<std::pair<QString, QString>> formFields() const;
    /// The path with %XX decoded.
    QString decodedPath() const;
};

/// What the server answers and how it delivers it.
struct HttpResponse
{
    int status = 200;
    QByteArray reason;  ///< empty: the standard phrase of the status
    HeaderList headers; ///< Content-Length is added unless chunked or already given
    QByteArray body;

    int delayMs = 0;           ///< wait before sending anything
    int pieceSize = 0;         ///< > 0: write the body in pieces of this many bytes ...
    int pieceDelayMs = 0;      ///< ... with this pause between them
    bool chunked = false;      ///< Transfer-Encoding: chunked (pieces become chunks)
    bool closeMidBody = false; ///< announce the full length, send half the body, close
    bool noLength = false;     ///< no Content-Length: the body ends where the connection closes
    bool silent = false;       ///< accept the request and never answer

    HttpResponse &header(const QByteArray &name, const QByteArray &value);

    /// An OCS envelope: <ocs><meta>status, statuscode, message[, totalitems, itemsperpage]</meta>
    /// <data>data</data></ocs>, served as text/xml. `data` is inserted as XML, `message` as
    /// text (escaped); totalItems/itemsPerPage < 0 are left out.
    static HttpResponse ocs(const QByteArray &data, int statusCode = 100,
                            const QByteArray &message = {}, int totalItems = -1,
                            int itemsPerPage = -1);
    /// A redirection to `location` (relative or absolute); an empty location sends no header.
    static HttpResponse redirect(int status, const QByteArray &location);
    static HttpResponse text(int status, const QByteArray &body,
                             const QByteArray &contentType = "text/plain");
};

using Handler = std::function<HttpResponse(const HttpRequest &)>;

/// The server. Routes match the raw path exactly (no query); a request that matches no route
/// gets 404. All members may be called from any thread, except close() and the destructor from
/// a handler of a server that runs in its own thread.
class OcsServer : public QObject
{
    Q_OBJECT

public:
    explicit OcsServer(QObject *parent = nullptr);
    ~OcsServer() override;

    /// Listens on 127.0.0.1 on `port` (0: a free port) in the calling thread's event loop.
    bool listen(quint16 port = 0);
    /// Listens on a thread of its own, so that it answers while the calling thread blocks and
    /// its work does not count against the client's.
    bool listenInThread(quint16 port = 0);
    void close();

    quint16 port() const;
    /// http://127.0.0.1:PORT/
    QUrl baseUrl() const;
    /// baseUrl() with the path appended ("ocs/v1/" gives http://127.0.0.1:PORT/ocs/v1/).
    QUrl url(const QString &path) const;

    /// Answers every method on `path` with `response`.
    void route(const QByteArray &path, const HttpResponse &response);
    /// Answers `method` ("" for any) on `path` through `handler`; a route for the exact method
    /// wins over one for any, and a second route for the same method and path replaces the first.
    void route(const QByteArray &method, const QByteArray &path, Handler handler);
    /// Answers every path that starts with `prefix` and has no exact route through `handler`;
    /// the longest matching prefix wins.
    void routePrefix(const QByteArray &prefix, Handler handler);
    /// Forgets the routes and the credentials that requireBasicAuth() asked for.
    void clearRoutes();

    /// Requests under `pathPrefix` need HTTP Basic credentials `user`:`password`; others get
    /// 401 with WWW-Authenticate: Basic realm="realm" and an empty body.
    void requireBasicAuth(const QByteArray &pathPrefix, const QByteArray &user,
                          const QByteArray &password, const QByteArray &realm = "OCS");

    /// Every request received so far, in order of arrival.
    QList<HttpRequest> requests() const;
    HttpRequest lastRequest() const;
    int requestCount() const;
    void clearRequests();
    /// Connections accepted so far (keep-alive reuse keeps this low).
    int connectionCount() const;

Q_SIGNALS:
    /// Emitted from the server's thread after a request has been recorded (with
    /// listenInThread(), connect with Qt::QueuedConnection to receive it in the test thread).
    void requestReceived();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace LocalOcs

#endif
