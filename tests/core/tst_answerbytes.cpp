// The typed jobs read an answer's bytes; whatever the bytes hold, they read exactly what reading
// the decoded text gives: the same records, outcome and warnings.

#include "jobfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/getjob.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// A table of raw bodies is served by the local server, and the same bytes are read along two paths
// that must agree. Category::Parser reads the decoded text to give the expected records, metadata
// and warnings; a ListJob and an ItemJob then fetch the bytes and are compared with that. A
// TextJob fetches them once more and must be handed the decoded text itself. Both tests draw on
// one table, so a row added there is checked for the typed jobs and for the derived one.
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"%1\"?>\n";

// Only the declaration names the encoding: the document is appended byte for byte and not
// converted to it. The constant is copied first because replace() changes the array it is called
// on.
QByteArray declared(const QByteArray &encoding, const QByteArray &document)
{
    return QByteArray(Declaration).replace("%1", encoding) + document;
}

// Names are split at '|' and numbered from 1, so "A|B" gives ids 1 and 2. They go in unescaped,
// which lets a row place invalid bytes in the text; a name holding '<' or '&' would change the
// markup instead.
QByteArray categories(const QByteArray &names)
{
    QByteArray data;
    int id = 0;
    for (const QByteArray &name : names.split('|')) {
        data += "<category><id>" + QByteArray::number(++id) + "</id><name>" + name +
                "</name></category>";
    }
    return HttpResponse::ocs(data, 100, "fine", 7).body;
}

// The answer as the jobs see it: up to its first zero byte.
QByteArray cutAtZero(const QByteArray &body)
{
    const qsizetype zero = body.indexOf('\0');
    // The zero itself is left out: "ab\0cd" gives "ab", and a zero in front gives an empty array.
    return zero < 0 ? body : body.first(zero);
}

// What a reading of the text leaves, to compare with what a job delivered.
struct Reading
{
    QList<Category> items;
    Metadata metadata;
    QStringList warnings;
};

void compareMetadata(const Metadata &actual, const Metadata &expected)
{
    QCOMPARE(actual.error(), expected.error());
    QCOMPARE(actual.statusCode(), expected.statusCode());
    QCOMPARE(actual.statusString(), expected.statusString());
    // A body with no OCS document in it fails with a job's account of what came instead,
    // which a reading of the text alone cannot give.
    if (expected.error() == Metadata::StatusError && expected.statusCode() == 0 &&
        expected.statusString().isEmpty() && expected.message().isEmpty() &&
        actual.message().startsWith(QLatin1String("the server answered HTTP 200 with "))) {
        QVERIFY(!actual.message().contains(QLatin1String("<ocs")));
    } else {
        QCOMPARE(actual.message(), expected.message());
    }
    QCOMPARE(actual.totalItems(), expected.totalItems());
}

// A job an application derives itself: it keeps receiving the decoded text.
class TextJob : public GetJob
{
public:
    using GetJob::GetJob;
    QString text;

protected:
    void parse(const QString &xml) override { text = xml; }
};

} // namespace

class AnswerBytesTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsTheText_data();
    void readsAsTheText();
    // Qt Test finds rows by the name of the test function plus _data, so this forwarding is what
    // gives the second test the same table.
    void derivedJobsReceiveTheText_data() { readsAsTheText_data(); }
    void derivedJobsReceiveTheText();
};

