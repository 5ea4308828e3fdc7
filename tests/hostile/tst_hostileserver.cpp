// A server that misbehaves on purpose, one way per row, against a GET of a list, a GET of one
// record and a POST with credentials: every job finishes exactly once, in bounded time, with the
// outcome the row names, and nothing is read from disk. The "Hostile servers" table of
// docs/reliability.md lists what each case ends with.

#include "jobfixture.h"
#include "rawserver.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/provider.h>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// A status code column value: the outcome is a failure of either kind.
constexpr int EitherFailure = -2;

// The request a row is tried with: run() maps each value to one provider call, and answers_data()
// adds one row per value for every case.
enum class Job { List, Item, Write };

// The three constants are defined in this order because Document is built from the other two at
// start-up. The document ends in exactly 40 bytes from the name tag on, so the rows that drop 40
// bytes cut it right after the id: the status is complete, the category is not.
const QByteArray Meta = "<meta><status>ok</status><statuscode>100</statuscode><message/></meta>";
const QByteArray OneCategory = "<category><id>1</id><name>one</name></category>";
const QByteArray Document =
    "<?xml version=\"1.0\"?><ocs>" + Meta + "<data>" + OneCategory + "</data></ocs>";

/// Writes `bytes` one at a time, `gapMs` apart, while the socket lives.
void trickle(QTcpSocket *socket, const QByteArray &bytes, int gapMs)
{
    // An empty rest ends the chain of timers.
    if (bytes.isEmpty()) {
        return;
    }
    // The socket is the timer's context, so a timer still pending when the socket is destroyed
    // never fires and the lambda does not touch a dead pointer.
    QTimer::singleShot(gapMs, socket, [socket, bytes, gapMs] {
        socket->write(bytes.left(1));
        trickle(socket, bytes.mid(1), gapMs);
    });
}

/// A 200 OK whose body is `size` bytes: an OCS envelope around one record and a comment that
/// fills the rest, written a megabyte at a time as the socket drains.
void streamLargeBody(QTcpSocket *socket, qint64 size)
{
    // Head, filler and tail together make up exactly the announced size. The filler sits in an XML
    // comment, so however large the body, it holds one record.
    const QByteArray head = "<?xml version=\"1.0\"?><ocs>" + Meta + "<data>" + OneCategory + "<!--";
    const QByteArray tail = "--></data></ocs>";
    socket->write(RawServer::answer("200 OK", QByteArray(),
                                    "Content-Type: text/xml\r\n"
                                    "Content-Length: " +
                                        QByteArray::number(size) + "\r\n",
                                    false));
    socket->write(head);
    // The filler bytes still to write. The count is shared because the connection below keeps its
    // own copy of the lambda, and both copies must count down the same number. It assumes a size
    // of at least head plus tail: a negative start would read as already finished.
    auto left = std::make_shared<qint64>(size - head.size() - tail.size());
    const QByteArray filler(1 << 20, 'x');
    const auto more = [socket, left, filler, tail] {
        // Two reasons to write nothing: -1 says the tail has gone out, and a backlog above 4 MiB
        // says the client is behind. In the second case bytesWritten comes again as the backlog
        // drains, so the stream cannot stall. Without the limit the whole body would pile up in
        // this process, whose memory is being measured.
        if (*left < 0 || socket->bytesToWrite() > 4 * filler.size()) {
            return;
        }
        const qint64 now = qMin<qint64>(*left, filler.size());
        socket->write(filler.constData(), now);
        *left -= now;
        // Zero and -1 are different states: at zero the tail is due, and -1 keeps later
        // bytesWritten signals from sending it again.
        if (*left == 0) {
            socket->write(tail);
            *left = -1;
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    // Sends the first piece; from here on the signal drives the rest.
    more();
}

// The highest resident size the process has had so far, in kB, or -1 if it cannot be read. It is a
// high-water mark, so the difference of two readings shows only growth beyond the earlier peak,
// not memory taken and released below it.
qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // For a line such as "VmHWM:   5120 kB" this drops the six characters of the label,
            // trims to "5120 kB" and returns 5120.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

} // namespace

// The declarations let the test table store these types in its columns. The macro has to stand at
// global scope, after the types are complete.
Q_DECLARE_METATYPE(Job)
Q_DECLARE_METATYPE(RawServer::Handler)

class HostileServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void largeBody();
    void answers_data();
    void answers();

private:
    /// Starts the job of the row on the provider and runs it to its end.
    JobOutcome run(Job job, QList<Category> *categories = nullptr);

    // One server listens for the whole run; only its handler changes from row to row.
    RawServer m_server;
    QTemporaryDir m_dir;
    QString m_secretFile;
    std::unique_ptr<QtPlatformDependent> m_platform;
    // Owned by the test, not by the platform it is installed in: cleanup() deletes it.
    QNetworkAccessManager *m_manager = nullptr;
    Provider m_provider;
};

void HostileServerTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_secretFile = m_dir.filePath(QStringLiteral("secret.xml"));
    QFile secret(m_secretFile);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    // The file is itself a good OCS answer, with the category's name as the marker. A job that
    // followed a redirection to it would succeed and show the marker, so a leak cannot pass as a
    // parse error. The replacement works on a copy because Document serves the other rows.
    secret.write(QByteArray(Document).replace("one", "TOPSECRET"));
}

void HostileServerTest::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();
    m_server.clear();
    m_platform = std::make_unique<QtPlatformDependent>();
    // The application's own manager, as an application may install one: redirections left to
    // the jobs as the platform's own managers do, and a short transfer timeout so that silence
    // ends fast.
    m_manager = new QNetworkAccessManager;
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Long enough for the one-second gaps of the trickled body, short enough for a silent server
    // to end well inside the ten seconds that answers() allows.
    m_manager->setTransferTimeout(2000);
    m_platform->setNetworkAccessManager(m_manager);
    m_provider = localProvider(m_platform.get(), m_server.url(QStringLiteral("ocs/v1/")));
    // Saved anew for each row, since the platform that keeps them is new as well.
    m_provider.saveCredentials(QStringLiteral("mara"), QStringLiteral("quill"));
}

void HostileServerTest::cleanup()
{
    // The order is from user to used: the provider refers to the platform, and the platform to the
    // manager, so each goes before what it points to.
    m_provider = Provider();
    m_platform.reset();
    delete m_manager;
    m_manager = nullptr;
}

// Only a list job fills `categories`, and only if the caller passed a list; for the other kinds
// the caller's list stays as it was.
JobOutcome HostileServerTest::run(Job job, QList<Category> *categories)
{
    switch (job) {
    case Job::List: {
        QList<Category> items;
        const JobOutcome outcome = runList(m_provider.requestCategories(), items);
        if (categories) {
            *categories = items;
        }
        return outcome;
    }
    case Job::Item:
        return runJob(m_provider.requestContent(QStringLiteral("1")));
    case Job::Write:
        return runJob(m_provider.voteForContent(QStringLiteral("1"), 80));
    }
    return {};
}

// 200 MB in one answer: the job reads it to its end, and the memory it takes at its peak stays
// bounded. Today the reply buffer, its copy, the decoded text and the reader's token text of the
// filler exist at once (8.3 times the body, 10 with the sanitizers); reading the bytes directly
// brings this towards the body's own size, and the bound here goes down with it.
void HostileServerTest::largeBody()
{
    // 209,715,200 bytes. Being constexpr, it can be used in the handler below without a capture.
    constexpr qint64 Size = 200 * 1024 * 1024;
    m_server.setHandler(
        [](QTcpSocket *socket, const RawRequest &) { streamLargeBody(socket, Size); });
    const qint64 before = peakResidentKb();
    QList<Category> categories;
    const JobOutcome outcome = run(Job::List, &categories);
    // Both readings are in kB, hence the factor. Other allocations of the process in between count
    // too, as the mark is not per job.
    const qint64 growth = (peakResidentKb() - before) * 1024;
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // One record shows that the reader got past the filler and did not take it for data.
    QCOMPARE(categories.size(), 1);
    qInfo("peak resident memory grew by %.2f times the body", double(growth) / double(Size));
    // The bound is 2,516,582,400 bytes, more than a 32-bit int holds; the 64-bit type of Size
    // keeps the product right.
    QVERIFY2(growth < 12 * Size, qPrintable(QString::number(growth)));
}

