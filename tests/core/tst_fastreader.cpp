// The fast reader against Qt's reader: every answer the typed jobs read gives the same records,
// outcome and warnings whichever reads it. Over the fuzz seeds and regression inputs of every
// record (whole and cut short), generated answers of every record, and documents the fast reader
// must leave to Qt's reader.

#include "readerdifference.h"
#include "recordanswers.h"
#include "recordreader_p.h"
#include "strictsuite.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/achievement.h>
#include <Sorvane/activity.h>
#include <Sorvane/buildservice.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/buildservicejoboutput.h>
#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/config.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/event.h>
#include <Sorvane/folder.h>
#include <Sorvane/forum.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/message.h>
#include <Sorvane/person.h>
#include <Sorvane/privatedata.h>
#include <Sorvane/project.h>
#include <Sorvane/publisher.h>
#include <Sorvane/publisherfield.h>
#include <Sorvane/remoteaccount.h>
#include <Sorvane/topic.h>

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Both uses of this list define RECORD(name, Class) their own way and undefine it afterwards.
// Since the names handed to the data rows and the branches that look them up come from one list, a
// record added to it gets its seed rows and generated rows together with its branch.
#define SORVANE_RECORDS SORVANE_TEST_RECORDS

// Turns a record name, known only at run time, into the class that readerDifference needs at
// compile time. A name outside the list comes back as a non-empty difference, so a misspelt name
// in a data row fails its test. That matters most for leftToQtAlike: the false beside the text is
// what that test expects of readFast, so the text alone reveals the mistake.
ReaderDifference differenceFor(const QString &record, const QByteArray &body)
{
// Each expansion is an if of its own that returns, so the record is parsed by exactly one class.
// The name is turned into a string from the list's bare token and must match by case too.
#define RECORD(name, Class)                                                                        \
    if (record == QLatin1String(#name)) {                                                          \
        return readerDifference<Class>(body);                                                      \
    }
    SORVANE_RECORDS(RECORD)
#undef RECORD
    return {QStringLiteral("no record named ") + record, false};
}

// The names come in the order of the list, spelt exactly as differenceFor compares them. They also
// serve as folder names below fuzz/seeds and as the argument of recordAnswer.
QStringList recordNames()
{
    QStringList names;
#define RECORD(name, Class) names << QStringLiteral(#name);
    SORVANE_RECORDS(RECORD)
#undef RECORD
    return names;
}

// Wraps records in a complete, successful answer. The totals in the default meta are fixed at 7
// and 10 whatever `data` holds, so a listing of 300 items still announces 7. A caller's `meta`
// replaces all of it, so a row that passes its own has just the fields it spells out.
QByteArray
answer(const QByteArray &data,
       const QByteArray &meta = "<status>ok</status><statuscode>100</statuscode><message></"
                                "message><totalitems>7</totalitems><itemsperpage>10</itemsperpage>")
{
    return "<?xml version=\"1.0\"?>\n<ocs><meta>" + meta + "</meta><data>" + data +
           "</data></ocs>\n";
}

// A content item with every kind of field the listing holds: numbers, dates in their forms,
// icons with attributes, tags, and open attributes, some with references and non-ASCII text.
QByteArray contentItem(int n, const QByteArray &extra = QByteArray())
{
    const QByteArray id = QByteArray::number(n);
    // The remainders keep the varying parts of the dates to one digit, so the dates stay valid for
    // every n. For n = 12 the changed date is 2021-03-04T10:12:00+02:00 (1 + 12 % 9 = 4, minute 1
    // followed by 2), the created date is 2019-11-22, there are 84 downloads and 2 comments, and
    // the icon height is "112". `extra` goes in as the last child, after all the ordinary fields.
    return "<content details=\"summary\"><id>" + id + "</id><name>Widget &amp; Gadget " + id +
           " \xC3\xA9t\xC3\xA9 \xF0\x9F\x8C\xB2</name><version>1." + id +
           "</version><changed>2021-03-0" + QByteArray::number(1 + n % 9) + "T10:1" +
           QByteArray::number(n % 10) + ":00+02:00</changed><created>2019-11-2" +
           QByteArray::number(n % 10) + "T08:00:00</created><score>" + QByteArray::number(n % 100) +
           "</score><downloads>" + QByteArray::number(n * 7) + "</downloads><comments>" +
           QByteArray::number(n % 5) + "</comments><tags>plasma,widget," + id +
           "</tags><icon width=\"16\" height=\"1" + id + "\">https://files.example/icon" + id +
           ".png</icon><video>https://files.example/v" + id +
           ".webm</video><summary><![CDATA[a <b>bold</b> summary]]></summary>"
           "<description>Line one&#10;line &#x263A; two&lt;&gt;&quot;&apos;</description>"
           "<!-- a note --><downloadname1>file.tar.gz</downloadname1><downloadlink1>"
           "https://files.example/d" +
           id + "?a=1&amp;b=2</downloadlink1><downloadsize1>12" + id +
           "</downloadsize1><personid>maker" + QByteArray::number(n % 13) +
           "</personid><detailpage>https://store.example/p/" + id + "</detailpage><empty/>" +
           extra + "</content>";
}

// Items are numbered from 1, and `extra` is repeated in every one of them, so a child that makes
// the fast reader give up is met in the first item already. A count of 0 gives an answer with an
// empty data element.
QByteArray contentListing(int count, const QByteArray &extra = QByteArray())
{
    QByteArray data;
    for (int i = 1; i <= count; ++i) {
        data += contentItem(i, extra);
    }
    return answer(data);
}

// A record whose parser reads the QXmlStreamReader itself (`Own`) or not at all: the fast reader
// cannot serve either, and leaves its records to Qt's reader.
template<bool Own> struct Probe
{
    QString id;
    QString name;
    friend bool operator==(const Probe &a, const Probe &b)
    {
        return a.id == b.id && a.name == b.name;
    }
    friend QDebug operator<<(QDebug debug, const Probe &probe)
    {
        return debug << probe.id << probe.name;
    }

    // The base needs its namespace: inside Probe the plain name Parser already means this nested
    // class, not the template.
    class Parser : public Sorvane::Parser<Probe>
    {
    public:
        QStringList xmlElement() const override { return {QStringLiteral("probe")}; }
        // With Own false the reader is not touched and an empty Probe comes back, so all such
        // records compare equal. With Own true the record is filled from the field table, where
        // the hook for "name" takes the QXmlStreamReader directly.
        Probe parseXml(QXmlStreamReader &xml) override
        {
            Probe probe;
            // A compile-time choice, so Probe<false> has no field table at all. In Probe<true> the
            // table is static: it is built on the first call and shared by all later ones.
            if constexpr (Own) {
                static const Xml::FieldTable<Probe> fields = {
                    Xml::field<&Probe::id>("id"),
                    Xml::hook<Probe>("name",
                                     [](QXmlStreamReader &reader, Probe &record) {
                                         // readElementText also moves the reader on to the end tag
                                         // of the element. This is a step on Qt's reader itself,
                                         // so the hook needs a real QXmlStreamReader standing at
                                         // the start of "name".
                                         record.name = reader.readElementText();
                                     }),
                };
                Xml::readFields(xml, u"probe", probe, fields);
            }
            return probe;
        }
    };
};

} // namespace

