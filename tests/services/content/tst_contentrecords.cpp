// The content records as the provider's answers fill them, and what their accessors build from
// the attributes: items, numbered downloads and home pages, download links, comment trees and
// knowledge-base entries.

#include "jobfixture.h"
#include "recordreader_p.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/listjob.h>

#include <QTest>
#include <QTimeZone>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

using Attributes = QMap<QString, QString>;

QString envelope(const QByteArray &data)
{
    return QString::fromUtf8("<?xml version=\"1.0\"?><ocs><meta><status>ok</status><statuscode>"
                             "100</statuscode></meta><data>" +
                             data + "</data></ocs>");
}

template<class T> QList<T> readList(const QByteArray &data)
{
    typename T::Parser parser;
    return parser.parseList(envelope(data));
}

/// One item read from its children.
Content readContent(const QByteArray &children)
{
    return readList<Content>("<content>" + children + "</content>").value(0);
}

Content withAttributes(const Attributes &attributes)
{
    Content content;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        content.addAttribute(it.key(), it.value());
    }
    return content;
}

QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

QList<int> ids(const QList<DownloadDescription> &descriptions)
{
    QList<int> result;
    for (const DownloadDescription &description : descriptions) {
        result << description.id();
    }
    return result;
}

/// A chain of comments, each the only answer of the one before.
QByteArray nestedComments(int levels)
{
    QByteArray xml;
    xml.reserve(qsizetype(levels) * 48);
    for (int level = 1; level <= levels; ++level) {
        xml += "<comment><id>" + QByteArray::number(level) + "</id><children>";
    }
    for (int level = 1; level <= levels; ++level) {
        xml += "</children></comment>";
    }
    return xml;
}

int levels(Comment comment)
{
    int count = 1;
    while (!comment.children().isEmpty()) {
        comment = comment.children().constFirst();
        ++count;
    }
    return count;
}

// A store's listing: full items with numbered downloads and home pages, elements the library does
// not know, and an item that carries little.
const QByteArray Listing = R"(
<content details="full">
 <id>1460</id>
 <name>Breeze Dark Plus</name>
 <version>5.2</version>
 <typeid>7</typeid>
 <typename>Plasma Themes</typename>
 <language></language>
 <personid>melissa</personid>
 <created>2009-10-12T11:43:53+02:00</created>
 <changed>2010-02-01T08:30:00+01:00</changed>
 <downloads>12034</downloads>
 <score>78</score>
 <summary>A dark theme</summary>
 <description>Dark &amp; quiet, with &lt;b&gt; in the text</description>
 <changelog>Fixed the panel</changelog>
 <depend>Plasma 5</depend>
 <license>GPL</license>
 <licensetype>1</licensetype>
 <comments>14</comments>
 <fans>3</fans>
 <detailpage>https://store.example.org/p/1460</detailpage>
 <previewpic1>https://cdn.example.org/1460/1.png</previewpic1>
 <smallpreviewpic1>https://cdn.example.org/1460/1s.png</smallpreviewpic1>
 <icon width="16" height="16">https://cdn.example.org/1460/16.png</icon>
 <icon width="64">https://cdn.example.org/1460/64.png</icon>
 <video>https://video.example.org/1460</video>
 <homepage>https://example.org/bdp</homepage>
 <homepagetype>Homepage</homepagetype>
 <homepage2>https://bugs.example.org/bdp</homepage2>
 <homepagetype2>Bug Tracker</homepagetype2>
 <downloadway1>1</downloadway1>
 <downloadtype1>Arch</downloadtype1>
 <downloadprice1>0</downloadprice1>
 <downloadlink1>https://store.example.org/dl/1460/1</downloadlink1>
 <downloadname1>bdp-5.2.tar.xz</downloadname1>
 <downloadsize1>2048</downloadsize1>
 <downloadgpgfingerprint1>8F3A</downloadgpgfingerprint1>
 <downloadgpgsignature1>iQEz</downloadgpgsignature1>
 <downloadpackagename1>breeze-dark-plus</downloadpackagename1>
 <downloadrepository1>community</downloadrepository1>
 <downloadtags1>tar,xz</downloadtags1>
 <downloadway2>0</downloadway2>
 <downloadbuy2>1</downloadbuy2>
 <downloadreason2>Supports the author</downloadreason2>
 <downloadprice2>2.50</downloadprice2>
 <downloadname2>bdp-5.2-extras.zip</downloadname2>
 <downloadlink2>https://store.example.org/dl/1460/2</downloadlink2>
 <tags>plasma,dark,,theme</tags>
 <x-ratingcount>140</x-ratingcount>
</content>
<content details="full">
 <id>1461</id>
 <name>Quiet Cursor</name>
 <created>2011-05-06T07:08:09Z</created>
 <score>50</score>
</content>
<content><id>1462</id><name>Third</name></content>
)";

} // namespace

class ContentRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(service.listen()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        service.reset();
    }
    void cleanup() { service.release(); }

    void storeListing();
    void oneItem();
    void dates_data();
    void dates();
    void counters_data();
    void counters();
    void tags_data();
    void tags();
    void icons();
    void texts_data();
    void texts();
    void repeatedElements();
    void childElementsInsideTexts();
    void downloadDescriptionFields();
    void downloadDescriptionList_data();
    void downloadDescriptionList();
    void downloadType_data();
    void downloadType();
    void thousandsOfDownloads();
    void homePages_data();
    void homePages();
    void downloadLinkAnswer_data();
    void downloadLinkAnswer();
    void commentTree();
    void commentDatesAreUtc();
    void commentTreeNesting_data();
    void commentTreeNesting();
    void knowledgeBaseEntries();
    void knowledgeBaseChangedKeepsItsZone();

private:
    template<class T> QList<T> list(ListJob<T> *job, Metadata *metadata = nullptr);
    template<class T> T item(ItemJob<T> *job, Metadata *metadata = nullptr);
    void answer(const QByteArray &data, int totalItems = -1, int itemsPerPage = -1);

    LocalService service;
};

template<class T> QList<T> ContentRecordsTest::list(ListJob<T> *job, Metadata *metadata)
{
    QList<T> items;
    const JobOutcome outcome =
        runJob<ListJob<T>>(job, [&items](ListJob<T> *done) { items = done->itemList(); });
    if (metadata) {
        *metadata = outcome.metadata;
    }
    return items;
}

template<class T> T ContentRecordsTest::item(ItemJob<T> *job, Metadata *metadata)
{
    T result;
    const JobOutcome outcome =
        runJob<ItemJob<T>>(job, [&result](ItemJob<T> *done) { result = done->result(); });
    if (metadata) {
        *metadata = outcome.metadata;
    }
    return result;
}

void ContentRecordsTest::answer(const QByteArray &data, int totalItems, int itemsPerPage)
{
    const HttpResponse response = HttpResponse::ocs(data, 100, {}, totalItems, itemsPerPage);
    service.server.routePrefix("/ocs/v1/", [response](const HttpRequest &) { return response; });
}

void ContentRecordsTest::storeListing()
{
    answer(Listing, 3, 10);
    Metadata metadata;
    const QList<Content> items = list(
        service.provider.searchContents({}, QString(), Provider::SortNewest, 0, 10), &metadata);

    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.totalItems(), 3);
    QCOMPARE(metadata.itemsPerPage(), 10);
    QCOMPARE(items.size(), 3);

    const Content &first = items.at(0);
    QVERIFY(first.isValid());
    QCOMPARE(first.id(), QStringLiteral("1460"));
    QCOMPARE(first.name(), QStringLiteral("Breeze Dark Plus"));
    QCOMPARE(first.downloads(), 12034);
    QCOMPARE(first.rating(), 78);
    QCOMPARE(first.numberOfComments(), 14);
    QCOMPARE(first.created(), local(2009, 10, 12, 11, 43, 53));
    QCOMPARE(first.created().timeSpec(), Qt::LocalTime);
    QCOMPARE(first.updated(), local(2010, 2, 1, 8, 30, 0));
    QCOMPARE(first.tags(), (QStringList{QStringLiteral("plasma"), QStringLiteral("dark"), QString(),
                                        QStringLiteral("theme")}));
    QCOMPARE(first.icons().size(), 2);
    QCOMPARE(Content(first).videos(),
             QList<QUrl>{QUrl(QStringLiteral("https://video.example.org/1460"))});

    QCOMPARE(first.version(), QStringLiteral("5.2"));
    QCOMPARE(first.summary(), QStringLiteral("A dark theme"));
    QCOMPARE(first.description(), QStringLiteral("Dark & quiet, with <b> in the text"));
    QCOMPARE(first.changelog(), QStringLiteral("Fixed the panel"));
    QCOMPARE(first.depend(), QStringLiteral("Plasma 5"));
    QCOMPARE(first.author(), QStringLiteral("melissa"));
    QCOMPARE(first.license(), QStringLiteral("1"));
    QCOMPARE(first.licenseName(), QStringLiteral("GPL"));
    QCOMPARE(first.detailpage(), QUrl(QStringLiteral("https://store.example.org/p/1460")));
    QCOMPARE(first.previewPicture(QStringLiteral("1")),
             QStringLiteral("https://cdn.example.org/1460/1.png"));
    QCOMPARE(first.smallPreviewPicture(QStringLiteral("1")),
             QStringLiteral("https://cdn.example.org/1460/1s.png"));
    QCOMPARE(first.previewPicture(QStringLiteral("2")), QString());
    QVERIFY(first.previewPicture(QStringLiteral("2")).isNull());
    // Elements without a field of their own stay in the attributes, empty ones too.
    QCOMPARE(first.attribute(QStringLiteral("fans")), QStringLiteral("3"));
    QCOMPARE(first.attribute(QStringLiteral("typename")), QStringLiteral("Plasma Themes"));
    QVERIFY(first.attributes().contains(QStringLiteral("language")));
    QCOMPARE(first.attribute(QStringLiteral("x-ratingcount")), QStringLiteral("140"));
    QVERIFY(!first.attributes().contains(QStringLiteral("id")));
    QVERIFY(!first.attributes().contains(QStringLiteral("icon")));

    const QList<DownloadDescription> downloads = first.downloadUrlDescriptions();
    QCOMPARE(ids(downloads), (QList<int>{1, 2}));
    QCOMPARE(downloads.at(0).name(), QStringLiteral("bdp-5.2.tar.xz"));
    QCOMPARE(downloads.at(1).hasPrice(), true);
    QCOMPARE(downloads.at(1).priceAmount(), QStringLiteral("2.50"));
    const QList<HomePageEntry> homePages = Content(first).homePageEntries();
    QCOMPARE(homePages.size(), 1);
    QCOMPARE(homePages.at(0).type(), QStringLiteral("Bug Tracker"));
    QCOMPARE(first.homePageEntry(1).url(), QUrl(QStringLiteral("https://example.org/bdp")));

    const Content &second = items.at(1);
    QCOMPARE(second.id(), QStringLiteral("1461"));
    QCOMPARE(second.created(), local(2011, 5, 6, 7, 8, 9));
    QCOMPARE(second.updated(), second.created());
    QCOMPARE(second.rating(), 50);
    QCOMPARE(second.downloads(), 0);
    QVERIFY(second.tags().isEmpty());
    QVERIFY(second.downloadUrlDescriptions().isEmpty());

    QCOMPARE(items.at(2).name(), QStringLiteral("Third"));
    QVERIFY(items.at(2).created().isNull());
    QVERIFY(items.at(2).updated().isNull());
}

