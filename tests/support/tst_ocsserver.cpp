// The local server checked with a plain QNetworkAccessManager and a raw socket, so that the
// suites built on it can trust what it records and how it answers.

#include "ocsserver.h"
#include "strictsuite.h"

#include <memory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using LocalOcs::HttpRequest;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

// Each test registers routes on one shared server, sends requests through one shared manager, then
// compares both the reply and what the server recorded. The server starts listening once for the
// whole suite, while routes and recorded requests are cleared after each test. The manager lives
// on between tests, so a connection may be reused from one to the next. The pipelining test alone
// builds its own server and talks to it through a bare socket, because it needs control over the
// exact bytes.
class TestOcsServer : public QObject
{
    Q_OBJECT

    OcsServer server;
    QNetworkAccessManager manager;

    using Reply = std::unique_ptr<QNetworkReply>;

    // Takes ownership of the reply and hands it back once it has ended, so it is deleted when the
    // caller's Reply goes out of scope.
    Reply finished(QNetworkReply *reply)
    {
        // A reply that has already ended will not emit finished() again, and waiting for it would
        // cost the full ten seconds.
        if (!reply->isFinished()) {
            QSignalSpy spy(reply, &QNetworkReply::finished);
            // wait() runs the event loop, which the manager needs to make progress. Its result is
            // dropped: after a timeout the unfinished reply goes back and the caller's own checks
            // decide.
            spy.wait(10000);
        }
        return Reply(reply);
    }
    Reply get(const QString &path)
    {
        return finished(manager.get(QNetworkRequest(server.url(path))));
    }

private Q_SLOTS:
    // Qt Test drops the failOnWarning() patterns after each test function, so they are set again
    // here rather than once in initTestCase().
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase() { QVERIFY(server.listen()); }
    void cleanup()
    {
        server.clearRoutes();
        server.clearRequests();
    }