// The tables differ in what they demand beyond equal results. seedsReadAlike accepts either
// reader, as its inputs are of both kinds; generatedReadFastAlike insists that the fast reader did
// the work, and leftToQtAlike that it did not. A document put in the wrong table therefore fails
// even when both readers agree on its records. The last three tests cover the on/off switch,
// parsers with their own reading, and attribute values.
class FastReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before every data row, not once per test function, so each row starts
    // with this set up.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void seedsReadAlike_data();
    void seedsReadAlike();
    void generatedReadFastAlike_data();
    void generatedReadFastAlike();
    void leftToQtAlike_data();
    void leftToQtAlike();
    void disabledReadsWithQt();
    void ownReadingLeftToQt();
    void attributeValuesAsQt_data();
    void attributeValuesAsQt();
};

// Every record gets the files of its own seed folder plus all the regression files. A regression
// input is thus read as every record, not just as the one it was found with.
void FastReaderTest::seedsReadAlike_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("path");
    const QDir fuzz(QStringLiteral(SORVANE_SOURCE_DIR "/fuzz"));
    int rows = 0;
    for (const QString &record : recordNames()) {
        QStringList files;
        for (const QString &folder :
             QStringList{QStringLiteral("seeds/") + record, QStringLiteral("regressions")}) {
            // A folder that does not exist gives an empty list here and no error, which is why the
            // rows are counted at the end.
            const QDir dir(fuzz.filePath(folder));
            for (const QString &file : dir.entryList(QDir::Files)) {
                files << dir.filePath(file);
            }
        }
        for (const QString &file : std::as_const(files)) {
            QTest::addRow("%s %s", qPrintable(record), qPrintable(QFileInfo(file).fileName()))
                << record << file;
            ++rows;
        }
    }
    // Guards against passing with nothing tested: a wrong source path or a moved folder would
    // otherwise leave the table empty or nearly so.
    QVERIFY(rows > 500);
}