void HostileServerTest::answers_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<RawServer::Handler>("handler");
    QTest::addColumn<Metadata::Error>("error");
    QTest::addColumn<int>("statusCode"); // -1: not checked
    QTest::addColumn<int>("records");    // for the list; -1: not checked

    using R = RawRequest;
    using S = QTcpSocket;
    const auto answer = [](const QByteArray &status, const QByteArray &body,
                           const QByteArray &headers = "Content-Type: text/xml\r\n") {
        return
            [=](S *socket, const R &) { socket->write(RawServer::answer(status, body, headers)); };
    };
    const QByteArray html = "<!DOCTYPE html><html><body><p>Oops<br></p></body></html>";
    QByteArray deep = "<?xml version=\"1.0\"?><ocs>" + Meta + "<data><category><id>1</id>";
    deep += QByteArray("<x>").repeated(100000) + QByteArray("</x>").repeated(100000);
    deep += "</category></data></ocs>";
    const QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE ocs [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
        "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
        "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
        "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
        "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
        "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
        "]><ocs><meta><status>ok</status><message>&g;</message><statuscode>100</statuscode></meta>"
        "<data><category><id>1</id><name>&g;</name></category></data></ocs>";
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE ocs [<!ENTITY secret SYSTEM \"" +
                                QUrl::fromLocalFile(m_secretFile).toEncoded() + "\">]><ocs>" +
                                Meta +
                                "<data><category><id>1</id><name>&secret;</name></category>"
                                "</data></ocs>";
    QByteArray invalidUtf8 = Document;
    invalidUtf8.replace("one", "o\xff\xfe\xc3(ne\xed\xa0\x80");
    const QByteArray fileUrl = QUrl::fromLocalFile(m_secretFile).toEncoded();

    struct Case
    {
        const char *name;
        RawServer::Handler handler;
        // Outcome of the list and item GETs, and of the POST.
        Metadata::Error getError;
        Metadata::Error postError;
        int statusCode;
        int records;
    };
    const QList<Case> cases{
        {"connection reset before the headers",
         [](S *socket, const R &) { RawServer::reset(socket); }, Metadata::TransportError,
         Metadata::TransportError, 0, 0},
        {"close in the middle of the body",
         [](S *socket, const R &) {
             const QByteArray full = RawServer::answer("200 OK", Document);
             socket->write(full.left(full.size() - 40));
             socket->disconnectFromHost();
         },
         Metadata::TransportError, Metadata::TransportError, -1, 0},
        {"close in the middle of a body without a length",
         [](S *socket, const R &) {
             socket->write(RawServer::answer("200 OK", Document.left(Document.size() - 40),
                                             "Content-Type: text/xml\r\nConnection: close\r\n",
                                             false));
             socket->disconnectFromHost();
         },
         // Qt may take the close for a dropped connection and would then send the write again:
         // the write is sent once, and ends with the cut answer or Qt's re-send error, as Qt's
         // reading and the close race.
         Metadata::StatusError, Metadata::TransportError, 100, -1},
        {"silence after accept", [](S *, const R &) {}, Metadata::TransportError,
         Metadata::TransportError, 0, 0},
        {"body trickled a byte a second past the timeout",
         [](S *socket, const R &) {
             const QByteArray full = RawServer::answer("200 OK", Document);
             socket->write(full.left(full.size() - 3));
             trickle(socket, full.right(3), 1000);
         },
         Metadata::Success, Metadata::Success, 100, 1},
        {"301 loop",
         [](S *socket, const R &request) {
             socket->write(RawServer::answer("301 Moved Permanently", QByteArray(),
                                             "Location: " + request.target + "\r\n"));
         },
         Metadata::TransportError, Metadata::TransportError, 301, 0},
        {"chain of 60 redirections",
         [](S *socket, const R &request) {
             const int step =
                 request.target.startsWith("/hop/") ? request.target.mid(5).toInt() : 0;
             if (step < 60) {
                 socket->write(
                     RawServer::answer("302 Found", QByteArray(),
                                       "Location: /hop/" + QByteArray::number(step + 1) + "\r\n"));
             } else {
                 socket->write(RawServer::answer("200 OK", Document));
             }
         },
         Metadata::TransportError, Metadata::TransportError, 302, 0},
        {"redirect to a file: URL",
         [fileUrl](S *socket, const R &) {
             socket->write(
                 RawServer::answer("302 Found", QByteArray(), "Location: " + fileUrl + "\r\n"));
         },
         Metadata::TransportError, Metadata::TransportError, 302, 0},
        {"401 on every answer",
         answer("401 Unauthorized", html,
                "Content-Type: text/html\r\nWWW-Authenticate: Basic realm=\"store\"\r\n"),
         Metadata::TransportError, Metadata::TransportError, 401, 0},
        {"404 with an HTML body", answer("404 Not Found", html, "Content-Type: text/html\r\n"),
         Metadata::TransportError, Metadata::TransportError, 404, 0},
        {"500 with an HTML body",
         answer("500 Internal Server Error", html, "Content-Type: text/html\r\n"),
         Metadata::TransportError, Metadata::TransportError, 500, 0},
        {"200 with an HTML page", answer("200 OK", html, "Content-Type: text/html\r\n"),
         Metadata::StatusError, Metadata::StatusError, 0, 0},
        {"truncated XML", answer("200 OK", Document.left(Document.size() - 40)),
         Metadata::StatusError, Metadata::StatusError, 100, -1},
        {"200 with an empty body", answer("200 OK", QByteArray()), Metadata::StatusError,
         Metadata::StatusError, 0, 0},
        {"100,000-deep element nesting", answer("200 OK", deep), Metadata::Success,
         Metadata::Success, 100, 1},
        {"entity expansion", answer("200 OK", laughs), Metadata::StatusError, Metadata::StatusError,
         0, 0},
        // The reference stays unresolved: the record is read without it.
        {"external entity naming a local file", answer("200 OK", external), Metadata::Success,
         Metadata::Success, 100, 1},
        {"invalid UTF-8", answer("200 OK", invalidUtf8), Metadata::Success, Metadata::Success, 100,
         1},
        {"status code 2^40",
         [](S *socket, const R &) {
             socket->write("HTTP/1.1 1099511627776 Huge\r\nContent-Length: " +
                           QByteArray::number(Document.size()) + "\r\n\r\n" + Document);
         },
         Metadata::TransportError, Metadata::TransportError, -1, 0},
        {"Content-Length shorter than the body",
         answer("200 OK", Document,
                "Content-Type: text/xml\r\nContent-Length: " +
                    QByteArray::number(Document.size() - 40) + "\r\n"),
         Metadata::StatusError, Metadata::StatusError, 100, -1},
        {"Content-Length longer than the body, then close",
         [](S *socket, const R &) {
             socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                           QByteArray::number(Document.size() + 400) + "\r\n\r\n" + Document);
             socket->disconnectFromHost();
         },
         Metadata::TransportError, Metadata::TransportError, -1, 0},
    };
    for (const Case &row : cases) {
        QTest::addRow("%s, list", row.name)
            << Job::List << row.handler << row.getError << row.statusCode << row.records;
        QTest::addRow("%s, item", row.name)
            << Job::Item << row.handler << row.getError << row.statusCode << -1;
        QTest::addRow("%s, write", row.name)
            << Job::Write << row.handler << row.postError
            << (row.postError == row.getError ? row.statusCode : EitherFailure) << -1;
    }
}

