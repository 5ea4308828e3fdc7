// Parser<T> through Category::Parser: the envelope, where records are found, and what an
// unreadable document leaves behind and prints.

#include "jobfixture.h"
#include "strictsuite.h"
#include <Sorvane/category.h>

#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// The one arg() call fills both %1 marks, so id 1 gives a record named "name 1". The id goes in
// unescaped, so a caller must pass text that is valid inside an element.
QString category(const QString &id)
{
    return QStringLiteral("<category><id>%1</id><name>name %1</name></category>").arg(id);
}

// The numbers differ from the fallbacks of 0 and 1 that the metadata rows expect for missing
// fields, so a section that was not read shows up as a mismatch. The total of 30 is also far from
// the number of records in these documents, which tells a parsed total from a counted one.
const QString Meta = QStringLiteral("<meta><status>ok</status><statuscode>100</statuscode>"
                                    "<message>fine</message><totalitems>30</totalitems>"
                                    "<itemsperpage>10</itemsperpage></meta>");

/// The error, element, text and offset a bare reader stops with on `document`.
struct ReaderStop
{
    QString error;
    QString name;
    QString text;
    // Counted in characters, as characterOffset() reports it, not in bytes.
    qint64 offset = 0;
};

// Expected warning texts take the reader's own error string from here instead of a fixed wording,
// so they follow the Qt version in use. The loop also ends on malformed input, because atEnd()
// turns true once the reader has raised an error.
ReaderStop readerStop(const QString &document)
{
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    return {reader.errorString(), reader.name().toString(), reader.text().toString(),
            reader.characterOffset()};
}

// Mirrors how QDebug prints a QString, but only for backslashes and double quotes. QDebug also
// escapes line breaks and other control characters, so a document holding those would not compare
// equal.
QString quoted(const QString &text)
{
    QString escaped = text;
    // Backslashes have to be doubled first. In the other order, the backslash put before a quote
    // would itself be doubled, and a"b would come out with two backslashes instead of one.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""));
    return u'"' + escaped + u'"';
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name plus "_data" and runs the test once
// per row. QFETCH looks columns up by name and exact type, so a changed column must be changed in
// both functions.
class ParserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so the check is
    // set up afresh each time.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void parseList_data();
    void parseList();
    void parseTakesTheLastRecordAnywhere_data();
    void parseTakesTheLastRecordAnywhere();
    void metadata_data();
    void metadata();
    void truncatedInsideTheSecondRecord();
    void notXml_data();
    void notXml();
    void errorInsideMetaWarnsTwice();
    void parseWarningText();
    void parseListWarningText();
    void passwordsMaskedInWarnings_data();
    void passwordsMaskedInWarnings();
};

void ParserTest::parseList_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("ids");

    const QStringList oneTwoThree{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    QTest::newRow("three records in order")
        << u"<ocs>" + Meta + u"<data>" + category(QStringLiteral("1")) +
               category(QStringLiteral("2")) + category(QStringLiteral("3")) + u"</data></ocs>"
        << oneTwoThree;
    // The envelope has no fixed order: a meta section that follows the records must not disturb
    // them.
    QTest::newRow("meta after data")
        << u"<ocs><data>" + category(QStringLiteral("1")) + u"</data>" + Meta + u"</ocs>"
        << QStringList{QStringLiteral("1")};
    // Ids 0 and 4 sit before and after the data section, so a parser that took records from
    // anywhere would return three ids instead of one.
    QTest::newRow("records outside data ignored")
        << u"<ocs>" + category(QStringLiteral("0")) + u"<data>" + category(QStringLiteral("1")) +
               u"</data><other>" + category(QStringLiteral("4")) + u"</other></ocs>"
        << QStringList{QStringLiteral("1")};
    // The second section lies one level deeper, inside x, and its records are appended to those of
    // the first, giving 1, 2, 3.
    QTest::newRow("several data sections")
        << u"<ocs><data>" + category(QStringLiteral("1")) + u"</data><x><data>" +
               category(QStringLiteral("2")) + category(QStringLiteral("3")) + u"</data></x></ocs>"
        << oneTwoThree;
    QTest::newRow("records deeper inside data")
        << u"<ocs><data><group>" + category(QStringLiteral("1")) + u"</group></data></ocs>"
        << QStringList{QStringLiteral("1")};
    // An empty record still yields an item, so positions in the result match positions in the
    // document. QString compares null and empty as equal, so this row does not tell the two apart.
    QTest::newRow("invalid records keep their place")
        << u"<ocs><data><category/>" + category(QStringLiteral("2")) + u"</data></ocs>"
        << QStringList{QString(), QStringLiteral("2")};
    // Elements are matched by local name: o:category counts as category, and the extra attribute
    // changes nothing.
    QTest::newRow("prefixes and attributes")
        << QStringLiteral("<o:ocs xmlns:o=\"urn:o\"><o:data><o:category kind=\"x\"><o:id>1</o:id>"
                          "</o:category></o:data></o:ocs>")
        << QStringList{QStringLiteral("1")};
    // Two separate cases in one document: a wrongly cased record inside a proper section, and a
    // proper record inside a wrongly cased section. Loosening either comparison would add an id to
    // the list.
    QTest::newRow("names are case-sensitive")
        << QStringLiteral("<ocs><data><Category><id>1</id></Category></data>"
                          "<Data><category><id>2</id></category></Data></ocs>")
        << QStringList();
    QTest::newRow("empty data") << QStringLiteral("<ocs><data/></ocs>") << QStringList();
}