void ContentRecordsTest::oneItem()
{
    answer("<content><id>7</id><name>Seven</name><personid>ann</personid></content>");
    Metadata metadata;
    const Content content = item(service.provider.requestContent(QStringLiteral("7")), &metadata);

    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(content.id(), QStringLiteral("7"));
    QCOMPARE(content.author(), QStringLiteral("ann"));
    QVERIFY(!readContent("<name>no id</name>").isValid());
}

void ContentRecordsTest::dates_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QDateTime>("created");
    QTest::addColumn<QDateTime>("updated");

    const QDateTime tenOClock = local(2010, 1, 1, 10, 0, 0);
    QTest::newRow("zone after the seconds is cut off")
        << QByteArray("<created>2010-01-01T10:00:00Z</created>") << tenOClock << tenOClock;
    QTest::newRow("offset after the seconds is cut off")
        << QByteArray("<created>2009-10-12T11:43:53+02:00</created>"
                      "<changed>2009-10-13T00:00:00-05:00</changed>")
        << local(2009, 10, 12, 11, 43, 53) << local(2009, 10, 13, 0, 0, 0);
    QTest::newRow("fractions after the seconds are cut off")
        << QByteArray("<created>2010-01-01T10:00:00.750</created>") << tenOClock << tenOClock;
    QTest::newRow("space for T") << QByteArray("<created>2010-01-01 10:00:00</created>")
                                 << tenOClock << tenOClock;
    QTest::newRow("no seconds") << QByteArray("<created>2010-01-01T10:00</created>") << tenOClock
                                << tenOClock;
    // Without seconds the zone falls within the 19 characters and is honoured.
    const QDateTime utc(QDate(2010, 1, 1), QTime(10, 0), Qt::UTC);
    QTest::newRow("zone within the first 19")
        << QByteArray("<created>2010-01-01T10:00Z</created>") << utc << utc;
    const QDateTime startOfDay = QDate(2010, 1, 1).startOfDay();
    QTest::newRow("date only") << QByteArray("<created>2010-01-01</created>") << startOfDay
                               << startOfDay;
    QTest::newRow("unreadable change falls back")
        << QByteArray("<changed>yesterday</changed><created>2010-01-01T10:00:00</created>")
        << tenOClock << tenOClock;
    QTest::newRow("German form") << QByteArray("<created>12.10.2009 11:43</created>") << QDateTime()
                                 << QDateTime();
    QTest::newRow("seconds since the epoch")
        << QByteArray("<created>1255340633</created>") << QDateTime() << QDateTime();
    QTest::newRow("out of range") << QByteArray("<created>2010-13-45T25:61:00</created>")
                                  << QDateTime() << QDateTime();
    QTest::newRow("empty") << QByteArray("<created/><changed></changed>") << QDateTime()
                           << QDateTime();
    QTest::newRow("none") << QByteArray() << QDateTime() << QDateTime();
}