void HostileServerTest::answers()
{
    QFETCH(Job, job);
    QFETCH(RawServer::Handler, handler);
    QFETCH(Metadata::Error, error);
    QFETCH(int, statusCode);
    QFETCH(int, records);

    m_server.setHandler(handler);
    MessageCapture messages;
    QElapsedTimer clock;
    clock.start();
    QList<Category> categories;
    const JobOutcome outcome = run(job, &categories);
    QVERIFY2(outcome.finishedOnce(), "finished() did not come exactly once within ten seconds");
    // Nothing arrives later either.
    QTest::qWait(50);
    QCOMPARE(outcome.finishedCount, 1);
    QVERIFY(clock.elapsed() < 10000);

    if (statusCode == EitherFailure) {
        QVERIFY(outcome.metadata.error() != Metadata::Success);
        statusCode = -1;
    } else {
        QCOMPARE(outcome.metadata.error(), error);
    }
    // Whatever the server does, a write reaches it once.
    if (job == Job::Write) {
        QCOMPARE(m_server.requests().size(), 1);
    }
    if (statusCode >= 0) {
        QCOMPARE(outcome.metadata.statusCode(), statusCode);
    }
    if (job == Job::List && records >= 0) {
        QCOMPARE(categories.size(), records);
    }
    // Nothing of the local file the answer pointed at reached the job or the log.
    for (const Category &category : std::as_const(categories)) {
        QVERIFY(!category.name().contains(QStringLiteral("TOPSECRET")));
    }
    for (const QString &line : messages.texts(QtWarningMsg)) {
        QVERIFY(!line.contains(QStringLiteral("TOPSECRET")));
        QVERIFY2(line.size() < 16384, "a warning printed more than an excerpt of the answer");
    }
}

// Runs with a QCoreApplication, which gives the sockets and timers an event loop without needing a
// display.
QTEST_GUILESS_MAIN(HostileServerTest)
#include "tst_hostileserver.moc"
