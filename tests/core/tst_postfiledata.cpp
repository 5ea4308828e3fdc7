// The multipart/form-data builder, byte for byte, and its body on the wire.

#include "jobfixture.h"
#include "postfiledata_p.h"
#include "strictsuite.h"
#include <Sorvane/postjob.h>

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Builds multipart bodies with PostFileData and compares them with bodies assembled by hand from
// textPart(), filePart() and closing(). The boundary is random, so boundaryOf() reads it back from
// the Content-Type header of request(). Both request() and data() close the body, which is why the
// tests add their parts first and ask for the boundary afterwards; addingAfterClose() breaks that
// order on purpose. This address only fills in the request's URL, as bodyOnTheWire() alone sends
// anything, and does so to a local server.
const QUrl UploadTarget(QStringLiteral("http://127.0.0.1:1/ocs/v1/content/uploaddownload/42"));

/// The boundary that the builder announces in its request.
QByteArray boundaryOf(PostFileData &body)
{
    const QByteArray type = body.request().header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray prefix = "multipart/form-data; boundary=";
    return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
}

// The boundary is passed as announced in the header, without the two dashes that introduce a
// delimiter line. An empty line separates the part's headers from its value, and the line break
// after the value belongs to the framing.
QByteArray textPart(const QByteArray &boundary, const QByteArray &name, const QByteArray &value)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           value + "\r\n";
}

QByteArray filePart(const QByteArray &boundary, const QByteArray &name, const QByteArray &file,
                    const QByteArray &type, const QByteArray &bytes)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"; filename=\"" + file + "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n";
}

// The end delimiter has dashes on both sides and no line break after it.
QByteArray closing(const QByteArray &boundary) { return "--" + boundary + "--"; }

// The text names addFile, but addingAfterClose() expects the same warning from addFormField() too.
const char *const AddAfterClose =
    "PostFileData::addFile: should not add data after calling request() or data()";

} // namespace

class PostFileDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each data row too, not just once per test function.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void textFieldThenFile();
    void noParts();
    void closedOnce();
    void request();
    void boundaries();
    void randomAlphanumeric_data();
    void randomAlphanumeric();
    void namesAndValues_data();
    void namesAndValues();
    void addingAfterClose_data();
    void addingAfterClose();
    void bodyOnTheWire();
};

void PostFileDataTest::textFieldThenFile()
{
    PostFileData body(UploadTarget);
    body.addFormField(QStringLiteral("contentid"), QStringLiteral("42"));
    // The arguments are file name, content, content type and then field name, whereas the part's
    // header puts the field name ahead of the file name.
    body.addFile(QStringLiteral("a.txt"), "xyz", QStringLiteral("application/octet-stream"),
                 QStringLiteral("localfile"));
    const QByteArray boundary = boundaryOf(body);

    QCOMPARE(body.data(),
             textPart(boundary, "contentid", "42") +
                 filePart(boundary, "localfile", "a.txt", "application/octet-stream", "xyz") +
                 closing(boundary));
}

// Without parts, the body consists of the end delimiter alone, with no line break in front.
void PostFileDataTest::noParts()
{
    PostFileData body(UploadTarget);
    QCOMPARE(body.data(), closing(boundaryOf(body)));
}

// Repeated calls of data(), with a request() in between, must return identical bytes. A second end
// delimiter would change the body after its length had been announced.
void PostFileDataTest::closedOnce()
{
    PostFileData body(UploadTarget);
    body.addFormField(QStringLiteral("a"), QStringLiteral("b"));
    const QByteArray first = body.data();
    QCOMPARE(body.data(), first);
    body.request();
    QCOMPARE(body.data(), first);
    QCOMPARE(first.count(closing(boundaryOf(body))), 1);
    QVERIFY(first.endsWith("--"));
}