void ContentRecordsTest::dates()
{
    QFETCH(QByteArray, children);
    QFETCH(QDateTime, created);
    QFETCH(QDateTime, updated);

    const Content content = readContent("<id>1</id>" + children);
    QCOMPARE(content.created(), created);
    QCOMPARE(content.created().isNull(), created.isNull());
    QCOMPARE(content.created().timeSpec(), created.timeSpec());
    QCOMPARE(content.updated(), updated);
    QCOMPARE(content.updated().timeSpec(), updated.timeSpec());
}

void ContentRecordsTest::counters_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("number") << QByteArray("72") << 72;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("words") << QByteArray("many") << 0;
    QTest::newRow("decimal fraction") << QByteArray("7.5") << 0;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << 0;
    QTest::newRow("too large") << QByteArray("99999999999") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void ContentRecordsTest::counters()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);

    const Content content = readContent("<score>" + text + "</score><downloads>" + text +
                                        "</downloads><comments>" + text + "</comments>");
    QCOMPARE(content.rating(), value);
    QCOMPARE(content.downloads(), value);
    QCOMPARE(content.numberOfComments(), value);
}

void ContentRecordsTest::tags_data()
{
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QStringList>("tags");

    QTest::newRow("empty parts kept")
        << QByteArray("<tags>a,,b</tags>")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("not trimmed") << QByteArray("<tags> a , b</tags>")
                                 << QStringList{QStringLiteral(" a "), QStringLiteral(" b")};
    QTest::newRow("empty element") << QByteArray("<tags/>") << QStringList{QString()};
    QTest::newRow("only commas") << QByteArray("<tags>,</tags>")
                                 << QStringList{QString(), QString()};
    QTest::newRow("none") << QByteArray() << QStringList();
    QTest::newRow("last one counts") << QByteArray("<tags>a</tags><tags>b,c</tags>")
                                     << QStringList{QStringLiteral("b"), QStringLiteral("c")};
}

void ContentRecordsTest::tags()
{
    QFETCH(QByteArray, children);
    QFETCH(QStringList, tags);

    QCOMPARE(readContent(children).tags(), tags);
}

void ContentRecordsTest::icons()
{
    const QList<Icon> icons =
        readContent("<icon width=\"16\" height=\"24\">https://e.org/a.png</icon>"
                    "<icon>https://e.org/b.png</icon>"
                    "<icon width=\"\" height=\"wide\">not a url at all</icon>"
                    "<icon width=\"-1\" height=\"32\"/>")
            .icons();

    QCOMPARE(icons.size(), 4);
    QCOMPARE(icons.at(0).url(), QUrl(QStringLiteral("https://e.org/a.png")));
    QCOMPARE(icons.at(0).width(), 16u);
    QCOMPARE(icons.at(0).height(), 24u);
    QCOMPARE(icons.at(1).url(), QUrl(QStringLiteral("https://e.org/b.png")));
    QCOMPARE(icons.at(1).width(), 0u);
    QCOMPARE(icons.at(1).height(), 0u);
    QCOMPARE(icons.at(2).url(), QUrl(QStringLiteral("not a url at all"), QUrl::TolerantMode));
    QCOMPARE(icons.at(2).width(), 0u);
    QCOMPARE(icons.at(2).height(), 0u);
    QVERIFY(icons.at(3).url().isEmpty());
    QCOMPARE(icons.at(3).width(), 4294967295u);
    QCOMPARE(icons.at(3).height(), 32u);
}

void ContentRecordsTest::texts_data()
{
    QTest::addColumn<QByteArray>("element");

    QTest::newRow("plain") << QByteArray("<summary>plain text</summary>");
    QTest::newRow("entities") << QByteArray("<summary>a &amp; b &lt;c&gt; &#228;</summary>");
    QTest::newRow("comment inside") << QByteArray("<summary>a<!-- note -->b</summary>");
    QTest::newRow("instruction inside") << QByteArray("<summary>a<?pi x?>b</summary>");
    QTest::newRow("CDATA") << QByteArray("<summary>a<![CDATA[<b> & c]]>d</summary>");
    QTest::newRow("white space kept") << QByteArray("<summary>\n  a  b\n</summary>");
    QTest::newRow("empty") << QByteArray("<summary></summary>");
    QTest::newRow("self-closing") << QByteArray("<summary/>");
}

void ContentRecordsTest::texts()
{
    QFETCH(QByteArray, element);

    // The attribute holds what QXmlStreamReader::readElementText() gives for the element.
    QXmlStreamReader reference(element);
    reference.readNextStartElement();
    const QString expected = reference.readElementText();

    const Content content = readContent("<id>1</id>" + element);
    QCOMPARE(content.summary(), expected);
    QCOMPARE(content.summary().isNull(), expected.isNull());
    QVERIFY(content.attributes().contains(QStringLiteral("summary")));
}

