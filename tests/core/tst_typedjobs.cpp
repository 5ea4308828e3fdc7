// The typed jobs and the answer reading of plain POST and PUT jobs, end to end.

#include "jobfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/itemdeletejob.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/itempostjob.h>
#include <Sorvane/itemputjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/putjob.h>

#include <QBuffer>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Runs list, item, POST, PUT and DELETE jobs against a test server and checks the metadata and
// records they deliver. A test first routes an XML answer to a path, then builds a job for that
// path on the fixture's platform and hands it to a run helper, which returns the JobOutcome; item
// results are copied out in a callback. The records come from category(), whose name is derived
// from the id, so a test can tell which one was kept. The last test starts no job and looks only
// at the debug messages written on creation.
QByteArray category(const QByteArray &id)
{
    return "<category><id>" + id + "</id><name>name " + id + "</name></category>";
}

// The order matters: the list test expects 1, 2, 3 and the item test expects the record that comes
// last.
const QByteArray ThreeCategories = category("1") + category("2") + category("3");

} // namespace

class TypedJobsTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void listJob_data();
    void listJob();
    void itemJobTakesTheLastRecord();
    void itemJobsOfEveryVerb_data();
    void itemJobsOfEveryVerb();
    void postAndPutAnswers_data();
    void postAndPutAnswers();
    void onlyListJobsTraceTheirCreation();
};

void TypedJobsTest::listJob_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<Metadata::Error>("error");

    QTest::newRow("three records")
        << ThreeCategories << 100
        << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}
        << Metadata::Success;
    // No records is a valid answer: the list is empty and the job still succeeds.
    QTest::newRow("empty data") << QByteArray() << 100 << QStringList() << Metadata::Success;
    // The records stay readable, but the outcome is the status code's.
    QTest::newRow("failed status")
        << category("9") << 300 << QStringList{QStringLiteral("9")} << Metadata::StatusError;
}

void TypedJobsTest::listJob()
{
    QFETCH(QByteArray, data);
    QFETCH(int, statusCode);
    QFETCH(QStringList, ids);
    QFETCH(Metadata::Error, error);

    // 30 and 10 match no row's record count, so totals computed from the records instead of read
    // from the answer would be noticed.
    service.server.route("/ocs/v1/list", HttpResponse::ocs(data, statusCode, "fine", 30, 10));
    QList<Category> items;
    const JobOutcome outcome =
        runList(new ListJob<Category>(service.platform.get(), service.request("list")), items);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(idsOf(items), ids);
    Metadata metadata = outcome.metadata;
    QCOMPARE(metadata.error(), error);
    QCOMPARE(metadata.statusCode(), statusCode);
    // The text follows the code: "ok" for 100, "failed" for the row with 300.
    QCOMPARE(metadata.statusString(),
             statusCode == 100 ? QStringLiteral("ok") : QStringLiteral("failed"));
    QCOMPARE(metadata.message(), QStringLiteral("fine"));
    QCOMPARE(metadata.totalItems(), 30);
    QCOMPARE(metadata.itemsPerPage(), 10);
    QCOMPARE(metadata.resultingId(), QString());
}

void TypedJobsTest::itemJobTakesTheLastRecord()
{
    service.server.route("/ocs/v1/item", HttpResponse::ocs(ThreeCategories));
    Category result;
    // The callback copies the record out of the job, since the test keeps no pointer to it after
    // the run.
    const JobOutcome outcome = runJob<ItemJob<Category>>(
        new ItemJob<Category>(service.platform.get(), service.request("item")),
        [&result](ItemJob<Category> *job) { result = job->result(); });

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(result.id(), QStringLiteral("3"));
    QCOMPARE(result.name(), QStringLiteral("name 3"));
}

void TypedJobsTest::itemJobsOfEveryVerb_data()
{
    // The verb picks the job class and constructor in the test; the method and body are what the
    // server must have received.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");

    // The space in the field value "x y" must arrive as %20, not as a plus sign.
    QTest::newRow("POST form") << QByteArray("post form") << QByteArray("POST")
                               << QByteArray("name=x%20y");
    QTest::newRow("POST device") << QByteArray("post device") << QByteArray("POST")
                                 << QByteArray("raw");
    QTest::newRow("PUT form") << QByteArray("put form") << QByteArray("PUT")
                              << QByteArray("name=x%20y");
    QTest::newRow("PUT device") << QByteArray("put device") << QByteArray("PUT")
                                << QByteArray("raw");
    QTest::newRow("DELETE") << QByteArray("delete") << QByteArray("DELETE") << QByteArray();
}