void FastReaderTest::seedsReadAlike()
{
    QFETCH(QString, record);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll();
    const ReaderDifference whole = differenceFor(record, body);
    QVERIFY2(whole.difference.isEmpty(), qPrintable(whole.difference));
    // Cut short anywhere: each cut is a broken document the fast reader leaves to Qt's.
    constexpr int Cuts = 12;
    // Starts at 1 and stops before Cuts, so neither the empty document nor, for a file with
    // content, the whole one is repeated here.
    for (int i = 1; i < Cuts; ++i) {
        // Multiplying before dividing keeps short files useful: 100 bytes are cut at 8, 16, 25 and
        // so on up to 91, while i / Cuts alone would be 0 each time. The cuts fall on bytes, so
        // they may split a tag, a reference or a UTF-8 sequence. A very short file gives some cuts
        // twice, which does no harm.
        const QByteArray cut = body.first(body.size() * i / Cuts);
        const ReaderDifference part = differenceFor(record, cut);
        QVERIFY2(part.difference.isEmpty(),
                 qPrintable(QStringLiteral("cut at %1: ").arg(cut.size()) + part.difference));
    }
}

// Rows for documents the fast reader has to read to the end by itself. Some hold odd or failing
// answers, but all are well-formed XML without a document type, and their fields hold nothing that
// calls for Qt's reader.
void FastReaderTest::generatedReadFastAlike_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("one content") << QStringLiteral("content") << contentListing(1);
    QTest::newRow("content listing") << QStringLiteral("content") << contentListing(300);
    // Larger than one piece of input: tokens and texts split across pieces.
    QTest::newRow("content listing over many pieces")
        << QStringLiteral("content") << contentListing(3000);
    // Children of a child that no row names are visited in turn.
    QTest::newRow("unknown children nested in an item")
        << QStringLiteral("category")
        << answer("<category><x><id>77</id><name>In</name></x><id>1</id></category>");
    // Not a record nested in itself: no bound of nesting applies, as with Qt's reader.
    QTest::newRow("deep unknown elements")
        << QStringLiteral("category")
        << answer("<category>" + QByteArray("<x>").repeated(400) +
                  QByteArray("</x>").repeated(400) + "</category>");
    // Status and message stand directly below the root, with no meta element and no status code.
    QTest::newRow("older answer form")
        << QStringLiteral("category")
        << QByteArray("<ocs><status>ok</status><message>fine</message><data><category><id>1</"
                      "id><name>A</name></category></data></ocs>");
    // The answer reports a failure and still carries a record, so the readers must agree on the
    // error and on what becomes of the record.
    QTest::newRow("failing status code")
        << QStringLiteral("category")
        << answer("<category><id>3</id></category>",
                  "<status>failed</status><statuscode>102</statuscode><message>no</message>");
    // The records arrive before the status is known, so neither reader may depend on having seen
    // meta first.
    QTest::newRow("meta after data")
        << QStringLiteral("category")
        << QByteArray("<ocs><data><category><id>1</id></category></data><meta><statuscode>100</"
                      "statuscode></meta></ocs>");
    // Carriage returns matter here: XML turns "\r\n" in text into "\n", so the name reads as
    // "G\nPL". The spaces around the 4 test how a padded number is read.
    QTest::newRow("white space and comments")
        << QStringLiteral("license")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><ocs>\r\n "
                      "<meta><statuscode>100</statuscode></meta>\r\n<data>\n <license> <id> 4 "
                      "</id><name>G\r\nPL</name><link>https://licenses.example/gpl</link></"
                      "license>\n<license><id>-1</id></license></data></ocs>");
    // Both prefixes are declared, which keeps the document with the fast reader. The row
    // "undeclared prefix" in leftToQtAlike_data is its counterpart.
    QTest::newRow("namespaces") << QStringLiteral("category")
                                << QByteArray(
                                       "<ocs xmlns=\"urn:x-ocs\" "
                                       "xmlns:p=\"urn:x-p\"><meta><statuscode>100</statuscode></"
                                       "meta><data><p:category><p:id>9</p:id><name "
                                       "p:lang=\"en\">N</name></p:category></data></ocs>");
    // 99999999999 is beyond a 32-bit integer (at most 2147483647), -4 is below zero and "x" is no
    // number. The readers have to treat such values alike, whatever the record makes of them.
    QTest::newRow("numbers out of range")
        << QStringLiteral("content")
        << answer("<content><id>1</id><score>99999999999</score><downloads>-4</"
                  "downloads><comments>x</comments></content>");
    // One time is in UTC and one has an offset with a half hour. The second topic has no id, so
    // nothing of the first may carry over into it.
    QTest::newRow("topics with timestamps")
        << QStringLiteral("topic")
        << answer(
               "<topic><id>1</id><forumId>2</forumId><date>2020-01-02T03:04:05Z</date><comments>3</"
               "comments></topic><topic><date>2020-01-02T03:04:05-07:30</date></topic>");
    // A text piece that starts with U+FEFF keeps it, as Qt's reader does (found by fuzzing).
    QTest::newRow("U+FEFF starting a text piece")
        << QStringLiteral("content")
        << answer("<content><id>1</id><name>\xEF\xBB\xBFLead</name><summary>a\xEF\xBB\xBF"
                  "b</summary><created>2009-10\xEF\xBB\xBF-12T11:43:53Z</created><video>"
                  "\xEF\xBB\xBFps://video.example.org/1</video></content>");
    // The element of this record is called content, not knowledgebaseentry. The repeated extra
    // element tests that two children of one name are handled alike.
    QTest::newRow("knowledge base entries")
        << QStringLiteral("knowledgebaseentry")
        << answer("<content><id>1</id><contentid>5</contentid><changed>2020-01-02T03:04:05</"
                  "changed><extra>e</extra><extra>f</extra></content>");
    // Every record with all it reads (nested records, lists, open children), over more than one
    // piece of input too.
    for (const QString &record : recordNames()) {
        if (record == QLatin1String("content")) {
            // This record has rows of its own above, made by contentListing.
            continue;
        }
        const QByteArray name = record.toLatin1();
        QTest::addRow("generated %s", name.constData()) << record << recordAnswer(name, 3);
        QTest::addRow("generated %s over many pieces", name.constData())
            << record << recordAnswer(name, 800);
    }
    // The bound of nesting applies to the records inside records, read on either reader.
    QTest::newRow("comments nested to the bound")
        << QStringLiteral("comment") << nestedAnswer("comment", Xml::MaxNesting);
    // This row and the one before it sit exactly on the limit; their partners in
    // leftToQtAlike_data go one level beyond it. Together they fix the limit to the exact level,
    // so a check that is off by one fails on one side.
    QTest::newRow("forums nested to the bound")
        << QStringLiteral("forum") << nestedAnswer("forum", Xml::MaxNesting);
    QTest::newRow("person read from a user element")
        << QStringLiteral("person")
        << answer("<user><personid>p</personid><x>y</x><city><name>C</name></city>"
                  "<avatarpicfound>1</avatarpicfound><avatarpic>https://a.example/p</avatarpic>"
                  "<latitude><v>1.5</v></latitude><empty/></user>");
    // The progress comes once as a number before the type is known, once as a set after it, and
    // once empty.
    QTest::newRow("achievement progress before its type")
        << QStringLiteral("achievement")
        << answer("<achievement><id>1</id><progress>0.5</progress><type>set</type><progress>"
                  "<reached>a</reached></progress><progress/></achievement>");
    // The fields come in differing orders, one entry lies inside an unknown element, and key "k"
    // occurs twice with the values "v" and "w".
    QTest::newRow("private data entries in any order")
        << QStringLiteral("privatedata")
        << answer("<privatedata><value>v</value><timestamp>2020-01-02T03:04:05</timestamp><key>k"
                  "</key></privatedata><x><privatedata><key>j</key><timestamp>2021-01-02T03:04:05"
                  "</timestamp></privatedata></x><privatedata><key>k</key><value>w</value>"
                  "</privatedata>");
    // The name follows the inner list and belongs to the outer project, so reading has to return
    // to the right level after the nested record and the stray text.
    QTest::newRow("a project's own project list")
        << QStringLiteral("project")
        << answer("<project><projectid>1</projectid><projectlist><project><projectid>2</projectid>"
                  "</project>text</projectlist><name>N</name></project>");
    // The start date has an offset but no time of day, and the two x children share a name while
    // the first of them mixes an element with text.
    QTest::newRow("event with an offset date and open children")
        << QStringLiteral("event")
        << answer("<event><id>1</id><startdate>2010-05-01+02:00</startdate><enddate>2010-05-0"
                  "2T10:00:00-07:00</enddate><x><y>a</y>b</x><x>c</x></event>");
    QTest::newRow("empty build output")
        << QStringLiteral("buildservicejoboutput") << answer("<output/>");
}