void ParserTest::parseList()
{
    QFETCH(QString, document);
    QFETCH(QStringList, ids);

    Category::Parser parser;
    // Comparing whole lists checks count, order and content at once.
    QCOMPARE(idsOf(parser.parseList(document)), ids);
}

// Unlike parseList(), parse() does not need a data section around the record, and a later record
// replaces an earlier one.
void ParserTest::parseTakesTheLastRecordAnywhere_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("id");

    QTest::newRow("last of three")
        << u"<ocs><data>" + category(QStringLiteral("1")) + category(QStringLiteral("2")) +
               category(QStringLiteral("3")) + u"</data></ocs>"
        << QStringLiteral("3");
    QTest::newRow("outside data") << u"<ocs><elsewhere><deeper>" + category(QStringLiteral("7")) +
                                         u"</deeper></elsewhere></ocs>"
                                  << QStringLiteral("7");
    // The record behind the section wins, so the result is 2, where parseList() would take only
    // record 1.
    QTest::newRow("after data") << u"<ocs><data>" + category(QStringLiteral("1")) + u"</data>" +
                                       category(QStringLiteral("2")) + u"</ocs>"
                                << QStringLiteral("2");
    QTest::newRow("none") << u"<ocs>" + Meta + u"<data/></ocs>" << QString();
}

void ParserTest::parseTakesTheLastRecordAnywhere()
{
    QFETCH(QString, document);
    QFETCH(QString, id);

    Category::Parser parser;
    const Category item = parser.parse(document);
    QCOMPARE(item.id(), id);
    // Ties validity to the id: the row without records expects an empty id and therefore an
    // invalid item.
    QCOMPARE(item.isValid(), !id.isEmpty());
}

// A list without "totalitems" counts the records it holds (none in these documents).
void ParserTest::metadata_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("totalItems");
    QTest::addColumn<int>("itemsPerPage");

    QTest::newRow("all fields") << u"<ocs>" + Meta + u"<data/></ocs>" << QStringLiteral("ok") << 100
                                << QStringLiteral("fine") << 30 << 10;
    // A missing itemsperpage reads as 1, whereas one that is present but unreadable reads as 0, as
    // the next number rows show.
    QTest::newRow("no totals") << QStringLiteral("<ocs><meta><statuscode>100</statuscode></meta>"
                                                 "</ocs>")
                               << QString() << 100 << QString() << 0 << 1;
    QTest::newRow("no meta") << QStringLiteral("<ocs><data/></ocs>") << QString() << 0 << QString()
                             << 0 << 1;
    // Only plain integers count, so 1e3 becomes 0 and not 1000.
    QTest::newRow("not numbers")
        << QStringLiteral("<ocs><meta><statuscode>abc</statuscode><totalitems>1e3</totalitems>"
                          "<itemsperpage>-</itemsperpage></meta></ocs>")
        << QString() << 0 << QString() << 0 << 0;
    // 2147483648 and -2147483649 are each one step outside the int range. Such values become 0;
    // they are neither wrapped nor clamped.
    QTest::newRow("overflowing numbers")
        << QStringLiteral("<ocs><meta><statuscode>2147483648</statuscode>"
                          "<totalitems>99999999999999999999</totalitems>"
                          "<itemsperpage>-2147483649</itemsperpage></meta></ocs>")
        << QString() << 0 << QString() << 0 << 0;
    // The lower limit is written as a subtraction because 2147483648 does not fit an int, so
    // negating that literal would give a wider type than the int column accepts.
    QTest::newRow("largest numbers")
        << QStringLiteral("<ocs><meta><statuscode>-2147483648</statuscode>"
                          "<totalitems>2147483647</totalitems></meta></ocs>")
        << QString() << int(-2147483647 - 1) << QString() << 2147483647 << 1;
    QTest::newRow("names at any depth below meta")
        << QStringLiteral("<ocs><meta><extra><statuscode>101</statuscode></extra>"
                          "<message>m</message></meta></ocs>")
        << QString() << 101 << QStringLiteral("m") << 0 << 1;
    // Inside "data", a "meta" element is neither a record nor the meta section.
    QTest::newRow("meta inside data")
        << QStringLiteral("<ocs><data><meta><statuscode>100</statuscode></meta></data></ocs>")
        << QString() << 0 << QString() << 0 << 1;
}