void ContentRecordsTest::repeatedElements()
{
    const Content content = readContent(
        "<id>1</id><id>2</id><summary>old</summary><video>https://v.org/1</video>"
        "<summary>new</summary><video>https://v.org/2</video><Summary>other case</Summary>");

    QCOMPARE(content.id(), QStringLiteral("2"));
    QCOMPARE(content.summary(), QStringLiteral("new"));
    QCOMPARE(content.attribute(QStringLiteral("Summary")), QStringLiteral("other case"));
    QCOMPARE(Content(content).videos(), (QList<QUrl>{QUrl(QStringLiteral("https://v.org/1")),
                                                     QUrl(QStringLiteral("https://v.org/2"))}));
    QCOMPARE(content.attributes(),
             (Attributes{{QStringLiteral("Summary"), QStringLiteral("other case")},
                         {QStringLiteral("summary"), QStringLiteral("new")}}));

    Content changed = content;
    changed.addAttribute(QStringLiteral("summary"), QStringLiteral("mine"));
    changed.addAttribute(QStringLiteral("a"), QStringLiteral("first"));
    QCOMPARE(
        changed.attributes().keys(),
        (QStringList{QStringLiteral("Summary"), QStringLiteral("a"), QStringLiteral("summary")}));
    QCOMPARE(changed.summary(), QStringLiteral("mine"));
    QCOMPARE(content.summary(), QStringLiteral("new"));
}

void ContentRecordsTest::childElementsInsideTexts()
{
    // An element read as text that holds elements makes the document unreadable from there on:
    // the item read so far is kept, the rest of the answer is not read, a warning says why.
    MessageCapture messages;
    const QList<Content> items =
        readList<Content>("<content><id>1</id><created>2010-01-01T10:00:00</created>"
                          "<summary>bold <b>text</b></summary><name>lost</name></content>"
                          "<content><id>2</id></content>");

    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).id(), QStringLiteral("1"));
    QCOMPARE(items.at(0).summary(), QStringLiteral("bold "));
    QCOMPARE(items.at(0).name(), QString());
    QCOMPARE(items.at(0).updated(), local(2010, 1, 1, 10, 0, 0));
    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.at(0).startsWith(QStringLiteral("parseList():: XML Error: ")));
}

void ContentRecordsTest::downloadDescriptionFields()
{
    const Content content = readList<Content>(Listing).value(0);
    const DownloadDescription first = content.downloadUrlDescription(1);

    QCOMPARE(first.id(), 1);
    QCOMPARE(first.type(), DownloadDescription::DownloadWay1);
    QCOMPARE(first.hasPrice(), false);
    QCOMPARE(first.category(), QString());
    QCOMPARE(first.name(), QStringLiteral("bdp-5.2.tar.xz"));
    QCOMPARE(first.link(), QStringLiteral("https://store.example.org/dl/1460/1"));
    QCOMPARE(first.distributionType(), QStringLiteral("Arch"));
    QCOMPARE(first.priceReason(), QString());
    QCOMPARE(first.priceAmount(), QStringLiteral("0"));
    QCOMPARE(first.gpgFingerprint(), QStringLiteral("8F3A"));
    QCOMPARE(first.gpgSignature(), QStringLiteral("iQEz"));
    QCOMPARE(first.packageName(), QStringLiteral("breeze-dark-plus"));
    QCOMPARE(first.repository(), QStringLiteral("community"));
    QCOMPARE(first.size(), 2048u);
    QCOMPARE(first.tags(), (QStringList{QStringLiteral("tar"), QStringLiteral("xz")}));

    const DownloadDescription second = content.downloadUrlDescription(2);
    QCOMPARE(second.type(), DownloadDescription::DownloadWay0);
    QCOMPARE(second.hasPrice(), true);
    QCOMPARE(second.priceReason(), QStringLiteral("Supports the author"));
    QCOMPARE(second.size(), 0u);
    QCOMPARE(second.tags(), QStringList{QString()});

    // A number the item has no attributes for still gives a description.
    const DownloadDescription none = content.downloadUrlDescription(9);
    QCOMPARE(none.id(), 9);
    QCOMPARE(none.type(), DownloadDescription::DownloadWay1);
    QCOMPARE(none.name(), QString());
}