    void recordsTheRequest()
    {
        server.route("/ocs/v1/items", HttpResponse::text(201, "made"));
        // The keys are deliberately out of alphabetical order, so a query that was sorted or
        // rebuilt on the way would not compare equal.
        QNetworkRequest request(server.url(QStringLiteral("ocs/v1/items?b=2&a=1")));
        request.setRawHeader("X-First", "one");
        request.setRawHeader("X-Second", "two");
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        const Reply reply = finished(manager.post(request, QByteArray("name=a%20b&x")));

        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        QCOMPARE(reply->readAll(), QByteArray("made"));
        QCOMPARE(server.requestCount(), 1);
        const HttpRequest received = server.lastRequest();
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.path, QByteArray("/ocs/v1/items"));
        QCOMPARE(received.query, QByteArray("b=2&a=1"));
        QCOMPARE(received.body, QByteArray("name=a%20b&x"));
        // Sent as "X-First" and looked up in lower case: header() must ignore case, while the loop
        // below needs the names stored as they were sent.
        QCOMPARE(received.header("x-first"), QByteArray("one"));
        qsizetype first = -1, second = -1;
        for (qsizetype i = 0; i < received.headers.size(); ++i) {
            if (received.headers.at(i).first == "X-First")
                first = i;
            if (received.headers.at(i).first == "X-Second")
                second = i;
        }
        // Other headers may stand between the two, so only their relative order is checked. A
        // missing X-Second leaves second at -1, which fails first < second as well.
        QVERIFY(first >= 0 && first < second);
        using Pairs = QList<std::pair<QString, QString>>;
        // "%20" becomes a space, and "x", which has no equals sign, still yields a pair with an
        // empty value.
        QCOMPARE(received.formFields(), (Pairs{{QStringLiteral("name"), QStringLiteral("a b")},
                                               {QStringLiteral("x"), {}}}));
    }

    void unknownPathIs404()
    {
        const Reply reply = get(QStringLiteral("nowhere"));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }

    void keepsConnectionsAlive()
    {
        server.route("/ping", HttpResponse::text(200, "pong"));
        // The manager may still hold a connection from an earlier test, so the difference is 0
        // when it is reused and 1 when a new one is opened.
        const int before = server.connectionCount();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(get(QStringLiteral("ping"))->readAll(), QByteArray("pong"));
        QCOMPARE(server.requestCount(), 3);
        QVERIFY(server.connectionCount() - before <= 1);
    }

    void deliversBodies_data()
    {
        QTest::addColumn<int>("pieceSize");
        QTest::addColumn<bool>("chunked");
        QTest::newRow("whole") << 0 << false;
        QTest::newRow("pieces") << 4 << false;
        QTest::newRow("chunked") << 0 << true;
        QTest::newRow("chunked pieces") << 5 << true;
    }
    void deliversBodies()
    {
        QFETCH(int, pieceSize);
        QFETCH(bool, chunked);
        // The explicit length keeps the zero byte and what follows; without it the text would end
        // after "zero". 18 is a multiple of neither 4 nor 5, so a body cut at those sizes ends in
        // a short piece.
        HttpResponse response = HttpResponse::text(200, QByteArray("zero\0byte and more", 18));
        response.pieceSize = pieceSize;
        response.pieceDelayMs = 5;
        response.chunked = chunked;
        server.route("/body", response);

        const Reply reply = get(QStringLiteral("body"));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), response.body);
        QCOMPARE(reply->rawHeader("Transfer-Encoding"),
                 chunked ? QByteArray("chunked") : QByteArray());
        // The two ways of marking the body's end exclude each other: a chunked answer has no
        // Content-Length, and any other must have one.
        QCOMPARE(reply->hasRawHeader("Content-Length"), !chunked);
    }

    void closeMidBodyFailsAtTheClient()
    {
        HttpResponse response = HttpResponse::text(200, QByteArray(1000, 'x'));
        response.closeMidBody = true;
        server.route("/cut", response);
        const Reply reply = get(QStringLiteral("cut"));
        // Which error the client reports is left open; what matters is that a cut body does not
        // pass for a complete one.
        QVERIFY(reply->error() != QNetworkReply::NoError);
    }

    void basicAuth_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QByteArray() << 401;
        QTest::newRow("wrong") << "Basic " + QByteArray("ann:nope").toBase64() << 401;
        QTest::newRow("right") << "Basic " + QByteArray("ann:s3cret").toBase64() << 200;
    }
    void basicAuth()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        server.route("/ocs/v1/person/self", HttpResponse::ocs("<person/>"));
        server.requireBasicAuth("/ocs/", "ann", "s3cret", "Test realm");
        QNetworkRequest request(server.url(QStringLiteral("ocs/v1/person/self")));
        // The header is set by hand so that the row alone decides what is sent. Nothing answers
        // the manager's authenticationRequired() signal, so a refused request ends with the 401
        // itself.
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        const Reply reply = finished(manager.get(request));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        if (status == 401)
            QCOMPARE(reply->rawHeader("WWW-Authenticate"),
                     QByteArray("Basic realm=\"Test realm\""));
        else
            QVERIFY(reply->readAll().contains("<statuscode>100</statuscode>"));
    }

    void followsRelativeRedirect()
    {
        // The relative target replaces the last path segment: "new?x=1" seen from /old/place
        // becomes /old/new with the query x=1.
        server.route("/old/place", HttpResponse::redirect(302, "new?x=1"));
        server.route("/old/new", HttpResponse::text(200, "here"));
        const Reply reply = get(QStringLiteral("old/place"));
        QCOMPARE(reply->readAll(), QByteArray("here"));
        // QNetworkAccessManager now and then sends the first request twice on a reused
        // connection, so only the ends of the series are certain.
        const QList<HttpRequest> requests = server.requests();
        QCOMPARE(requests.constFirst().path, QByteArray("/old/place"));
        QCOMPARE(requests.constLast().path, QByteArray("/old/new"));
        QCOMPARE(requests.constLast().query, QByteArray("x=1"));
    }

    void decodesQueriesLikePhp_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("value");
        // Splitting has to come before decoding, or the escaped "&" and "=" would cut the value
        // short. Likewise a plain "+" must turn into a space before "%2B" is decoded, or "c++"
        // would lose its plus signs.
        QTest::newRow("escaped") << QByteArray("q=c%2B%2B%20%26%20co%3D1")
                                 << QStringLiteral("c++ & co=1");
        QTest::newRow("plus") << QByteArray("q=a+b") << QStringLiteral("a b");
        QTest::newRow("utf-8") << QByteArray("q=%C3%A9t%C3%A9") << QStringLiteral("\u00e9t\u00e9");
    }
    void decodesQueriesLikePhp()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, value);
        server.route("/q", HttpResponse::text(200, "ok"));
        get(QStringLiteral("q?") + QString::fromLatin1(query));
        // The recorded query stays as it was sent; decoding happens only in queryValue().
        QCOMPARE(server.lastRequest().query, query);
        QCOMPARE(server.lastRequest().queryValue(QStringLiteral("q")), value);
    }

    // Two requests in one write, the first with a chunked body, the second asking to close.
    void answersPipelinedRequestsInOrder()
    {
        // The waitFor...() calls below block this thread without running its event loop, so the
        // server needs a thread of its own to answer.
        OcsServer threaded;
        QVERIFY(threaded.listenInThread());
        threaded.route("", "/echo", [](const HttpRequest &request) {
            return HttpResponse::text(200, request.method + ' ' + request.body);
        });
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, threaded.port());
        QVERIFY(socket.waitForConnected(5000));
        // The chunks of 3 and 2 bytes join to "abcde"; the extension ";ext=1" must not end up in
        // the size or the body.
        socket.write("PUT /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n"
                     "GET /echo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QByteArray received;
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
            received += socket.readAll();
        // The loop also ends when the server closes the connection, so this picks up bytes still
        // buffered at that moment.
        received += socket.readAll();
        // "PUT abcde" is 9 bytes and "GET " with its trailing space is 4, since the second request
        // has no body. Only the second answer announces the close.
        QCOMPARE(received, QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                      "Content-Length: 9\r\n\r\nPUT abcde"
                                      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                      "Content-Length: 4\r\nConnection: close\r\n\r\nGET "));
        QCOMPARE(threaded.requestCount(), 2);
        QCOMPARE(threaded.requests().at(0).body, QByteArray("abcde"));
        QCOMPARE(threaded.connectionCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestOcsServer)
#include "tst_ocsserver.moc"