void PostFileDataTest::request()
{
    PostFileData body(UploadTarget);
    body.addFile(QStringLiteral("f.bin"), QByteArray(1000, 'z'), QStringLiteral("x/y"),
                 QStringLiteral("source"));
    const QNetworkRequest request = body.request();
    const QByteArray data = body.data();

    QCOMPARE(request.url(), UploadTarget);
    // The length covers the whole body with its delimiters and part headers, not just the 1000
    // content bytes. As request() was called before data(), it must already count the end
    // delimiter.
    QCOMPARE(request.header(QNetworkRequest::ContentLengthHeader).toLongLong(),
             qint64(data.size()));
    QCOMPARE(request.header(QNetworkRequest::ContentTypeHeader).toByteArray(),
             "multipart/form-data; boundary=" + boundaryOf(body));
    // Unlike the provider's requests: no user agent and no credentials.
    QVERIFY(!request.header(QNetworkRequest::UserAgentHeader).isValid());
    QVERIFY(!request.attribute(QNetworkRequest::Attribute(QNetworkRequest::User + 1)).isValid());
    QVERIFY(!request.attribute(QNetworkRequest::Attribute(QNetworkRequest::User + 2)).isValid());
    // The two headers are the content type and the content length, so any additional raw header
    // fails here.
    QCOMPARE(request.rawHeaderList().size(), 2);
}

void PostFileDataTest::boundaries()
{
    // Ten dashes and 55 characters make the 65 checked below. The size check matters as well,
    // since the dollar sign would also match in front of a trailing line feed.
    const QRegularExpression shape(QStringLiteral("^-{10}[0-9A-Za-z]{55}$"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 20; ++i) {
        PostFileData body(UploadTarget);
        const QByteArray boundary = boundaryOf(body);
        QCOMPARE(boundary.size(), 65);
        QVERIFY2(shape.match(QString::fromLatin1(boundary)).hasMatch(), boundary.constData());
        seen.insert(boundary);
    }
    // A set drops duplicates, so 20 entries mean that no two bodies shared a boundary.
    QCOMPARE(seen.size(), 20);
}

void PostFileDataTest::randomAlphanumeric_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("negative") << -3;
    QTest::newRow("zero") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("many") << 20000;
}

void PostFileDataTest::randomAlphanumeric()
{
    QFETCH(int, length);

    const QString text = PostFileData::randomAlphanumeric(length);
    // A negative length counts as zero: for -3 the expected size is qMax(-3, 0), which is 0. The
    // pattern below uses a star so that the empty text matches too.
    QCOMPARE(text.size(), qMax(length, 0));
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-Za-z]*$")).match(text).hasMatch());
    // Shorter draws cannot promise every character. With 20000 even draws, each one is expected
    // about 320 times, so a missing character points to a gap in the alphabet rather than to bad
    // luck.
    if (length >= 20000) {
        // Every one of the 62 characters turns up in a long draw.
        QCOMPARE(QSet<QChar>(text.cbegin(), text.cend()).size(), 62);
    }
}

// The last two columns hold the names as they should appear between the quotes of the part header.
// A quote becomes %22, a carriage return %0D and a line feed %0A.
void PostFileDataTest::namesAndValues_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("fieldBytes");
    QTest::addColumn<QByteArray>("fileBytes");

    QTest::newRow("plain") << QStringLiteral("field") << QStringLiteral("v")
                           << QStringLiteral("a.txt") << QByteArray("field") << QByteArray("a.txt");
    // A name cannot end its quotes or its header line.
    QTest::newRow("quote, CR, LF in names")
        << QStringLiteral("f\"x\r\ny") << QStringLiteral("v") << QStringLiteral("a\"b\r\nc.txt")
        << QByteArray("f%22x%0D%0Ay") << QByteArray("a%22b%0D%0Ac.txt");
    QTest::newRow("header injection")
        << QStringLiteral("x\"\r\nContent-Type: text/html\r\n\r\nboom") << QStringLiteral("v")
        << QStringLiteral("f") << QByteArray("x%22%0D%0AContent-Type: text/html%0D%0A%0D%0Aboom")
        << QByteArray("f");
    // Field names are Latin-1, file names UTF-8.
    QTest::newRow("non-ASCII") << QStringLiteral("f\u00e9ld") << QStringLiteral("v")
                               << QStringLiteral("r\u00e9sum\u00e9 \u263a.txt")
                               << QByteArray("f\xe9ld")
                               << QByteArray("r\xc3\xa9sum\xc3\xa9 \xe2\x98\xba.txt");
    // The percent sign itself is not escaped, so a file name that already contains %22 looks the
    // same as one whose quote was replaced.
    QTest::newRow("percent stays")
        << QStringLiteral("100%") << QStringLiteral("v") << QStringLiteral("%22.txt")
        << QByteArray("100%") << QByteArray("%22.txt");
}