void FastReaderTest::generatedReadFastAlike()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, body);
    const ReaderDifference result = differenceFor(record, body);
    QVERIFY2(result.difference.isEmpty(), qPrintable(result.difference));
    // Without this check the test would also pass if the fast reader gave up on every document,
    // since Qt's reader would then be compared with itself.
    QVERIFY2(result.readFast,
             "the fast reader left a document to Qt's reader that it reads itself");
}

// Rows for documents the fast reader has to give up on, even when it meets the reason late and has
// read records by then. What it had gathered must not show in the result.
void FastReaderTest::leftToQtAlike_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("body");
    // A sound record for rows whose trouble lies elsewhere, so that there is something to lose or
    // to read twice.
    const QByteArray item = "<category><id>1</id><name>A</name></category>";
    QTest::newRow("internal entity")
        << QStringLiteral("category")
        << QByteArray("<!DOCTYPE ocs [<!ENTITY n "
                      "\"Named\">]><ocs><meta><statuscode>100</statuscode></"
                      "meta><data><category><id>1</id><name>&n;</name></category></data></ocs>");
    QTest::newRow("external entity")
        << QStringLiteral("category")
        << QByteArray("<!DOCTYPE ocs [<!ENTITY n SYSTEM "
                      "\"file:///etc/hostname\">]><ocs><data><category><name>&n;</name></"
                      "category></data></ocs>");
    // The expansion grows by a factor of eight per level: c is 8 times b, which is 8 times a, so
    // the name would be 8 * 8 * 10 = 640 characters long.
    QTest::newRow("nested entities")
        << QStringLiteral("category")
        << QByteArray("<!DOCTYPE ocs [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                      "\"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                      "\"&b;&b;&b;&b;&b;&b;&b;&b;\">]><ocs><data><category><name>&c;</name></"
                      "category></data></ocs>");
    QTest::newRow("undeclared entity")
        << QStringLiteral("category") << answer("<category><name>&nope;</name></category>");
    // The records and the data element are complete; the document turns out to be broken only at
    // its very end.
    QTest::newRow("root end tag missing")
        << QStringLiteral("category") << answer(item).replace("</ocs>", "");
    QTest::newRow("mismatched tag")
        << QStringLiteral("category") << answer("<category><id>1</name></category>");
    // The sound record after the faulty one shows whether both readers stop or go on at the same
    // place.
    QTest::newRow("element inside a field")
        << QStringLiteral("category") << answer("<category><id>1<b>2</b></id></category>" + item);
    QTest::newRow("element inside a meta field")
        << QStringLiteral("category") << answer(item, "<statuscode>1<x/>00</statuscode>");
    QTest::newRow("content after the root")
        << QStringLiteral("category") << answer(item) + "<ocs/>";
    // Qt's reader checks processing instructions and the characters of names where libxml2
    // differs (found by fuzzing: U+FEFF in a name, "x\uFEFFml" as a target).
    QTest::newRow("processing instruction")
        << QStringLiteral("license")
        << QByteArray("<?xml version=\"1.0\"?><?pi x?><ocs><meta><statuscode>100</statuscode>"
                      "</meta><data><license><id>4</id></license></data></ocs>");
    QTest::newRow("processing instruction named like the declaration")
        << QStringLiteral("content")
        << QByteArray("<?x\xEF\xBB\xBFml ve version=\"1.0\"?><ocs></ocs>");
    QTest::newRow("U+FEFF in an element name")
        << QStringLiteral("content")
        << answer("<content><icon>a</icon><ico\xEF\xBB\xBFn/></content>");
    QTest::newRow("U+FEFF in a prefix")
        << QStringLiteral("content")
        << answer("<content "
                  "xmlns:p\xEF\xBB\xBF=\"urn:x\"><p\xEF\xBB\xBF:id>1</p\xEF\xBB\xBF:id></content>");
    QTest::newRow("undeclared prefix")
        << QStringLiteral("category") << answer("<p:category><id>1</id></p:category>");
    // XML 1.0 does not allow the character U+0001 in a document.
    QTest::newRow("control character")
        << QStringLiteral("category") << answer("<category><id>1\x01</id></category>");
    // Here comments lie inside comments, so the bound of nesting applies. The 400 unknown elements
    // in generatedReadFastAlike_data are deeper than these 300 comments and yet are read fast.
    QTest::newRow("deep nesting") << QStringLiteral("comment")
                                  << answer(QByteArray("<comment><children>").repeated(300) +
                                            "<comment/>" +
                                            QByteArray("</children></comment>").repeated(300));
    // A category may hold such a child and still be read fast, because it does not keep the text
    // of unknown children.
    QTest::newRow("a child that content reads as text holds elements")
        << QStringLiteral("content") << contentListing(3, "<x><id>77</id></x>");
    QTest::newRow("comments nested beyond the bound")
        << QStringLiteral("comment") << nestedAnswer("comment", Xml::MaxNesting + 1);
    QTest::newRow("forums nested beyond the bound")
        << QStringLiteral("forum") << nestedAnswer("forum", Xml::MaxNesting + 1);
    // Markup in a build log keeps its qualified names and attributes, which only Qt's reader
    // gives.
    QTest::newRow("build output with markup")
        << QStringLiteral("buildservicejoboutput")
        << answer("<output>a <b class=\"x\">bold</b> log</output>");
}