void AnswerBytesTest::readsAsTheText_data()
{
    QTest::addColumn<QByteArray>("body");

    // The names hold characters of two, three and four bytes. Splitting at '|' cannot cut one of
    // them, because the bytes of a multi-byte UTF-8 character are all 0x80 or above.
    const QByteArray names = "Mara Quill|Zo\xC3\xAB \xC3\x84mber|\xE2\x82\xAC \xF0\x9F\x8C\xB2";
    const QByteArray plain = categories(names);
    QTest::newRow("no declaration") << plain;
    QTest::newRow("declared UTF-8") << declared("UTF-8", plain);
    QTest::newRow("declared utf8") << declared("utf8", plain);
    QTest::newRow("declaration without encoding") << "<?xml version=\"1.0\"?>" + plain;
    // A reader of bytes would follow these names; the text reader ignores them.
    QTest::newRow("declared ISO-8859-1") << declared("ISO-8859-1", plain);
    QTest::newRow("declared UTF-16") << declared("UTF-16", plain);
    QTest::newRow("declared unknown encoding") << declared("x-made-up", plain);
    QTest::newRow("declared in single quotes") << "<?xml version='1.0' encoding='latin1'?>" + plain;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + plain;
    QTest::newRow("byte order mark and declaration")
        << "\xEF\xBB\xBF" + declared("ISO-8859-1", plain);
    // Invalid UTF-8 reads as replacement characters, not as an error of the reader.
    QTest::newRow("invalid byte") << categories("Mara \xFF Quill|Len");
    // E2 announces three bytes, but a space stands where the third should be.
    QTest::newRow("cut sequence") << categories("Mara \xE2\x82 Quill");
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 may not encode.
    QTest::newRow("encoded surrogate") << categories("Mara \xED\xA0\x80 Quill");
    // C0 AF spells '/' (2F) in two bytes where one is enough.
    QTest::newRow("overlong form") << categories("Mara \xC0\xAF Quill");
    // This row and the next stand on either side of a limit: E0 9F BF would be U+07FF, which fits
    // in two bytes, while E0 A0 80 is U+0800, the first that needs three.
    QTest::newRow("overlong three-byte form") << categories("Mara \xE0\x9F\xBF Quill");
    QTest::newRow("lowest three-byte form") << categories("Mara \xE0\xA0\x80 Quill");
    QTest::newRow("highest code point") << categories("Mara \xF4\x8F\xBF\xBF Quill");
    // F4 90 80 80 would be U+110000, one past the U+10FFFF of the row before.
    QTest::newRow("past the highest code point") << categories("Mara \xF4\x90\x80\x80 Quill");
    // F0 announces four bytes, but the name's end tag follows at once and must still be read as
    // markup.
    QTest::newRow("lead byte without its sequence") << categories("Mara Quill \xF0");
    // The answer ends at its first zero byte.
    QTest::newRow("zero byte after the document") << plain + '\0' + "<ocs>";
    QByteArray zeroInData = plain;
    // The records before the zero are complete; what the cut takes away is the end of the data
    // section.
    zeroInData.insert(zeroInData.indexOf("</data>"), '\0');
    QTest::newRow("zero byte inside data") << zeroInData;
    QTest::newRow("zero byte first") << '\0' + plain;
    QTest::newRow("invalid byte after the zero byte") << plain + '\0' + "\xFF<ocs>";
    QTest::newRow("zero byte inside a character")
        << categories(QByteArray("Mara \xE2\0\x82\xAC", 9));
    QTest::newRow("zero byte after an invalid byte")
        << categories(QByteArray("Mara \xFF\0 Quill", 13));
    QTest::newRow("cut inside a record") << plain.left(plain.indexOf("</category>"));
    QTest::newRow("not XML") << QByteArray("Service unavailable");
    QTest::newRow("three bytes") << QByteArray("<a>");
    QTest::newRow("empty") << QByteArray();
    // Large answers are read a piece at a time; a piece may end inside a character.
    QByteArray many = "Mara Quill";
    // The counter and the id grow from one digit to five, so a record takes 59 to 67 bytes and
    // characters fall at shifting offsets. Together they pass 700,000 bytes.
    for (int i = 0; i < 12000; ++i) {
        many += "|Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x8C\xB2 " + QByteArray::number(i);
    }
    const QByteArray large = categories(many);
    QTest::newRow("large") << large;
    QTest::newRow("large, declared ISO-8859-1") << declared("ISO-8859-1", large);
    QTest::newRow("large, invalid byte at the end") << large + "\xFF";
    QTest::newRow("large, cut") << large.first(large.size() - 40);
    // The warning about a broken answer shows the document, passwords masked.
    QTest::newRow("broken with a password")
        << QByteArray("<ocs><data><category><id>1</id><password>hush</password><name>x</nam>");
}

void AnswerBytesTest::readsAsTheText()
{
    QFETCH(QByteArray, body);
    service.server.route("/ocs/v1/list", HttpResponse::text(200, body, "text/xml"));
    // The cut comes before the decoding, since fromUtf8() would keep a zero byte as an ordinary
    // character.
    const QString text = QString::fromUtf8(cutAtZero(body));

    Reading expectedList;
    Reading expectedItem;
    Category expectedResult;
    {
        // The block ends the capture with the reading it belongs to, so warnings of one reading
        // are not counted for the next.
        MessageCapture capture;
        Category::Parser listParser;
        expectedList.items = listParser.parseList(text);
        expectedList.metadata = listParser.metadata();
        expectedList.warnings = capture.texts(QtWarningMsg);
    }
    {
        MessageCapture capture;
        Category::Parser itemParser;
        expectedResult = itemParser.parse(text);
        expectedItem.metadata = itemParser.metadata();
        expectedItem.warnings = capture.texts(QtWarningMsg);
    }

    {
        MessageCapture capture;
        QList<Category> items;
        const JobOutcome outcome =
            runList(new ListJob<Category>(service.platform.get(), service.request("list")), items);
        QVERIFY(outcome.finishedOnce());
        QCOMPARE(items, expectedList.items);
        compareMetadata(outcome.metadata, expectedList.metadata);
        QCOMPARE(capture.texts(QtWarningMsg), expectedList.warnings);
    }
    {
        MessageCapture capture;
        Category result;
        const JobOutcome outcome =
            runJob(new ItemJob<Category>(service.platform.get(), service.request("list")),
                   [&result](ItemJob<Category> *job) { result = job->result(); });
        QVERIFY(outcome.finishedOnce());
        QCOMPARE(result, expectedResult);
        compareMetadata(outcome.metadata, expectedItem.metadata);
        QCOMPARE(capture.texts(QtWarningMsg), expectedItem.warnings);
    }
}

void AnswerBytesTest::derivedJobsReceiveTheText()
{
    QFETCH(QByteArray, body);
    service.server.route("/ocs/v1/list", HttpResponse::text(200, body, "text/xml"));
    QString received;
    const JobOutcome outcome = runJob(new TextJob(service.platform.get(), service.request("list")),
                                      [&received](TextJob *job) { received = job->text; });
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(received, QString::fromUtf8(cutAtZero(body)));
}

// The guiless main creates a QCoreApplication, which gives the network code its event loop without
// needing a display.
QTEST_GUILESS_MAIN(AnswerBytesTest)
#include "tst_answerbytes.moc"