void PostFileDataTest::namesAndValues()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, value);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, fieldBytes);
    QFETCH(QByteArray, fileBytes);

    // Values and file bytes go out unchanged, whatever they hold.
    const QString oddValue = value + QStringLiteral("\"\r\n\u00e4");
    // The explicit length is needed because of the zero byte; without it, the array would end
    // after the first three bytes.
    const QByteArray file("\"\r\n\0\xff", 5);
    PostFileData body(UploadTarget);
    body.addFormField(fieldName, oddValue);
    // The field name is used for both parts, so its encoding is checked in a text part and in a
    // file part.
    body.addFile(fileName, file, QStringLiteral("application/octet-stream"), fieldName);
    const QByteArray boundary = boundaryOf(body);

    QCOMPARE(body.data(),
             textPart(boundary, fieldBytes, oddValue.toUtf8()) +
                 filePart(boundary, fieldBytes, fileBytes, "application/octet-stream", file) +
                 closing(boundary));
}

void PostFileDataTest::addingAfterClose_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("closeWithRequest");
    QTest::newRow("field after data()") << false << false;
    QTest::newRow("file after data()") << true << false;
    QTest::newRow("field after request()") << false << true;
    QTest::newRow("file after request()") << true << true;
}

void PostFileDataTest::addingAfterClose()
{
    QFETCH(bool, file);
    QFETCH(bool, closeWithRequest);

    PostFileData body(UploadTarget);
    const QByteArray boundary = boundaryOf(body); // closes the body
    // The body is already closed at this point, so the data() rows check that a further call
    // leaves it that way.
    if (!closeWithRequest) {
        body.data();
    }
    // Has to be registered before the late part is added, and fails the test if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, AddAfterClose);
    if (file) {
        body.addFile(QStringLiteral("late.txt"), "L", QStringLiteral("text/plain"),
                     QStringLiteral("late"));
    } else {
        body.addFormField(QStringLiteral("late"), QStringLiteral("L"));
    }

    // The part comes after the closing delimiter, and the body is not closed again.
    const QByteArray late = file ? filePart(boundary, "late", "late.txt", "text/plain", "L")
                                 : textPart(boundary, "late", "L");
    // The late part is appended although a warning is given. As the end delimiter has no line
    // break, the two run together: for a boundary B the body reads --B----B, followed by the
    // part's headers.
    QCOMPARE(body.data(), closing(boundary) + late);
}

// Sends a body through PostJob to a local server and compares what arrives with what the builder
// produced. The zero byte in the file shows that nothing on the way treats the body as a
// terminated string.
void PostFileDataTest::bodyOnTheWire()
{
    LocalService service;
    QVERIFY(service.listen());
    service.reset();
    service.server.route("/upload", HttpResponse::ocs({}));
    PostFileData body(service.server.url(QStringLiteral("upload")));
    body.addFormField(QStringLiteral("contentid"), QStringLiteral("42"));
    body.addFile(QStringLiteral("a.txt"), QByteArray("x\0y", 3),
                 QStringLiteral("application/octet-stream"), QStringLiteral("localfile"));
    // Request and data come from the same builder after its last part was added, so the announced
    // boundary and length fit the bytes sent.
    const QNetworkRequest request = body.request();
    const QByteArray data = body.data();

    const JobOutcome outcome = runJob(new PostJob(service.platform.get(), request, data));

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    const HttpRequest sent = service.server.lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.header("Content-Type"), "multipart/form-data; boundary=" + boundaryOf(body));
    QCOMPARE(sent.header("Content-Length"), QByteArray::number(data.size()));
    QCOMPARE(sent.body, data);
    service.release();
}

QTEST_GUILESS_MAIN(PostFileDataTest)
#include "tst_postfiledata.moc"