void FastReaderTest::leftToQtAlike()
{
    QFETCH(QString, record);
    QFETCH(QByteArray, body);
    const ReaderDifference result = differenceFor(record, body);
    QVERIFY2(result.difference.isEmpty(), qPrintable(result.difference));
    // Equal results alone would not show who read the document; this fails as soon as the fast
    // reader claims one of these rows.
    QVERIFY(!result.readFast);
}

void FastReaderTest::disabledReadsWithQt()
{
    // The counter runs on through the whole process and earlier tests have moved it, so the checks
    // compare against this start value and not against a fixed number.
    const quint64 before = Internal::FastReader::answersRead();
    Internal::FastReader::setEnabled(false);
    const auto [items, metadata] = Internal::AnswerReading::list<Content>(contentListing(2));
    // Switched on again before the first QCOMPARE: a failing check returns from the function at
    // once and would otherwise leave the fast reader off for the tests that follow.
    Internal::FastReader::setEnabled(true);
    QCOMPARE(items.size(), 2);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(Internal::FastReader::answersRead(), before);
    const auto [fastItems, fastMetadata] =
        Internal::AnswerReading::list<Content>(contentListing(2));
    QCOMPARE(fastItems, items);
    // The counter counts answers, not records: the listing holds two items and adds 1.
    QCOMPARE(Internal::FastReader::answersRead(), before + 1);
}