void ParserTest::metadata()
{
    QFETCH(QString, document);
    QFETCH(QString, status);
    QFETCH(int, statusCode);
    QFETCH(QString, message);
    QFETCH(int, totalItems);
    QFETCH(int, itemsPerPage);

    Category::Parser parser;
    // The list is dropped, but the call must come first, since it is what fills the metadata read
    // below.
    parser.parseList(document);
    Metadata metadata = parser.metadata();
    QCOMPARE(metadata.statusString(), status);
    QCOMPARE(metadata.statusCode(), statusCode);
    QCOMPARE(metadata.message(), message);
    QCOMPARE(metadata.totalItems(), totalItems);
    QCOMPARE(metadata.itemsPerPage(), itemsPerPage);
}

// The text ends in the middle of a name. The finished record, the half-read one with the id it
// already had, and the metadata read earlier must all survive the error.
void ParserTest::truncatedInsideTheSecondRecord()
{
    const QString document = u"<ocs>" + Meta + u"<data>" + category(QStringLiteral("1")) +
                             u"<category><id>2</id><name>cut he";
    // Has to exist before the parse, or the warning would not be captured.
    MessageCapture messages;

    Category::Parser parser;
    const QList<Category> items = parser.parseList(document);

    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).name(), QStringLiteral("name 1"));
    QCOMPARE(items.at(1).id(), QStringLiteral("2"));
    QCOMPARE(parser.metadata().statusCode(), 100);
    QCOMPARE(parser.metadata().totalItems(), 30);
    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().startsWith(QStringLiteral("parseList():: XML Error: ")));
}

// Each row breaks in its own way: text without a root element, an unclosed br, a second root and
// an undeclared entity.
void ParserTest::notXml_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("plain text") << QStringLiteral("Internal Server Error");
    QTest::newRow("HTML") << QStringLiteral("<html><body><p>Oops<br></p></body></html>");
    QTest::newRow("two roots") << QStringLiteral("<ocs/><ocs/>");
    QTest::newRow("bad entity") << QStringLiteral("<ocs><data>&nope;</data></ocs>");
}

void ParserTest::notXml()
{
    QFETCH(QString, document);
    const QRegularExpression list(QStringLiteral("^parseList\\(\\):: XML Error: "));
    const QRegularExpression single(QStringLiteral("^parse\\(\\):: XML Error: "));

    // Each ignoreMessage() covers one message and fails the test if that message never arrives, so
    // it is registered right before the call that must warn.
    QTest::ignoreMessage(QtWarningMsg, list);
    QVERIFY(Category::Parser().parseList(document).isEmpty());
    QTest::ignoreMessage(QtWarningMsg, single);
    QVERIFY(!Category::Parser().parse(document).isValid());
}