void ContentRecordsTest::downloadDescriptionList_data()
{
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<QList<int>>("ids");

    const auto name = [](const char *key) {
        return std::pair(QString::fromLatin1(key), QStringLiteral("file"));
    };
    QTest::newRow("key order, not number order")
        << Attributes{name("downloadname1"), name("downloadname2"), name("downloadname10")}
        << QList<int>{1, 10, 2};
    QTest::newRow("empty name skipped")
        << Attributes{name("downloadname1"), {QStringLiteral("downloadname3"), QString()}}
        << QList<int>{1};
    QTest::newRow("neither start nor sequence needed")
        << Attributes{name("downloadname7"), name("downloadname4")} << QList<int>{4, 7};
    QTest::newRow("leading zero reads as the number")
        << Attributes{name("downloadname01"), name("downloadname1")} << QList<int>{1, 1};
    QTest::newRow("no number, or not a number")
        << Attributes{name("downloadname"), name("downloadnamex"), name("downloadname1a")}
        << QList<int>{};
    QTest::newRow("negative number") << Attributes{name("downloadname-2")} << QList<int>{-2};
    QTest::newRow("case matters") << Attributes{name("DownloadName1")} << QList<int>{};
    QTest::newRow("other download keys alone")
        << Attributes{{QStringLiteral("downloadlink1"), QStringLiteral("https://e.org")}}
        << QList<int>{};
}

void ContentRecordsTest::downloadDescriptionList()
{
    QFETCH(Attributes, attributes);
    QFETCH(QList<int>, ids);

    QCOMPARE(::ids(withAttributes(attributes).downloadUrlDescriptions()), ids);
}

void ContentRecordsTest::downloadType_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("type");

    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("1") << QStringLiteral("1") << 1;
    QTest::newRow("2") << QStringLiteral("2") << 2;
    QTest::newRow("unknown way") << QStringLiteral("5") << 1;
    QTest::newRow("not exactly 0") << QStringLiteral(" 0") << 1;
    QTest::newRow("empty") << QString() << 1;
}

void ContentRecordsTest::downloadType()
{
    QFETCH(QString, way);
    QFETCH(int, type);

    Content content;
    content.addAttribute(QStringLiteral("downloadway1"), way);
    content.addAttribute(QStringLiteral("downloadbuy1"), way);
    QCOMPARE(int(content.downloadUrlDescription(1).type()), type);
    QCOMPARE(content.downloadUrlDescription(1).hasPrice(), way == QLatin1String("1"));
    QCOMPARE(int(Content().downloadUrlDescription(1).type()), 1);
}

void ContentRecordsTest::thousandsOfDownloads()
{
    constexpr int Count = 5000;
    QByteArray children = "<id>1</id>";
    for (int n = 1; n <= Count; ++n) {
        const QByteArray number = QByteArray::number(n);
        children += "<downloadname" + number + ">f" + number + "</downloadname" + number +
                    "><downloadlink" + number + ">https://e.org/" + number + "</downloadlink" +
                    number + "><downloadsize" + number + ">" + number + "</downloadsize" + number +
                    ">";
    }
    const QList<DownloadDescription> downloads = readContent(children).downloadUrlDescriptions();

    QCOMPARE(downloads.size(), Count);
    QCOMPARE(ids(downloads.mid(0, 5)), (QList<int>{1, 10, 100, 1000, 1001}));
    for (const DownloadDescription &download : downloads) {
        QCOMPARE(download.name(), QStringLiteral("f%1").arg(download.id()));
        QCOMPARE(download.size(), uint(download.id()));
    }
}

void ContentRecordsTest::homePages_data()
{
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("entryTypes");

    const Attributes unnumbered{{QStringLiteral("homepage"), QStringLiteral("https://a.org")},
                                {QStringLiteral("homepagetype"), QStringLiteral("Blog")}};
    QTest::newRow("first falls back to the unnumbered pair")
        << unnumbered << 1 << QStringLiteral("Blog") << QStringLiteral("https://a.org")
        << QStringList();
    QTest::newRow("second never falls back")
        << unnumbered << 2 << QString() << QString() << QStringList();
    Attributes numbered = unnumbered;
    numbered.insert(QStringLiteral("homepage1"), QStringLiteral("https://one.org"));
    numbered.insert(QStringLiteral("homepagetype1"), QStringLiteral("Homepage"));
    numbered.insert(QStringLiteral("homepage10"), QStringLiteral("https://ten.org"));
    numbered.insert(QStringLiteral("homepagetype10"), QStringLiteral("Wiki"));
    numbered.insert(QStringLiteral("homepage2"), QStringLiteral("https://two.org"));
    numbered.insert(QStringLiteral("homepagetype2"), QStringLiteral("Forum"));
    numbered.insert(QStringLiteral("homepagetype3"), QString());
    QTest::newRow("numbered first wins")
        << numbered << 1 << QStringLiteral("Homepage") << QStringLiteral("https://one.org")
        << QStringList{QStringLiteral("Homepage"), QStringLiteral("Wiki"), QStringLiteral("Forum")};
    QTest::newRow("tenth") << numbered << 10 << QStringLiteral("Wiki")
                           << QStringLiteral("https://ten.org")
                           << QStringList{QStringLiteral("Homepage"), QStringLiteral("Wiki"),
                                          QStringLiteral("Forum")};
}