// Both kinds of Probe must go to Qt's reader. The second record has no name, so an empty field is
// compared too.
void FastReaderTest::ownReadingLeftToQt()
{
    const QByteArray body =
        answer("<probe><id>1</id><name>N</name></probe><probe><id>2</id></probe>");
    const ReaderDifference own = readerDifference<Probe<true>>(body);
    QVERIFY2(own.difference.isEmpty(), qPrintable(own.difference));
    QVERIFY(!own.readFast);
    const ReaderDifference none = readerDifference<Probe<false>>(body);
    QVERIFY2(none.difference.isEmpty(), qPrintable(none.difference));
    QVERIFY(!none.readFast);
    // Qt's reader gave the hook its text.
    const auto [items, metadata] = Internal::AnswerReading::list<Probe<true>>(QByteArray(body));
    // readerDifference just shows that two readings agree, and they would also agree if the hook
    // had received nothing in both. Hence the look at the value itself.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.constFirst().name, QStringLiteral("N"));
}

void FastReaderTest::attributeValuesAsQt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("plain") << QByteArray("16");
    QTest::newRow("&amp;") << QByteArray("a&amp;b");
    QTest::newRow("&#38;") << QByteArray("a&#38;b");
    QTest::newRow("&#x26;") << QByteArray("&#x26;&#x26;");
    // References are resolved once: the value is the five characters "&#38;", and a second pass
    // would wrongly shorten it to "&".
    QTest::newRow("an escaped reference") << QByteArray("&amp;#38;");
    QTest::newRow("other references") << QByteArray("&lt;&gt;&quot;&apos;&#60;");
    QTest::newRow("ends in an ampersand") << QByteArray("x&amp;");
    QTest::newRow("non-ASCII") << QByteArray("\xC3\xA9&amp;\xF0\x9F\x8C\xB2");
    // XML treats the two kinds of white space differently: a newline written as a reference stays
    // a newline, while a plain tab in an attribute becomes a space.
    QTest::newRow("white space") << QByteArray(" a&#10;b\tc ");
}

// An attribute value reads as Qt's reader gives it, whatever references spell it.
void FastReaderTest::attributeValuesAsQt()
{
    QFETCH(QByteArray, value);
    // The value stands between double quotes, so a row must write a quote or "<" as a reference.
    // Using it for both attributes shows that a lookup also works for the second attribute, after
    // the first has been read.
    const QByteArray document = "<icon width=\"" + value + "\" height=\"" + value + "\"/>";
    QXmlStreamReader xml(document);
    xml.readNext();
    // Qt's reader reports the start of the document first, even without an XML declaration, so the
    // element comes with the second call. The fast reader gives the element on its first next().
    xml.readNext();
    QVERIFY(xml.isStartElement());
    Internal::FastReader fast(document);
    QCOMPARE(fast.next(), Internal::FastReader::StartElement);
    QCOMPARE(fast.attribute(QLatin1String("width")).toString(),
             xml.attributes().value(QLatin1String("width")).toString());
    QCOMPARE(fast.attribute(QLatin1String("height")).toString(),
             xml.attributes().value(QLatin1String("height")).toString());
}

// Runs without a GUI application. The moc include that follows is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(FastReaderTest)
#include "tst_fastreader.moc"