// The unclosed status makes the closing meta tag a mismatch. A bare warning comes first, then the
// one carrying the name of the called function, and the status code read before the break is kept.
void ParserTest::errorInsideMetaWarnsTwice()
{
    const QString document = QStringLiteral("<ocs><meta><statuscode>100</statuscode><status>ok"
                                            "</meta></ocs>");
    for (const bool list : {false, true}) {
        // Capture and parser are created anew in each pass, so the count of two belongs to one
        // call.
        MessageCapture messages;
        Category::Parser parser;
        if (list) {
            parser.parseList(document);
        } else {
            parser.parse(document);
        }
        const QStringList warnings = messages.texts(QtWarningMsg);
        QCOMPARE(warnings.size(), 2);
        QCOMPARE(warnings.at(0),
                 QStringLiteral("XML Error:  %1").arg(quoted(readerStop(document).error)));
        QVERIFY(warnings.at(1).startsWith(list ? QStringLiteral("parseList():: XML Error: ")
                                               : QStringLiteral("parse():: XML Error: ")));
        QCOMPARE(parser.metadata().statusCode(), 100);
    }
}

void ParserTest::parseWarningText()
{
    const QString document = QStringLiteral("<ocs><data><category><id>1</id></data></ocs>");
    MessageCapture messages;

    // The id is complete before the mismatched closing tag, so the record is still returned along
    // with the warning.
    QCOMPARE(Category::Parser().parse(document).id(), QStringLiteral("1"));

    const QList<MessageCapture::Message> written = messages.messages();
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().type, QtWarningMsg);
    QCOMPARE(written.first().category, QStringLiteral("velk.sorvane.parser"));
    // Passing both values to one arg() call replaces them in a single pass, so a percent sign in
    // the first could not be taken for a placeholder.
    QCOMPARE(written.first().text, QStringLiteral("parse():: XML Error:  %1 \nIn XML:\n %2")
                                       .arg(quoted(readerStop(document).error), quoted(document)));
}

void ParserTest::parseListWarningText()
{
    const QString document = QStringLiteral("<ocs><data><category><id>1</id></data></ocs>");
    const ReaderStop stop = readerStop(document);
    MessageCapture messages;

    QCOMPARE(Category::Parser().parseList(document).size(), 1);

    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    // The first call fills %1 to %3, then the offset takes %4 and the document %5, because each
    // further arg() fills the lowest number left. Reordering the calls would swap the values.
    QCOMPARE(warnings.first(),
             QStringLiteral("parseList():: XML Error:  %1 \nIn xml name %2 with text %3 at "
                            "offset:\n %4 \nIn XML:\n %5")
                 .arg(quoted(stop.error), quoted(stop.name), quoted(stop.text))
                 .arg(stop.offset)
                 .arg(quoted(document)));
}

void ParserTest::passwordsMaskedInWarnings_data()
{
    QTest::addColumn<QString>("document");

    // Each document is broken after the secret, so that the whole of it is printed.
    const QString broken = QStringLiteral("<name>visible</name></data>");
    QTest::newRow("plain") << u"<ocs><data><person><password>hunter2</password>" + broken;
    QTest::newRow("attribute")
        << u"<ocs><data><person><password type=\"plain\">hunter2</password>" + broken;
    QTest::newRow("prefix")
        << u"<ocs xmlns:p=\"urn:p\"><data><person><p:password>hunter2</p:password>" + broken;
    // Masking must not stop after the first match.
    QTest::newRow("two of them")
        << u"<ocs><data><person><password>hunter2</password><password>hunter2</password>" + broken;
    QTest::newRow("CDATA") << u"<ocs><data><person><password><![CDATA[hunter2]]></password>" +
                                  broken;
    // Line breaks and blanks are legal inside the tags before the closing bracket, so a search for
    // the literal tag text would miss this one.
    QTest::newRow("line breaks") << u"<ocs><data><person><password\n>\nhunter2\n</password >" +
                                        broken;
    // There is no closing tag to search for here. The name stands before the password because the
    // document has to end inside the secret.
    QTest::newRow("cut off inside") << QStringLiteral("<ocs><data><person><name>visible</name>"
                                                      "<password>hunter2");
}

void ParserTest::passwordsMaskedInWarnings()
{
    QFETCH(QString, document);

    for (const bool list : {false, true}) {
        MessageCapture messages;
        if (list) {
            Category::Parser().parseList(document);
        } else {
            Category::Parser().parse(document);
        }
        const QStringList warnings = messages.texts(QtWarningMsg);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(!warnings.first().contains(QStringLiteral("hunter2")),
                 qPrintable(warnings.first()));
        // The element name and the neighbouring record text must remain, so blanking the whole
        // document would not pass either.
        QVERIFY(warnings.first().contains(QStringLiteral("password")));
        QVERIFY(warnings.first().contains(QStringLiteral("<name>visible</name>")));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ParserTest)
#include "tst_parser.moc"