void ContentRecordsTest::homePages()
{
    QFETCH(Attributes, attributes);
    QFETCH(int, number);
    QFETCH(QString, type);
    QFETCH(QString, url);
    QFETCH(QStringList, entryTypes);

    Content content = withAttributes(attributes);
    QCOMPARE(content.homePageEntry(number).type(), type);
    QCOMPARE(content.homePageEntry(number).url(), QUrl(url, QUrl::TolerantMode));
    QStringList types;
    for (const HomePageEntry &entry : content.homePageEntries()) {
        types << entry.type();
    }
    QCOMPARE(types, entryTypes);
}

void ContentRecordsTest::downloadLinkAnswer_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("type");
    QTest::addColumn<Metadata::Error>("error");

    const QByteArray content = "<content details=\"download\"><downloadway>2</downloadway>"
                               "<downloadlink>https://dl.example.org/f.tar.gz</downloadlink>"
                               "<mimetype>application/x-xz</mimetype>"
                               "<packagename>bdp</packagename>"
                               "<packagerepository>community</packagerepository>"
                               "<gpgfingerprint>8F3A</gpgfingerprint>"
                               "<gpgsignature>iQEz</gpgsignature><unknown>x</unknown></content>";
    const QByteArray meta = "<meta><status>ok</status><statuscode>100</statuscode></meta>";
    QTest::newRow("meta first") << "<ocs>" + meta + "<data>" + content + "</data></ocs>"
                                << QStringLiteral("https://dl.example.org/f.tar.gz") << 2
                                << Metadata::Success;
    // The item's reading ends at its own end tag, so the meta section after it is still read.
    QTest::newRow("meta after the data")
        << "<ocs><data>" + content + "</data>" + meta + "</ocs>"
        << QStringLiteral("https://dl.example.org/f.tar.gz") << 2 << Metadata::Success;
    QTest::newRow("no link, way not a number")
        << "<ocs>" + meta + "<data><content><downloadway>two</downloadway></content></data></ocs>"
        << QString() << 0 << Metadata::Success;
}

void ContentRecordsTest::downloadLinkAnswer()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, url);
    QFETCH(int, type);
    QFETCH(Metadata::Error, error);

    service.server.routePrefix("/ocs/v1/content/download/", [answer](const HttpRequest &) {
        return HttpResponse::text(200, answer, "text/xml");
    });
    Metadata metadata;
    DownloadItem download =
        item(service.provider.downloadLink(QStringLiteral("1460"), QStringLiteral("1")), &metadata);

    QCOMPARE(metadata.error(), error);
    QCOMPARE(metadata.statusCode(), 100);
    QCOMPARE(download.url(), QUrl(url));
    QCOMPARE(int(download.type()), type);
    if (type == 2) {
        QCOMPARE(download.mimeType(), QStringLiteral("application/x-xz"));
        QCOMPARE(download.packageName(), QStringLiteral("bdp"));
        QCOMPARE(download.packageRepository(), QStringLiteral("community"));
        QCOMPARE(download.gpgFingerprint(), QStringLiteral("8F3A"));
        QCOMPARE(download.gpgSignature(), QStringLiteral("iQEz"));
    }
}

void ContentRecordsTest::commentTree()
{
    answer(R"(
<comment>
 <id>1</id><subject>Great</subject><text>Works well.</text><childcount>2</childcount>
 <user>ann</user><date>2024-05-06T10:20:30+02:00</date><score>5</score>
 <children>
  <comment><id>2</id><text>Thanks</text>
   <children><comment><id>4</id><text>You are welcome</text></comment></children>
  </comment>
  <note>not a comment</note>
  <comment><id>3</id><text>Agreed</text></comment>
 </children>
 <children><comment><id>5</id></comment></children>
 <rating>unknown element</rating>
</comment>
<comment><id>6</id><childcount>3</childcount></comment>
)");
    const QList<Comment> comments = list(service.provider.requestComments(
        Comment::CommentType1, QStringLiteral("1460"), QStringLiteral("0"), 1, 20));

    QCOMPARE(comments.size(), 2);
    const Comment &first = comments.at(0);
    QVERIFY(first.isValid());
    QCOMPARE(first.subject(), QStringLiteral("Great"));
    QCOMPARE(first.text(), QStringLiteral("Works well."));
    QCOMPARE(first.childCount(), 2);
    QCOMPARE(first.user(), QStringLiteral("ann"));
    QCOMPARE(first.score(), 5);
    // A second "children" element adds to the first.
    const QList<Comment> children = first.children();
    QCOMPARE(children.size(), 3);
    QCOMPARE(children.at(0).id(), QStringLiteral("2"));
    QCOMPARE(children.at(0).children().size(), 1);
    QCOMPARE(children.at(0).children().at(0).text(), QStringLiteral("You are welcome"));
    QCOMPARE(children.at(1).id(), QStringLiteral("3"));
    QCOMPARE(children.at(2).id(), QStringLiteral("5"));
    // The count is the provider's, whatever was sent.
    QCOMPARE(comments.at(1).childCount(), 3);
    QVERIFY(comments.at(1).children().isEmpty());
}

