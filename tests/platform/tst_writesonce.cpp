// Writes reach the server once: Qt sends a request again by itself when its connection closes
// before an answer, which for a vote or a message means doing it twice.

#include "jobfixture.h"
#include "qtplatformdependent_p.h"
#include "rawserver.h"
#include "strictsuite.h"
#include "writebody_p.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

class WritesOnceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnUnexpectedWarnings(); }
    void closedWithoutAnswer_data();
    void closedWithoutAnswer();
    void bareManagerSendsAgain();
    void bodyIsNotRewound();
};

void WritesOnceTest::closedWithoutAnswer_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("POST") << QByteArray("POST");
    QTest::newRow("PUT") << QByteArray("PUT");
    QTest::newRow("DELETE") << QByteArray("DELETE");
}

// The server reads the whole request and closes the connection without a word.
void WritesOnceTest::closedWithoutAnswer()
{
    QFETCH(QByteArray, verb);
    RawServer server;
    QVERIFY(server.listen());
    server.setHandler([](QTcpSocket *socket, const RawRequest &) { socket->close(); });
    QtPlatformDependent platform;
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/content/vote/7")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = verb == "DELETE" ? QByteArray() : QByteArray("vote=80");
    QNetworkReply *reply = verb == "POST"  ? platform.post(request, body)
                           : verb == "PUT" ? platform.put(request, body)
                                           : platform.deleteResource(request);
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));

    QVERIFY(reply->error() != QNetworkReply::NoError);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().constFirst().method, verb);
    QCOMPARE(server.requests().constFirst().body, body);
    delete reply;
}

// What the body stops: a manager of its own, given the bytes, sends the POST again.
void WritesOnceTest::bareManagerSendsAgain()
{
    RawServer server;
    QVERIFY(server.listen());
    server.setHandler([](QTcpSocket *socket, const RawRequest &) { socket->close(); });
    QNetworkAccessManager manager;
    QNetworkRequest request(server.url(QStringLiteral("ocs/v1/content/vote/7")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager.post(request, QByteArray("vote=80"));
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
    QVERIFY(reply->error() != QNetworkReply::NoError);
    // Qt 6.4: the first request and one more (its reconnection attempt).
    qInfo() << "a bare manager sent the POST" << server.requests().size() << "times";
    QVERIFY2(server.requests().size() > 1, "Qt no longer sends a closed write again");
    delete reply;
}

void WritesOnceTest::bodyIsNotRewound()
{
    Internal::SingleSendBody body(QByteArrayLiteral("vote=80"));
    QCOMPARE(body.read(4), QByteArray("vote"));
    QVERIFY(!body.reset());
    QVERIFY(!body.seek(0));
    QVERIFY(body.seek(6));
    QCOMPARE(body.readAll(), QByteArray("0"));
}

QTEST_MAIN(WritesOnceTest)
#include "tst_writesonce.moc"
