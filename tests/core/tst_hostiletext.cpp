// What hostile text in answers and uploads cannot do: flood the log through a parse warning,
// make the password masking of that warning slow, or add header lines to a multipart part
// through its MIME type.

#include "jobfixture.h"
#include "postfiledata_p.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/person.h>

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

/// The one warning that reading `document` as a list (or as one record) writes.
QString parseWarning(const QString &document, bool list)
{
    MessageCapture messages;
    if (list) {
        Person::Parser().parseList(document);
    } else {
        Person::Parser().parse(document);
    }
    const QStringList warnings = messages.texts(QtWarningMsg);
    return warnings.size() == 1 ? warnings.first() : QString();
}

} // namespace

class HostileTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void largeDocumentPrintedInPart_data();
    void largeDocumentPrintedInPart();
    void passwordHiddenAroundTheError();
    void unclosedPasswordTags();
    void mimeTypeStaysOneHeaderLine_data();
    void mimeTypeStaysOneHeaderLine();
};

void HostileTextTest::largeDocumentPrintedInPart_data()
{
    QTest::addColumn<bool>("list");
    QTest::newRow("list") << true;
    QTest::newRow("item") << false;
}

// The start of the document and the part around the error, not the megabyte between them.
void HostileTextTest::largeDocumentPrintedInPart()
{
    QFETCH(bool, list);
    QString filler;
    for (int i = 0; i < 20000; ++i) {
        filler += QStringLiteral("<name>middle %1</name>").arg(i);
    }
    const QString document = u"<ocs><data><person><personid>mara</personid>" + filler +
                             u"<name>near the end</name></data></ocs>";

    const QString warning = parseWarning(document, list);
    QVERIFY(!warning.isEmpty());
    QVERIFY2(warning.size() < 8192, qPrintable(QString::number(warning.size())));
    QVERIFY(warning.contains(QStringLiteral("<ocs><data><person><personid>mara</personid>")));
    QVERIFY(warning.contains(QStringLiteral("<name>near the end</name></data>")));
    QVERIFY(!warning.contains(QStringLiteral("middle 10000")));
}

// A password element that starts in the printed head and runs into the printed window around
// the error is hidden in both.
void HostileTextTest::passwordHiddenAroundTheError()
{
    const QString document = u"<ocs><data><person><personid>mara</personid><password>" +
                             QString(100000, u'x') + u"hunter2</data></ocs>";
    for (const bool list : {true, false}) {
        const QString warning = parseWarning(document, list);
        QVERIFY(!warning.isEmpty());
        QVERIFY(!warning.contains(QStringLiteral("hunter2")));
        QVERIFY(!warning.contains(QStringLiteral("xxxx")));
        QVERIFY(warning.contains(QStringLiteral("<password>********")));
    }
}

// Megabytes of start tags that never close: the masking reads the document once (a search per
// tag made this take minutes) and the warning stays small.
void HostileTextTest::unclosedPasswordTags()
{
    QString document = QStringLiteral("<ocs><data><person>");
    for (int i = 0; i < 200000; ++i) {
        document += QStringLiteral("<password ");
    }
    const QString warning = parseWarning(document, true);
    QVERIFY(!warning.isEmpty());
    QVERIFY(warning.size() < 8192);
    QVERIFY(warning.contains(QStringLiteral("<password <password ")));
}

void HostileTextTest::mimeTypeStaysOneHeaderLine_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain") << QStringLiteral("image/png") << QByteArray("image/png");
    QTest::newRow("quoted parameter") << QStringLiteral("text/plain; charset=\"utf-8\"")
                                      << QByteArray("text/plain; charset=\"utf-8\"");
    QTest::newRow("CR LF and a header") << QStringLiteral("text/plain\r\nX-Injected: yes")
                                        << QByteArray("text/plain%0D%0AX-Injected: yes");
    QTest::newRow("LF and an empty line")
        << QStringLiteral("text/plain\n\nbody") << QByteArray("text/plain%0A%0Abody");
    QTest::newRow("CR alone") << QStringLiteral("a\rb") << QByteArray("a%0Db");
}

void HostileTextTest::mimeTypeStaysOneHeaderLine()
{
    QFETCH(QString, mimeType);
    QFETCH(QByteArray, written);

    PostFileData form(QUrl(QStringLiteral("http://127.0.0.1:1/ocs/v1/upload")));
    form.addFile(QStringLiteral("a.txt"), "bytes", mimeType, QStringLiteral("localfile"));
    const QByteArray body = form.data();

    const QByteArray headers = body.left(body.indexOf("\r\n\r\n"));
    const QList<QByteArray> lines = headers.split('\n');
    QCOMPARE(lines.size(), 3); // boundary, Content-Disposition, Content-Type
    QVERIFY(lines.at(1).startsWith("Content-Disposition: form-data; name=\"localfile\""));
    QCOMPARE(lines.at(2), "Content-Type: " + written);
    QVERIFY(body.mid(headers.size()).startsWith("\r\n\r\nbytes\r\n"));
}

QTEST_GUILESS_MAIN(HostileTextTest)
#include "tst_hostiletext.moc"