void TypedJobsTest::itemJobsOfEveryVerb()
{
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);

    // The id elements of the plain POST and PUT answer play no part in typed jobs.
    service.server.route("/ocs/v1/item", HttpResponse::ocs(category("4") + category("5") +
                                                           "<projectid>p</projectid>"
                                                           "<buildjobid>b</buildjobid>"));
    // The device stays on this stack frame until the run is over. Its data is set before opening
    // because QBuffer ignores setData() while open.
    QBuffer device;
    device.setData("raw");
    QVERIFY(device.open(QIODevice::ReadOnly));
    const QMap<QString, QString> fields{{QStringLiteral("name"), QStringLiteral("x y")}};
    const QNetworkRequest request = service.request("item");
    RecordingPlatform *p = service.platform.get();

    Category result;
    JobOutcome outcome;
    // Generic, so that one callback serves the POST, PUT and DELETE job types.
    const auto keep = [&result](auto *job) { result = job->result(); };
    if (verb == "post form") {
        outcome =
            runJob<ItemPostJob<Category>>(new ItemPostJob<Category>(p, request, fields), keep);
    } else if (verb == "post device") {
        outcome =
            runJob<ItemPostJob<Category>>(new ItemPostJob<Category>(p, request, &device), keep);
    } else if (verb == "put form") {
        outcome = runJob<ItemPutJob<Category>>(new ItemPutJob<Category>(p, request, fields), keep);
    } else if (verb == "put device") {
        outcome = runJob<ItemPutJob<Category>>(new ItemPutJob<Category>(p, request, &device), keep);
    } else {
        // Any verb not named above lands here, so a new row with a mistyped verb would run as a
        // DELETE.
        outcome = runJob<ItemDeleteJob<Category>>(new ItemDeleteJob<Category>(p, request), keep);
    }

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // The answer holds records 4 and 5, and the later one is kept.
    QCOMPARE(result.id(), QStringLiteral("5"));
    // Stays empty although the answer carries both a projectid and a buildjobid.
    QCOMPARE(outcome.metadata.resultingId(), QString());
    QCOMPARE(service.server.lastRequest().method, method);
    QCOMPARE(service.server.lastRequest().body, body);
}

void TypedJobsTest::postAndPutAnswers_data()
{
    QTest::addColumn<bool>("put");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("resultingId");
    QTest::addColumn<Metadata::Error>("error");

    const QByteArray meta = "<meta><statuscode>100</statuscode><message>made</message></meta>";
    // The explicit return type forces a finished QByteArray even where Qt's string builder makes +
    // return an expression that refers to its operands.
    const auto answer = [&meta](const QByteArray &data) -> QByteArray {
        return "<ocs>" + meta + "<data>" + data + "</data></ocs>";
    };
    // Each case becomes two rows, such as "POST nested" and "PUT nested", so both jobs are held to
    // the same reading.
    for (const bool put : {false, true}) {
        const char *verb = put ? "PUT" : "POST";
        QTest::addRow("%s projectid", verb) << put << answer("<projectid>17</projectid>")
                                            << QStringLiteral("17") << Metadata::Success;
        QTest::addRow("%s buildjobid", verb) << put << answer("<buildjobid>b-4</buildjobid>")
                                             << QStringLiteral("b-4") << Metadata::Success;
        // Document order decides, not the element's name: projectid comes second, so "p" replaces
        // "b".
        QTest::addRow("%s both, the later wins", verb)
            << put << answer("<buildjobid>b</buildjobid><projectid>p</projectid>")
            << QStringLiteral("p") << Metadata::Success;
        // The id is found below a wrapping element too, not just directly under data.
        QTest::addRow("%s nested", verb)
            << put << answer("<project><projectid>deep</projectid></project>")
            << QStringLiteral("deep") << Metadata::Success;
        // The same element beside data instead of inside it must be ignored, without turning the
        // outcome into an error.
        QTest::addRow("%s outside data", verb)
            << put << QByteArray("<ocs>" + meta + "<projectid>no</projectid><data/></ocs>")
            << QString() << Metadata::Success;
        // Without a status code of 100 the outcome is an error, yet the id is still read.
        QTest::addRow("%s no meta", verb)
            << put << QByteArray("<ocs><data><projectid>7</projectid></data></ocs>")
            << QStringLiteral("7") << Metadata::StatusError;
    }
}

void TypedJobsTest::postAndPutAnswers()
{
    QFETCH(bool, put);
    QFETCH(QByteArray, answer);
    QFETCH(QString, resultingId);
    QFETCH(Metadata::Error, error);

    // Sent as raw text because the rows vary the envelope itself, down to leaving out meta.
    service.server.route("/ocs/v1/create", HttpResponse::text(200, answer, "text/xml"));
    const QNetworkRequest request = service.request("create");
    RecordingPlatform *p = service.platform.get();
    // The two job pointers share no type the conditional operator could pick by itself, hence the
    // casts to the base class.
    BaseJob *job = put ? static_cast<BaseJob *>(new PutJob(p, request, QByteArray("x=1")))
                       : static_cast<BaseJob *>(new PostJob(p, request, QByteArray("x=1")));

    const JobOutcome outcome = runJob(job);

    QVERIFY(outcome.finishedOnce());
    Metadata metadata = outcome.metadata;
    QCOMPARE(metadata.error(), error);
    QCOMPARE(metadata.resultingId(), resultingId);
    // The one failing case has no meta element, so it has no message to compare.
    if (error == Metadata::Success) {
        QCOMPARE(metadata.message(), QStringLiteral("made"));
    }
}

void TypedJobsTest::onlyListJobsTraceTheirCreation()
{
    // Must exist before the jobs do, since the message is written while the job is created.
    DebugCapture messages;
    const QNetworkRequest request = service.request("traced");

    // Deleted without being started, so no route is needed. The check for silence has to come
    // before the list job writes its line.
    delete new ItemJob<Category>(service.platform.get(), request);
    QVERIFY(messages.messages().isEmpty());
    delete new ListJob<Category>(service.platform.get(), request);

    const QList<MessageCapture::Message> written = messages.messages();
    // QCOMPARE leaves the function on a mismatch, so first() below is never reached with an empty
    // list.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().type, QtDebugMsg);
    QCOMPARE(written.first().category, QStringLiteral("velk.sorvane.jobs"));
    // QUrl("...") is the form in which QDebug prints a QUrl.
    QCOMPARE(written.first().text,
             QStringLiteral("creating list job: QUrl(\"%1\")").arg(request.url().toString()));
}

// The jobs need a core application and its event loop, but no GUI.
QTEST_GUILESS_MAIN(TypedJobsTest)
#include "tst_typedjobs.moc"