void ContentRecordsTest::commentDatesAreUtc()
{
    const Comment comment =
        readList<Comment>("<comment><date>2024-05-06T00:30:00+01:00</date></comment>").value(0);
    QCOMPARE(comment.date(), QDateTime(QDate(2024, 5, 5), QTime(23, 30), QTimeZone::utc()));
    QCOMPARE(comment.date().timeZone(), QTimeZone::utc());
}

void ContentRecordsTest::commentTreeNesting_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("levelsKept");
    QTest::addColumn<bool>("warned");

    QTest::newRow("as deep as allowed") << Xml::MaxNesting << Xml::MaxNesting << false;
    QTest::newRow("one level deeper") << Xml::MaxNesting + 1 << Xml::MaxNesting << true;
    QTest::newRow("a hundred thousand levels") << 100000 << Xml::MaxNesting << true;
}

void ContentRecordsTest::commentTreeNesting()
{
    QFETCH(int, depth);
    QFETCH(int, levelsKept);
    QFETCH(bool, warned);

    // The tree is followed by another comment, which a cut-off reading never reaches.
    answer(nestedComments(depth) + "<comment><id>last</id></comment>");
    MessageCapture messages;
    Metadata metadata;
    const QList<Comment> comments =
        list(service.provider.requestComments(Comment::CommentType8, QStringLiteral("1"),
                                              QStringLiteral("2"), 0, 10),
             &metadata);

    QCOMPARE(metadata.statusCode(), 100);
    QCOMPARE(comments.size(), warned ? 1 : 2);
    QCOMPARE(comments.at(0).id(), QStringLiteral("1"));
    QCOMPARE(levels(comments.at(0)), levelsKept);
    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), warned ? 1 : 0);
    if (warned) {
        QVERIFY(warnings.at(0).startsWith(QStringLiteral("parseList():: XML Error: ")));
    }
}

void ContentRecordsTest::knowledgeBaseEntries()
{
    answer(R"(
<content details="full">
 <id>90</id><status>answered</status><contentid>42</contentid><user>bob</user>
 <changed>2010-03-04T05:06:07</changed><name>Crash on start</name>
 <description>It crashes.</description><answer>Update Qt.</answer><comments>3</comments>
 <detailpage>https://store.example.org/kb/90</detailpage>
 <priority>high</priority><ContentID>7</ContentID>
</content>
<content><id>91</id><contentId>42</contentId><comments>many</comments></content>
)",
           2, 10);
    const QList<KnowledgeBaseEntry> entries = list(
        service.provider.searchKnowledgeBase(Content(), QString(), Provider::SortNewest, 0, 10));

    QCOMPARE(entries.size(), 2);
    const KnowledgeBaseEntry &first = entries.at(0);
    QVERIFY(first.isValid());
    QCOMPARE(first.id(), QStringLiteral("90"));
    QCOMPARE(first.status(), QStringLiteral("answered"));
    QCOMPARE(first.contentId(), 42);
    QCOMPARE(first.user(), QStringLiteral("bob"));
    QCOMPARE(first.changed(), local(2010, 3, 4, 5, 6, 7));
    QCOMPARE(first.name(), QStringLiteral("Crash on start"));
    QCOMPARE(first.description(), QStringLiteral("It crashes."));
    QCOMPARE(first.answer(), QStringLiteral("Update Qt."));
    QCOMPARE(first.comments(), 3);
    QCOMPARE(first.detailPage(), QUrl(QStringLiteral("https://store.example.org/kb/90")));
    QCOMPARE(first.extendedAttributes(),
             (Attributes{{QStringLiteral("ContentID"), QStringLiteral("7")},
                         {QStringLiteral("priority"), QStringLiteral("high")}}));
    QVERIFY(first.extendedAttribute(QStringLiteral("absent")).isNull());
    QCOMPARE(entries.at(1).contentId(), 42);
    QCOMPARE(entries.at(1).comments(), 0);
    QVERIFY(entries.at(1).extendedAttributes().isEmpty());
    QVERIFY(!KnowledgeBaseEntry().isValid());
}

void ContentRecordsTest::knowledgeBaseChangedKeepsItsZone()
{
    answer("<content><id>5</id><changed>2010-03-04T05:06:07+02:00</changed></content>");
    const KnowledgeBaseEntry entry =
        item(service.provider.requestKnowledgeBaseEntry(QStringLiteral("5")));

    QCOMPARE(entry.changed(), QDateTime(QDate(2010, 3, 4), QTime(3, 6, 7), QTimeZone::utc()));
    QCOMPARE(entry.changed().offsetFromUtc(), 7200);
}

QTEST_GUILESS_MAIN(ContentRecordsTest)

#include "tst_contentrecords.moc"
