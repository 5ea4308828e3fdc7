// The content records as the provider's answers fill them, one table of fields per record, and
// what their accessors build from the attributes: items, numbered downloads and home pages,
// download links, comment trees and knowledge-base entries.

#include "contentfixture.h"
#include "recordreader_p.h"
#include "servicesuite.h"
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

#include <functional>
#include <QMetaEnum>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

using Attributes = QMap<QString, QString>;

// Reads records straight from XML, with no server or job involved. The bytes are taken as UTF-8,
// so literals with characters beyond ASCII have to be written in that encoding.
template<class T> QList<T> readList(const QByteArray &data)
{
    return readRecords<T>(QString::fromUtf8(data));
}

/// One item read from its children.
Content readContent(const QByteArray &children)
{
    // value(0) gives a default Content when nothing could be read, so a failed reading shows up as
    // a wrong value in the test and does not stop the run.
    return readList<Content>("<content>" + children + "</content>").value(0);
}

// Fills an item through its setter and not through XML, so that a test of the accessors does not
// depend on the parser.
Content withAttributes(const Attributes &attributes)
{
    Content content;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        content.addAttribute(it.key(), it.value());
    }
    return content;
}

// The expected value for texts without an offset. It is built in local time and not in UTC, so the
// tests hold in whichever zone the machine is set to.
QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

/// A field of the first download that an item with these children describes.
template<class Get> auto download(Get get)
{
    // std::invoke() accepts a pointer to a member function as well as a lambda, so rows can pass
    // either. The number is fixed at 1, which is why the rows' elements end in 1. The getter is
    // captured by value because the returned function outlives this call.
    return [get](const Content &content) {
        return std::invoke(get, content.downloadUrlDescription(1));
    };
}

/// A field of the item's first icon.
template<class Get> auto firstIcon(Get get)
{
    // value(0) gives a default Icon if the item has none; a row that expects 0 must therefore
    // contain an icon element, or it would pass without reading one.
    return [get](const Content &content) { return std::invoke(get, content.icons().value(0)); };
}

// Keeps the order of the descriptions, since the tests compare the order as well as the ids.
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
    // A starting size to avoid repeated growth and no limit: one level takes 49 characters plus
    // the digits of its id, and the array grows where that is not enough.
    xml.reserve(qsizetype(levels) * 48);
    // Opens the levels from the outside in, with ids counting from 1. For two levels the result is
    // comment 1 holding comment 2, whose "children" element is empty.
    for (int level = 1; level <= levels; ++level) {
        xml += "<comment><id>" + QByteArray::number(level) + "</id><children>";
    }
    // The closing tags are the same on each level, so only their number matters. It must equal the
    // number opened above, or the document is not well-formed.
    for (int level = 1; level <= levels; ++level) {
        xml += "</children></comment>";
    }
    return xml;
}

// Counts how deep a chain goes by following the first child. The comment itself is level 1, so one
// without children gives 1. A loop and not recursion keeps the stack flat for long chains.
int levels(Comment comment)
{
    int count = 1;
    while (!comment.children().isEmpty()) {
        // The reference from constFirst() points into a temporary list, which lives until the end
        // of the statement. The assignment has copied the child by then; keeping the reference for
        // later would not work.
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
 <name>Dusk Glass Plus</name>
 <version>5.2</version>
 <typeid>7</typeid>
 <typename>Window Themes</typename>
 <language></language>
 <personid>mara.quill</personid>
 <created>2009-10-12T11:43:53+02:00</created>
 <changed>2010-02-01T08:30:00+01:00</changed>
 <downloads>12034</downloads>
 <score>78</score>
 <summary>A dark theme</summary>
 <description>Dark &amp; quiet, with &lt;b&gt; in the text</description>
 <changelog>Fixed the panel</changelog>
 <depend>Toolkit 5</depend>
 <license>Open Share</license>
 <licensetype>1</licensetype>
 <comments>14</comments>
 <fans>3</fans>
 <detailpage>https://store.example.org/p/1460</detailpage>
 <previewpic1>https://cdn.example.org/1460/1.png</previewpic1>
 <smallpreviewpic1>https://cdn.example.org/1460/1s.png</smallpreviewpic1>
 <icon width="16" height="16">https://cdn.example.org/1460/16.png</icon>
 <icon width="64">https://cdn.example.org/1460/64.png</icon>
 <video>https://video.example.org/1460</video>
 <homepage>https://example.org/dgp</homepage>
 <homepagetype>Homepage</homepagetype>
 <homepage2>https://bugs.example.org/dgp</homepage2>
 <homepagetype2>Bug Tracker</homepagetype2>
 <downloadway1>1</downloadway1>
 <downloadtype1>Tarnwood</downloadtype1>
 <downloadprice1>0</downloadprice1>
 <downloadlink1>https://store.example.org/dl/1460/1</downloadlink1>
 <downloadname1>dgp-5.2.tar.xz</downloadname1>
 <downloadsize1>2048</downloadsize1>
 <downloadgpgfingerprint1>8F3A</downloadgpgfingerprint1>
 <downloadgpgsignature1>iQEz</downloadgpgsignature1>
 <downloadpackagename1>dusk-glass-plus</downloadpackagename1>
 <downloadrepository1>community</downloadrepository1>
 <downloadtags1>tar,xz</downloadtags1>
 <downloadway2>0</downloadway2>
 <downloadbuy2>1</downloadbuy2>
 <downloadreason2>Supports the author</downloadreason2>
 <downloadprice2>2.50</downloadprice2>
 <downloadname2>dgp-5.2-extras.zip</downloadname2>
 <downloadlink2>https://store.example.org/dl/1460/2</downloadlink2>
 <tags>window,dark,,theme</tags>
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

// Tests the records from three sides. The slots named after fields run tables that read one small
// document and compare one accessor, all through checkFieldRow(). Others fill a Content by hand or
// by readContent() to test what its accessors derive from attributes. The rest set a canned answer
// with answer() and fetch it through the provider, so that request, envelope and parsing work
// together.
class ContentRecordsTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void contentFields_data();
    // Defined in place because the work lies in the table: checkFieldRow() is the counterpart of
    // addFieldColumns(), which the matching _data() slot calls first.
    void contentFields() { checkFieldRow(); }
    void datesWithoutOffset_data();
    void datesWithoutOffset();
    void iconFields_data();
    void iconFields() { checkFieldRow(); }
    void downloadDescriptionFields_data();
    void downloadDescriptionFields() { checkFieldRow(); }
    void homePageEntryFields_data();
    void homePageEntryFields() { checkFieldRow(); }
    void downloadItemFields_data();
    void downloadItemFields() { checkFieldRow(); }
    void commentFields_data();
    void commentFields() { checkFieldRow(); }
    void knowledgeBaseEntryFields_data();
    void knowledgeBaseEntryFields() { checkFieldRow(); }

    void storeListing();
    void oneItem();
    void counters_data();
    void counters();
    void tags_data();
    void tags();
    void texts_data();
    void texts();
    void repeatedElements();
    void childElementsInsideTexts();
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
    void commentTreeNesting_data();
    void commentTreeNesting();
    void overridingCommentParserReadsEveryLevel();
    void enumsInTheMetaObject();
    void knowledgeBaseEntries();

private:
    // The counts are for lists that report their totals. Left at -1, they stand for an answer
    // where the test gives none.
    void answer(const QByteArray &data, int totalItems = -1, int itemsPerPage = -1);
};

void ContentRecordsTest::answer(const QByteArray &data, int totalItems, int itemsPerPage)
{
    const HttpResponse response = HttpResponse::ocs(data, 100, {}, totalItems, itemsPerPage);
    // One response for all paths below the prefix, so a test can call whichever operation it
    // likes. It is captured by value because the route is used after this function has returned.
    service.server.routePrefix("/ocs/v1/", [response](const HttpRequest &) { return response; });
}

// A row names an XML document, an accessor and the value it should give. The accessor is a member
// function where that is enough and a lambda where an argument or a closer look is needed. The
// template argument decides which record's parser reads the document.
void ContentRecordsTest::contentFields_data()
{
    addFieldColumns();
    const auto url = [](const char *text) { return QUrl(QString::fromLatin1(text)); };
    fieldRow<Content>("id", "<content><id>1460</id></content>", &Content::id, u"1460"_s);
    fieldRow<Content>("name", "<content><name>Dusk Glass</name></content>", &Content::name,
                      u"Dusk Glass"_s);
    fieldRow<Content>("downloads", "<content><downloads>12034</downloads></content>",
                      &Content::downloads, 12034);
    fieldRow<Content>("comments", "<content><comments>14</comments></content>",
                      &Content::numberOfComments, 14);
    // The element is called "score" but the accessor rating(); likewise "comments" is read by
    // numberOfComments() and "personid" by author().
    fieldRow<Content>("score", "<content><score>78</score></content>", &Content::rating, 78);
    // Two QDateTimes are equal when they name the same instant, whatever their offsets. The offset
    // therefore has a row of its own: +02:00 is 7200 seconds.
    fieldRow<Content>(
        "created, offset kept", "<content><created>2009-10-12T11:43:53+02:00</created></content>",
        [](const Content &c) { return c.created().offsetFromUtc(); }, 7200);
    // With both elements present, updated() gives "changed" and not "created".
    fieldRow<Content>("changed",
                      "<content><created>2009-10-12T11:43:53Z</created>"
                      "<changed>2010-02-01T08:30:00Z</changed></content>",
                      &Content::updated,
                      QDateTime(QDate(2010, 2, 1), QTime(8, 30), QTimeZone::utc()));
    // Without a "changed" element, updated() falls back to the creation date, so an item with a
    // valid creation date has an update date as well.
    fieldRow<Content>(
        "no change: the creation", "<content><created>2009-10-12T11:43:53Z</created></content>",
        &Content::updated, QDateTime(QDate(2009, 10, 12), QTime(11, 43, 53), QTimeZone::utc()));
    // Each "video" element adds an address, in document order. "tags" behaves the other way round:
    // there a second element replaces the first.
    fieldRow<Content>(
        "video, one per element",
        "<content><video>https://video.example.org/1</video>"
        "<video>https://video.example.org/2</video></content>",
        &Content::videos,
        QList<QUrl>{url("https://video.example.org/1"), url("https://video.example.org/2")});
    // The two commas in a row give an empty tag between them, so the text has four tags and not
    // three.
    fieldRow<Content>("tags", "<content><tags>window,dark,,theme</tags></content>", &Content::tags,
                      QStringList{u"window"_s, u"dark"_s, QString(), u"theme"_s});
    fieldRow<Content>("summary", "<content><summary>A dark theme</summary></content>",
                      &Content::summary, u"A dark theme"_s);
    fieldRow<Content>("description",
                      "<content><description>Dark &amp; quiet</description></content>",
                      &Content::description, u"Dark & quiet"_s);
    fieldRow<Content>("changelog", "<content><changelog>Fixed</changelog></content>",
                      &Content::changelog, u"Fixed"_s);
    fieldRow<Content>("depend", "<content><depend>Toolkit 5</depend></content>", &Content::depend,
                      u"Toolkit 5"_s);
    fieldRow<Content>("version", "<content><version>5.2</version></content>", &Content::version,
                      u"5.2"_s);
    fieldRow<Content>("author", "<content><personid>mara.quill</personid></content>",
                      &Content::author, u"mara.quill"_s);
    // Mind the names: license() gives the text of "licensetype", and the readable name in the
    // "license" element is read by licenseName().
    fieldRow<Content>("license number", "<content><licensetype>1</licensetype></content>",
                      &Content::license, u"1"_s);
    fieldRow<Content>("license name", "<content><license>Open Share</license></content>",
                      &Content::licenseName, u"Open Share"_s);
    fieldRow<Content>("detail page",
                      "<content><detailpage>https://store.example.org/p/1</detailpage></content>",
                      &Content::detailpage, url("https://store.example.org/p/1"));
    // The argument is the number as text, which is added to the element's name: "1" reads
    // "previewpic1".
    fieldRow<Content>(
        "preview picture",
        "<content><previewpic1>https://cdn.example.org/1.png</previewpic1></content>",
        [](const Content &c) { return c.previewPicture(u"1"_s); },
        u"https://cdn.example.org/1.png"_s);
    fieldRow<Content>(
        "small preview picture",
        "<content><smallpreviewpic2>https://cdn.example.org/2s.png</smallpreviewpic2></content>",
        [](const Content &c) { return c.smallPreviewPicture(u"2"_s); },
        u"https://cdn.example.org/2s.png"_s);
    // A comparison with QString() would not do, because Qt counts a null and an empty string as
    // equal. isNull() shows that a picture that was not sent stays distinct from an empty one.
    fieldRow<Content>(
        "missing preview is null", "<content><previewpic1>x</previewpic1></content>",
        [](const Content &c) { return c.previewPicture(u"2"_s).isNull(); }, true);
    // An element the parser has no field for is kept under its own name, so an application can
    // read what a provider adds.
    fieldRow<Content>(
        "unknown element is an attribute", "<content><x-ratingcount>140</x-ratingcount></content>",
        [](const Content &c) { return c.attribute(u"x-ratingcount"_s); }, u"140"_s);
    // An element without text still leaves its key in the map, with an empty value; contains() can
    // therefore tell it from an element that was not sent.
    fieldRow<Content>(
        "empty element is an attribute", "<content><language></language></content>",
        [](const Content &c) { return c.attributes(); }, Attributes{{u"language"_s, QString()}});
    // Elements with a field of their own must not turn up in the attributes a second time. Texts
    // such as "summary" have no such field and do stay in the map, as the debug output in the last
    // row shows.
    fieldRow<Content>(
        "fields are no attributes",
        "<content><id>1</id><name>n</name><icon>i</icon><video>v</video><tags>t</tags>"
        "<created>2010-01-01</created></content>",
        [](const Content &c) { return c.attributes(); }, Attributes());
    fieldRow<Content>("valid with an id", "<content><id>7</id></content>", &Content::isValid, true);
    fieldRow<Content>("invalid without", "<content><name>no id</name></content>", &Content::isValid,
                      false);
    // The sample sets the fields that take part in the record's identity. In the expected text the
    // update date repeats the creation date, as no "changed" is sent, the missing height reads 0,
    // and "summary" stands among the attributes. The space at the end comes from QDebug and
    // belongs to the text.
    identityRows<Content>(
        "<content><id>7</id><name>Seven</name><score>5</score><created>2010-01-01T10:00:00Z"
        "</created><icon "
        "width=\"16\">https://e.example.org/i.png</icon><video>https://e.example.org/v</video>"
        "<tags>a</tags><summary>s</summary></content>",
        uR"(Content(id: "7", name: "Seven", downloads: 0, numberOfComments: 0, rating: 5, created: QDateTime(2010-01-01 10:00:00.000 UTC Qt::UTC), updated: QDateTime(2010-01-01 10:00:00.000 UTC Qt::UTC), icons: QList(Icon(url: QUrl("https://e.example.org/i.png"), width: 16, height: 0)), videos: QList(QUrl("https://e.example.org/v")), tags: QList("a"), attributes: QMap(("summary", "s"))) )"_s);
}

void ContentRecordsTest::iconFields_data()
{
    addFieldColumns();
    fieldRow<Content>("url",
                      "<content><icon width=\"16\">https://e.example.org/a.png</icon></content>",
                      firstIcon(&Icon::url), QUrl(u"https://e.example.org/a.png"_s));
    // The text is no proper address but is not thrown away: it is parsed in tolerant mode, so the
    // expected value has to be built in that mode too.
    fieldRow<Content>("url, tolerant", "<content><icon>not a url at all</icon></content>",
                      firstIcon(&Icon::url), QUrl(u"not a url at all"_s, QUrl::TolerantMode));
    // The icon has no address, only attributes, and still counts as an icon with its size.
    fieldRow<Content>("width", "<content><icon width=\"16\" height=\"24\"/></content>",
                      firstIcon(&Icon::width), 16u);
    fieldRow<Content>("height", "<content><icon width=\"16\" height=\"24\"/></content>",
                      firstIcon(&Icon::height), 24u);
    fieldRow<Content>("no size", "<content><icon>https://e.example.org/b.png</icon></content>",
                      firstIcon(&Icon::width), 0u);
    // Neither an empty text nor a word is a number, and both read as 0, the same as a size that is
    // missing.
    fieldRow<Content>("size not a number", "<content><icon width=\"\" height=\"wide\"/></content>",
                      firstIcon(&Icon::height), 0u);
    // The text is read as a signed number and then stored as unsigned, which maps -1 to 2^32 - 1.
    // No check for a negative size comes in between.
    fieldRow<Content>("negative size keeps its bits", "<content><icon width=\"-1\"/></content>",
                      firstIcon(&Icon::width), 4294967295u);
    // The empty element counts as well, so three elements give three icons. The expected value is
    // a qsizetype to match what size() returns.
    fieldRow<Content>(
        "one per element", "<content><icon>a</icon><icon>b</icon><icon/></content>",
        [](const Content &c) { return c.icons().size(); }, qsizetype(3));
    fieldRow<Content>(
        "equal to the same icon read again",
        "<content><icon width=\"16\">https://e.example.org/a.png</icon></content>",
        [](const Content &c) {
            // Builds the icon through its setters and compares in both directions. A default Icon
            // serves as the counterexample, so an operator that called everything equal would fail
            // too.
            Icon icon;
            icon.setUrl(QUrl(u"https://e.example.org/a.png"_s));
            icon.setWidth(16);
            return c.icons().value(0) == icon && !(c.icons().value(0) != icon) &&
                   c.icons().value(0) != Icon();
        },
        true);
    // Equality goes by the parsed address and not by the text: a scheme is case-insensitive and
    // QUrl stores it in lower case, so "HTTPS:" and "https:" match. The third icon differs in its
    // path.
    fieldRow<Content>(
        "equal when two texts name one address",
        "<content><icon>HTTPS://e.example.org/a.png</icon><icon>https://e.example.org/a.png</icon>"
        "<icon>https://e.example.org/b.png</icon></content>",
        [](const Content &c) {
            const QList<Icon> icons = c.icons();
            return icons.value(0) == icons.value(1) && icons.value(1) != icons.value(2);
        },
        true);
    fieldRow<Content>(
        "debug output", "<content><icon width=\"16\">https://e.example.org/a.png</icon></content>",
        firstIcon(&debugText<Icon>),
        uR"(Icon(url: QUrl("https://e.example.org/a.png"), width: 16, height: 0) )"_s);
}

void ContentRecordsTest::downloadDescriptionFields_data()
{
    addFieldColumns();
    // Wraps the given children in a content element and looks at download number 1, so a row
    // states only what matters to it.
    const auto row = [](const char *name, const char *children, auto get, auto expected) {
        fieldRow<Content>(name, u"<content>"_s + QString::fromUtf8(children) + u"</content>"_s,
                          download(get), expected);
    };
    // The id is the number that was asked for; no element carries it.
    row("id", "<downloadname1>f</downloadname1>", &DownloadDescription::id, 1);
    row("way 1", "<downloadway1>1</downloadway1>", &DownloadDescription::type,
        DownloadDescription::DownloadWay1);
    row("way 0", "<downloadway1>0</downloadway1>", &DownloadDescription::type,
        DownloadDescription::DownloadWay0);
    // Whether a download costs something follows from "downloadbuy1" being 1. The amount in
    // "downloadprice1" is a separate text.
    row("price", "<downloadbuy1>1</downloadbuy1>", &DownloadDescription::hasPrice, true);
    row("no price", "<downloadbuy1>0</downloadbuy1>", &DownloadDescription::hasPrice, false);
    // The element is sent, yet the accessor is expected to stay empty. A change that starts
    // filling the category has to change this row.
    row("category never filled", "<downloadcategory1>c</downloadcategory1>",
        &DownloadDescription::category, QString());
    row("name", "<downloadname1>dgp-5.2.tar.xz</downloadname1>", &DownloadDescription::name,
        u"dgp-5.2.tar.xz"_s);
    row("link", "<downloadlink1>https://store.example.org/dl/1</downloadlink1>",
        &DownloadDescription::link, u"https://store.example.org/dl/1"_s);
    row("distribution type", "<downloadtype1>Tarnwood</downloadtype1>",
        &DownloadDescription::distributionType, u"Tarnwood"_s);
    row("price reason", "<downloadreason1>Supports the author</downloadreason1>",
        &DownloadDescription::priceReason, u"Supports the author"_s);
    // The amount stays text, so "2.50" keeps its last zero, which a number would lose.
    row("price amount", "<downloadprice1>2.50</downloadprice1>", &DownloadDescription::priceAmount,
        u"2.50"_s);
    row("fingerprint", "<downloadgpgfingerprint1>8F3A</downloadgpgfingerprint1>",
        &DownloadDescription::gpgFingerprint, u"8F3A"_s);
    row("signature", "<downloadgpgsignature1>iQEz</downloadgpgsignature1>",
        &DownloadDescription::gpgSignature, u"iQEz"_s);
    row("package name", "<downloadpackagename1>dusk-glass-plus</downloadpackagename1>",
        &DownloadDescription::packageName, u"dusk-glass-plus"_s);
    row("repository", "<downloadrepository1>community</downloadrepository1>",
        &DownloadDescription::repository, u"community"_s);
    row("size", "<downloadsize1>2048</downloadsize1>", &DownloadDescription::size, 2048u);
    row("no size", "<downloadname1>f</downloadname1>", &DownloadDescription::size, 0u);
    row("tags", "<downloadtags1>tar,xz</downloadtags1>", &DownloadDescription::tags,
        QStringList{u"tar"_s, u"xz"_s});
    // Splitting an empty text at commas gives one empty part, so a download without tags has a
    // list of one empty string. An item without tags differs: Content::tags() is then an empty
    // list.
    row("no tags: one empty", "<downloadname1>f</downloadname1>", &DownloadDescription::tags,
        QStringList{QString()});
    // Download 1 is asked for while only number 2 has a name. It must come back empty and not
    // borrow the fields of another number.
    row("another number's fields stay there", "<downloadname2>two</downloadname2>",
        &DownloadDescription::name, QString());
    // The second description is built through addAttribute() and not read from XML, so equality
    // cannot depend on where the values came from. The counterexample has the same number but no
    // name.
    row(
        "equal to the same download built again", "<downloadname1>f</downloadname1>",
        [](const DownloadDescription &d) {
            Content same;
            same.addAttribute(u"downloadname1"_s, u"f"_s);
            const DownloadDescription again = same.downloadUrlDescription(1);
            return d == again && !(d != again) && d != Content().downloadUrlDescription(1);
        },
        true);
    // Shows the defaults next to the two values sent: without a "downloadway1" the type is
    // DownloadWay1, and the tags are a list with one empty text.
    row("debug output", "<downloadname1>f</downloadname1><downloadsize1>3</downloadsize1>",
        &debugText<DownloadDescription>,
        uR"(DownloadDescription(id: 1, type: Sorvane::DownloadDescription::DownloadWay1, hasPrice: false, category: "", name: "f", link: "", distributionType: "", priceReason: "", priceAmount: "", gpgFingerprint: "", gpgSignature: "", packageName: "", repository: "", size: 3, tags: QList("")) )"_s);
}

void ContentRecordsTest::homePageEntryFields_data()
{
    addFieldColumns();
    // Turns a getter of HomePageEntry into one of Content. Entry 2 is used because entry 1 may
    // fall back to the unnumbered elements, which would blur what is tested; see homePages_data().
    const auto entry = [](auto get) {
        return [get](const Content &c) { return std::invoke(get, c.homePageEntry(2)); };
    };
    const char *xml = "<content><homepagetype2>Wiki</homepagetype2>"
                      "<homepage2>https://wiki.example.org/x</homepage2></content>";
    fieldRow<Content>("type", xml, entry(&HomePageEntry::type), u"Wiki"_s);
    fieldRow<Content>("url", xml, entry(&HomePageEntry::url),
                      QUrl(u"https://wiki.example.org/x"_s));
    // The expected entry is put together with the setters, and an empty entry must compare as
    // different.
    fieldRow<Content>("equal to the same entry built again", xml, entry([](const HomePageEntry &e) {
                          HomePageEntry same;
                          same.setType(u"Wiki"_s);
                          same.setUrl(QUrl(u"https://wiki.example.org/x"_s));
                          return e == same && !(e != same) && e != HomePageEntry();
                      }),
                      true);
    fieldRow<Content>(
        "debug output", xml, entry(&debugText<HomePageEntry>),
        uR"(HomePageEntry(type: "Wiki", url: QUrl("https://wiki.example.org/x")) )"_s);
}

// The answer to a download link is a record of its own with unnumbered elements, such as
// "downloadlink" and not "downloadlink1".
void ContentRecordsTest::downloadItemFields_data()
{
    addFieldColumns();
    fieldRow<DownloadItem>("url",
                           "<content><downloadlink>https://dl.example.org/f.tar.gz</downloadlink>"
                           "</content>",
                           &DownloadItem::url, QUrl(u"https://dl.example.org/f.tar.gz"_s));
    fieldRow<DownloadItem>("mime type", "<content><mimetype>application/x-xz</mimetype></content>",
                           &DownloadItem::mimeType, u"application/x-xz"_s);
    fieldRow<DownloadItem>("package name", "<content><packagename>dgp</packagename></content>",
                           &DownloadItem::packageName, u"dgp"_s);
    fieldRow<DownloadItem>("package repository",
                           "<content><packagerepository>community</packagerepository></content>",
                           &DownloadItem::packageRepository, u"community"_s);
    fieldRow<DownloadItem>("fingerprint",
                           "<content><gpgfingerprint>8F3A</gpgfingerprint></content>",
                           &DownloadItem::gpgFingerprint, u"8F3A"_s);
    fieldRow<DownloadItem>("signature", "<content><gpgsignature>iQEz</gpgsignature></content>",
                           &DownloadItem::gpgSignature, u"iQEz"_s);
    fieldRow<DownloadItem>("way", "<content><downloadway>2</downloadway></content>",
                           &DownloadItem::type, DownloadDescription::DownloadWay2);
    // A number without an enumerator is kept, so the row compares it as an int. The numbered
    // downloads of an item differ: an unknown way there becomes 1, see downloadType_data().
    fieldRow<DownloadItem>(
        "way taken as it is", "<content><downloadway>7</downloadway></content>",
        [](const DownloadItem &item) { return int(item.type()); }, 7);
    // Text that is no number reads as 0, which is DownloadWay0 in this record. In an item's
    // download description the same text would give DownloadWay1.
    fieldRow<DownloadItem>("way not a number", "<content><downloadway>two</downloadway></content>",
                           &DownloadItem::type, DownloadDescription::DownloadWay0);
    identityRows<DownloadItem>(
        "<content><downloadlink>https://dl.example.org/f</downloadlink><downloadway>1</downloadway>"
        "</content>",
        uR"(DownloadItem(url: QUrl("https://dl.example.org/f"), mimeType: "", packageName: "", packageRepository: "", gpgFingerprint: "", gpgSignature: "", type: Sorvane::DownloadDescription::DownloadWay1) )"_s);
}

void ContentRecordsTest::commentFields_data()
{
    addFieldColumns();
    fieldRow<Comment>("id", "<comment><id>1</id></comment>", &Comment::id, u"1"_s);
    fieldRow<Comment>("subject", "<comment><subject>Great</subject></comment>", &Comment::subject,
                      u"Great"_s);
    fieldRow<Comment>("text", "<comment><text>Works well.</text></comment>", &Comment::text,
                      u"Works well."_s);
    fieldRow<Comment>("child count", "<comment><childcount>2</childcount></comment>",
                      &Comment::childCount, 2);
    fieldRow<Comment>("user", "<comment><user>tovin</user></comment>", &Comment::user, u"tovin"_s);
    // The date is moved to UTC while reading: half past midnight on 6 May at +01:00 is 23:30 on 5
    // May.
    fieldRow<Comment>("date, as UTC", "<comment><date>2024-05-06T00:30:00+01:00</date></comment>",
                      &Comment::date,
                      QDateTime(QDate(2024, 5, 5), QTime(23, 30), QTimeZone::utc()));
    // The row above would pass with any offset, as only the instant is compared there. This one
    // makes sure that the stored zone itself is UTC.
    fieldRow<Comment>(
        "date's zone is UTC", "<comment><date>2024-05-06T00:30:00+01:00</date></comment>",
        [](const Comment &c) { return c.date().timeZone() == QTimeZone::utc(); }, true);
    fieldRow<Comment>("score", "<comment><score>5</score></comment>", &Comment::score, 5);
    fieldRow<Comment>(
        "children", "<comment><children><comment><id>2</id></comment></children></comment>",
        [](const Comment &c) { return c.children().value(0).id(); }, u"2"_s);
    fieldRow<Comment>("valid with an id", "<comment><id>1</id></comment>", &Comment::isValid, true);
    // The child is printed inside its parent, so comparison and output take in the whole tree.
    // childCount is 0 although there is a child, because the number is read from "childcount" and
    // not counted.
    identityRows<Comment>(
        "<comment><id>1</id><text>hi</text><children><comment><id>2</id></comment></children>"
        "</comment>",
        uR"(Comment(id: "1", subject: "", text: "hi", childCount: 0, user: "", date: QDateTime(Invalid), score: 0, children: QList(Comment(id: "2", subject: "", text: "", childCount: 0, user: "", date: QDateTime(Invalid), score: 0, children: QList()))) )"_s);
}

void ContentRecordsTest::knowledgeBaseEntryFields_data()
{
    addFieldColumns();
    fieldRow<KnowledgeBaseEntry>("id", "<content><id>90</id></content>", &KnowledgeBaseEntry::id,
                                 u"90"_s);
    fieldRow<KnowledgeBaseEntry>("status", "<content><status>answered</status></content>",
                                 &KnowledgeBaseEntry::status, u"answered"_s);
    fieldRow<KnowledgeBaseEntry>("content id", "<content><contentid>42</contentid></content>",
                                 &KnowledgeBaseEntry::contentId, 42);
    // Both "contentid" and "contentId" fill the field. Any further spelling counts as an unknown
    // element, as the row on extended attributes shows with "ContentID".
    fieldRow<KnowledgeBaseEntry>("content id, other spelling",
                                 "<content><contentId>42</contentId></content>",
                                 &KnowledgeBaseEntry::contentId, 42);
    fieldRow<KnowledgeBaseEntry>("user", "<content><user>elsa.brandt</user></content>",
                                 &KnowledgeBaseEntry::user, u"elsa.brandt"_s);
    // Without an offset the text means local time, so the expected value comes from local().
    fieldRow<KnowledgeBaseEntry>("changed, local time",
                                 "<content><changed>2010-03-04T05:06:07</changed></content>",
                                 &KnowledgeBaseEntry::changed, local(2010, 3, 4, 5, 6, 7));
    // Unlike a comment's date, this one keeps its offset: 05:06:07 at +02:00 is 03:06:07 UTC and
    // still reports 7200 seconds.
    fieldRow<KnowledgeBaseEntry>(
        "changed keeps its zone", "<content><changed>2010-03-04T05:06:07+02:00</changed></content>",
        [](const KnowledgeBaseEntry &e) {
            return e.changed() == QDateTime(QDate(2010, 3, 4), QTime(3, 6, 7), QTimeZone::utc()) &&
                   e.changed().offsetFromUtc() == 7200;
        },
        true);
    fieldRow<KnowledgeBaseEntry>("name", "<content><name>Crash on start</name></content>",
                                 &KnowledgeBaseEntry::name, u"Crash on start"_s);
    fieldRow<KnowledgeBaseEntry>("description",
                                 "<content><description>It crashes.</description></content>",
                                 &KnowledgeBaseEntry::description, u"It crashes."_s);
    fieldRow<KnowledgeBaseEntry>("answer",
                                 "<content><answer>Update the toolkit.</answer></content>",
                                 &KnowledgeBaseEntry::answer, u"Update the toolkit."_s);
    fieldRow<KnowledgeBaseEntry>("comments", "<content><comments>3</comments></content>",
                                 &KnowledgeBaseEntry::comments, 3);
    fieldRow<KnowledgeBaseEntry>("comments not a number",
                                 "<content><comments>many</comments></content>",
                                 &KnowledgeBaseEntry::comments, 0);
    fieldRow<KnowledgeBaseEntry>(
        "detail page",
        "<content><detailpage>https://store.example.org/kb/90</detailpage></content>",
        &KnowledgeBaseEntry::detailPage, QUrl(u"https://store.example.org/kb/90"_s));
    // Names are compared with their case, so "ContentID" does not fill the content id but lands
    // here. The map sorts by character code, which puts the capital C before the small p.
    fieldRow<KnowledgeBaseEntry>(
        "other elements are extended attributes",
        "<content><id>1</id><priority>high</priority><ContentID>7</ContentID></content>",
        &KnowledgeBaseEntry::extendedAttributes,
        Attributes{{u"ContentID"_s, u"7"_s}, {u"priority"_s, u"high"_s}});
    fieldRow<KnowledgeBaseEntry>(
        "absent extended attribute is null", "<content><id>1</id></content>",
        [](const KnowledgeBaseEntry &e) { return e.extendedAttribute(u"absent"_s).isNull(); },
        true);
    // The lambda takes its entry by value because it changes it. Adding a name that already exists
    // replaces the value and leaves one entry in the map.
    fieldRow<KnowledgeBaseEntry>(
        "extended attribute replaced", "<content><priority>high</priority></content>",
        [](KnowledgeBaseEntry e) {
            e.addExtendedAttribute(u"priority"_s, u"low"_s);
            return e.extendedAttributes();
        },
        Attributes{{u"priority"_s, u"low"_s}});
    fieldRow<KnowledgeBaseEntry>("valid with an id", "<content><id>1</id></content>",
                                 &KnowledgeBaseEntry::isValid, true);
    identityRows<KnowledgeBaseEntry>(
        "<content><id>5</id><contentid>42</contentid><priority>high</priority></content>",
        uR"(KnowledgeBaseEntry(id: "5", contentId: 42, user: "", status: "", changed: QDateTime(Invalid), name: "", description: "", answer: "", comments: 0, detailPage: QUrl(""), extendedAttributes: QMap(("priority", "high"))) )"_s);
}

// Runs a realistic listing through the whole path, from search job to records, and checks that the
// three items do not mix: what the first one has must not show in the later, sparser ones.
void ContentRecordsTest::storeListing()
{
    // The totals belong to the envelope and not to the items. They are passed on as the provider
    // gives them, so a page size of 10 goes with three items.
    answer(Listing, 3, 10);
    Metadata metadata;
    const QList<Content> items = fetchList(
        service.provider.searchContents({}, QString(), Provider::SortNewest, 0, 10), &metadata);

    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.totalItems(), 3);
    QCOMPARE(metadata.itemsPerPage(), 10);
    QCOMPARE(items.size(), 3);

    const Content &first = items.at(0);
    QCOMPARE(first.id(), QStringLiteral("1460"));
    QCOMPARE(first.name(), QStringLiteral("Dusk Glass Plus"));
    // 11:43:53 at +02:00 is 09:43:53 in UTC; in the same way 08:30 at +01:00 below becomes 07:30.
    QCOMPARE(first.created(), QDateTime(QDate(2009, 10, 12), QTime(9, 43, 53), QTimeZone::utc()));
    QCOMPARE(first.updated(), QDateTime(QDate(2010, 2, 1), QTime(7, 30), QTimeZone::utc()));
    QCOMPARE(first.icons().size(), 2);
    // Read-only accessors work on the elements of the list as they stand.
    QCOMPARE(first.videos(), QList<QUrl>{QUrl(QStringLiteral("https://video.example.org/1460"))});
    // The library has no accessor for this element, so it is reached by its name as an attribute.
    QCOMPARE(first.attribute(QStringLiteral("typename")), QStringLiteral("Window Themes"));
    QCOMPARE(ids(first.downloadUrlDescriptions()), (QList<int>{1, 2}));
    // The second download has its own amount, 2.50, while the first one says 0. This shows that
    // the number selects the fields.
    QCOMPARE(first.downloadUrlDescription(2).priceAmount(), QStringLiteral("2.50"));
    const QList<HomePageEntry> homePages = first.homePageEntries();
    // The listing has an unnumbered home page and a "homepage2". Only the numbered one appears in
    // the list, whereas homePageEntry(1) below still finds the unnumbered one by its fallback.
    QCOMPARE(homePages.size(), 1);
    QCOMPARE(homePages.at(0).type(), QStringLiteral("Bug Tracker"));
    QCOMPARE(first.homePageEntry(1).url(), QUrl(QStringLiteral("https://example.org/dgp")));

    const Content &second = items.at(1);
    QCOMPARE(second.id(), QStringLiteral("1461"));
    QCOMPARE(second.created(), QDateTime(QDate(2011, 5, 6), QTime(7, 8, 9), QTimeZone::utc()));
    QCOMPARE(second.updated(), second.created());
    // Neither tags nor downloads were sent for this item, so both lists are empty, although the
    // item before it has both.
    QVERIFY(second.tags().isEmpty());
    QVERIFY(second.downloadUrlDescriptions().isEmpty());

    QCOMPARE(items.at(2).name(), QStringLiteral("Third"));
    // With no creation date there is nothing for updated() to fall back to, so both dates are null
    // and not the current time.
    QVERIFY(items.at(2).created().isNull());
    QVERIFY(items.at(2).updated().isNull());
}

void ContentRecordsTest::oneItem()
{
    answer("<content><id>7</id><name>Seven</name><personid>tovin</personid></content>");
    Metadata metadata;
    const Content content =
        fetchItem(service.provider.requestContent(QStringLiteral("7")), &metadata);

    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(content.id(), QStringLiteral("7"));
    QCOMPARE(content.author(), QStringLiteral("tovin"));
    // An answer without an id still reads as an item, but an invalid one; a caller has to ask
    // isValid() and not just whether something came back.
    QVERIFY(!readContent("<name>no id</name>").isValid());
}

// A counter is a whole decimal number that fits an int; any other text gives 0 and not a part of
// it. So "7.5" does not become 7, "0x10" is not read as 16, and 99999999999 lies above 2147483647
// and does not wrap.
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

    // The same text goes into all three counters, so they are held to one rule.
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

    // The list mirrors the text exactly: n commas give n + 1 tags, with empty ones kept and spaces
    // around a tag left in place.
    QTest::newRow("empty parts kept")
        << QByteArray("<tags>a,,b</tags>")
        << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("not trimmed") << QByteArray("<tags> a , b</tags>")
                                 << QStringList{QStringLiteral(" a "), QStringLiteral(" b")};
    // An element without text has one empty tag, while no element at all, below, has no tags. The
    // two cases must stay apart.
    QTest::newRow("empty element") << QByteArray("<tags/>") << QStringList{QString()};
    QTest::newRow("only commas") << QByteArray("<tags>,</tags>")
                                 << QStringList{QString(), QString()};
    QTest::newRow("none") << QByteArray() << QStringList();
    // A later element replaces the tags of an earlier one as a whole; the two lists are not
    // joined.
    QTest::newRow("last one counts") << QByteArray("<tags>a</tags><tags>b,c</tags>")
                                     << QStringList{QStringLiteral("b"), QStringLiteral("c")};
}

void ContentRecordsTest::tags()
{
    QFETCH(QByteArray, children);
    QFETCH(QStringList, tags);

    QCOMPARE(readContent(children).tags(), tags);
}

// Ways of writing the same kind of text in XML: entities, CDATA, and comments or instructions in
// the middle, which must not cut the text in two. No expected value is listed, as the test takes
// it from Qt's own reader.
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
    // Moves the reader onto the element's start tag, which readElementText() requires as its
    // starting point.
    reference.readNextStartElement();
    const QString expected = reference.readElementText();

    const Content content = readContent("<id>1</id>" + element);
    QCOMPARE(content.summary(), expected);
    // The comparison above treats null and empty as equal, so this one checks separately that an
    // empty element gives the same kind of empty string as Qt's reader.
    QCOMPARE(content.summary().isNull(), expected.isNull());
    // Even an empty or self-closing element must leave its key, or the fact that the provider sent
    // it would be lost.
    QVERIFY(content.attributes().contains(QStringLiteral("summary")));
}

void ContentRecordsTest::repeatedElements()
{
    // Mixes two kinds of repetition: id and summary appear twice and the last one counts, while
    // the two videos are collected. "Summary" differs from "summary" in case and is an attribute
    // of its own.
    const Content content = readContent(
        "<id>1</id><id>2</id><summary>old</summary><video>https://v.example.org/1</video>"
        "<summary>new</summary><video>https://v.example.org/2</video><Summary>other "
        "case</Summary>");

    QCOMPARE(content.id(), QStringLiteral("2"));
    QCOMPARE(content.summary(), QStringLiteral("new"));
    QCOMPARE(content.attribute(QStringLiteral("Summary")), QStringLiteral("other case"));
    // Reads the videos from a copy of the item, so the copy must carry both of them along.
    QCOMPARE(Content(content).videos(),
             (QList<QUrl>{QUrl(QStringLiteral("https://v.example.org/1")),
                          QUrl(QStringLiteral("https://v.example.org/2"))}));
    QCOMPARE(content.attributes(),
             (Attributes{{QStringLiteral("Summary"), QStringLiteral("other case")},
                         {QStringLiteral("summary"), QStringLiteral("new")}}));

    // Works on a copy, since the last check of this test needs the original untouched.
    Content changed = content;
    changed.addAttribute(QStringLiteral("summary"), QStringLiteral("mine"));
    changed.addAttribute(QStringLiteral("a"), QStringLiteral("first"));
    // The keys follow character codes: the capital S comes before the small letters, so "Summary"
    // stands before "a", which was added last.
    QCOMPARE(
        changed.attributes().keys(),
        (QStringList{QStringLiteral("Summary"), QStringLiteral("a"), QStringLiteral("summary")}));
    // The replaced attribute reads as the new value, through the map as well.
    QCOMPARE(changed.attributes(),
             (Attributes{{QStringLiteral("Summary"), QStringLiteral("other case")},
                         {QStringLiteral("a"), QStringLiteral("first")},
                         {QStringLiteral("summary"), QStringLiteral("mine")}}));
    QCOMPARE(changed.summary(), QStringLiteral("mine"));
    // Items have value semantics: changing the copy must not reach the item it was made from, even
    // if the two share data inside.
    QCOMPARE(content.summary(), QStringLiteral("new"));
}

void ContentRecordsTest::childElementsInsideTexts()
{
    // An element read as text that holds elements makes the document unreadable from there on:
    // the item read so far is kept, the rest of the answer is not read, a warning says why.
    MessageCapture messages;
    // The nested <b> stands in the summary of the first item, with a name and a whole second item
    // after it, so the checks can tell what came before the break from what came after.
    const QList<Content> items =
        readList<Content>("<content><id>1</id><created>2010-01-01T10:00:00</created>"
                          "<summary>bold <b>text</b></summary><name>lost</name></content>"
                          "<content><id>2</id></content>");

    // The second item is well-formed by itself but lies behind the error, so it is not in the
    // list.
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).id(), QStringLiteral("1"));
    // The text up to the unexpected tag is kept, with the space before it.
    QCOMPARE(items.at(0).summary(), QStringLiteral("bold "));
    QCOMPARE(items.at(0).name(), QString());
    // The item is finished although its reading broke off: updated() still falls back to the
    // creation date, here in local time as the text has no offset.
    QCOMPARE(items.at(0).updated(), local(2010, 1, 1, 10, 0, 0));
    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    // Only the start of the warning is compared, because the rest is the XML reader's own
    // description of the error.
    QVERIFY(warnings.at(0).startsWith(QStringLiteral("parseList():: XML Error: ")));
}

// The list of downloads is derived from the attributes called "downloadname" plus a number. These
// rows pin down which keys count and in what order the entries come.
void ContentRecordsTest::downloadDescriptionList_data()
{
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<QList<int>>("ids");

    const auto name = [](const char *key) {
        return std::pair(QString::fromLatin1(key), QStringLiteral("file"));
    };
    // Attributes are held in a map sorted by key, and as text "downloadname10" comes before
    // "downloadname2". The ids therefore come as 1, 10, 2, and callers that want number order have
    // to sort.
    QTest::newRow("key order, not number order")
        << Attributes{name("downloadname1"), name("downloadname2"), name("downloadname10")}
        << QList<int>{1, 10, 2};
    // A download whose name is there but empty does not count, so number 3 is missing from the
    // list.
    QTest::newRow("empty name skipped")
        << Attributes{name("downloadname1"), {QStringLiteral("downloadname3"), QString()}}
        << QList<int>{1};
    // The numbers may start anywhere and leave gaps. 4 comes before 7 because of the key order,
    // not because of the order of insertion.
    QTest::newRow("neither start nor sequence needed")
        << Attributes{name("downloadname7"), name("downloadname4")} << QList<int>{4, 7};
    // "01" and "1" are two keys with one numeric value, so the list has two entries with the id 1.
    // Ids are thus not guaranteed to be unique.
    QTest::newRow("leading zero reads as the number")
        << Attributes{name("downloadname01"), name("downloadname1")} << QList<int>{1, 1};
    // What follows "downloadname" has to be a number as a whole: nothing, "x" and "1a" all fail,
    // the last one in spite of its leading digit.
    QTest::newRow("no number, or not a number")
        << Attributes{name("downloadname"), name("downloadnamex"), name("downloadname1a")}
        << QList<int>{};
    // The minus sign is read as part of a signed number, so a negative id is possible.
    QTest::newRow("negative number") << Attributes{name("downloadname-2")} << QList<int>{-2};
    QTest::newRow("case matters") << Attributes{name("DownloadName1")} << QList<int>{};
    // A link without a name does not make a download in the list, although
    // downloadUrlDescription(1) could still read it.
    QTest::newRow("other download keys alone")
        << Attributes{{QStringLiteral("downloadlink1"), QStringLiteral("https://e.example.org")}}
        << QList<int>{};
}

void ContentRecordsTest::downloadDescriptionList()
{
    QFETCH(Attributes, attributes);
    QFETCH(QList<int>, ids);

    // The leading colons are needed: QFETCH has declared a local variable "ids", which hides the
    // helper function of the same name.
    QCOMPARE(::ids(withAttributes(attributes).downloadUrlDescriptions()), ids);
}

// Just the exact texts "0" and "2" lead away from way 1; an unknown number, a space in front of
// the 0 or an empty text all give 1.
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
    // The price flag gets the same text as the way. It is true for exactly "1", so "5", which
    // gives way 1 by default, must not make the download one with a price.
    content.addAttribute(QStringLiteral("downloadbuy1"), way);
    QCOMPARE(int(content.downloadUrlDescription(1).type()), type);
    QCOMPARE(content.downloadUrlDescription(1).hasPrice(), way == QLatin1String("1"));
    // With no attribute at all the type is also 1, the same as for an unknown way.
    QCOMPARE(int(Content().downloadUrlDescription(1).type()), 1);
}

// With 5000 downloads of three fields each, looking through all 15000 attributes again for each
// download would make the test drag. It also checks that the fields of one number do not leak into
// another.
void ContentRecordsTest::thousandsOfDownloads()
{
    constexpr int Count = 5000;
    QByteArray children = "<id>1</id>";
    for (int n = 1; n <= Count; ++n) {
        const QByteArray number = QByteArray::number(n);
        // Name, link and size are all made from the number, so the checks below can work out what
        // to expect from the id alone.
        children += "<downloadname" + number + ">f" + number + "</downloadname" + number +
                    "><downloadlink" + number + ">https://e.example.org/" + number +
                    "</downloadlink" + number + "><downloadsize" + number + ">" + number +
                    "</downloadsize" + number + ">";
    }
    const QList<DownloadDescription> downloads = readContent(children).downloadUrlDescriptions();

    QCOMPARE(downloads.size(), Count);
    // The keys sort as text, so 1, 10, 100 and 1000 come first and then 1001, long before 2.
    QCOMPARE(ids(downloads.mid(0, 5)), (QList<int>{1, 10, 100, 1000, 1001}));
    for (const DownloadDescription &download : downloads) {
        // The name and size must belong to the same number as the id. Number 10, for one, has to
        // read "f10" and 10, not the values of number 1.
        QCOMPARE(download.name(), QStringLiteral("f%1").arg(download.id()));
        QCOMPARE(download.size(), uint(download.id()));
    }
}

// A row gives the attributes, the number of the entry to ask for with its expected type and
// address, and the types in the order of the full list. The attributes stay the same from row to
// row where only the number changes.
void ContentRecordsTest::homePages_data()
{
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("entryTypes");

    const Attributes unnumbered{
        {QStringLiteral("homepage"), QStringLiteral("https://a.example.org")},
        {QStringLiteral("homepagetype"), QStringLiteral("Blog")}};
    // Asked for number 1, the item answers with "homepage" and "homepagetype" if no numbered pair
    // is there. The full list stays empty all the same, as it is made from numbered attributes.
    QTest::newRow("first falls back to the unnumbered pair")
        << unnumbered << 1 << QStringLiteral("Blog") << QStringLiteral("https://a.example.org")
        << QStringList();
    QTest::newRow("second never falls back")
        << unnumbered << 2 << QString() << QString() << QStringList();
    // Keeps the unnumbered pair and adds numbered ones, so the next row can show that "homepage1"
    // takes precedence over "homepage".
    Attributes numbered = unnumbered;
    numbered.insert(QStringLiteral("homepage1"), QStringLiteral("https://one.example.org"));
    numbered.insert(QStringLiteral("homepagetype1"), QStringLiteral("Homepage"));
    numbered.insert(QStringLiteral("homepage10"), QStringLiteral("https://ten.example.org"));
    numbered.insert(QStringLiteral("homepagetype10"), QStringLiteral("Wiki"));
    numbered.insert(QStringLiteral("homepage2"), QStringLiteral("https://two.example.org"));
    numbered.insert(QStringLiteral("homepagetype2"), QStringLiteral("Forum"));
    // An empty type must not add an entry, so the lists expected below have three types and none
    // for number 3.
    numbered.insert(QStringLiteral("homepagetype3"), QString());
    // The types come in key order, that is for the numbers 1, 10 and 2, hence Wiki before Forum.
    QTest::newRow("numbered first wins")
        << numbered << 1 << QStringLiteral("Homepage") << QStringLiteral("https://one.example.org")
        << QStringList{QStringLiteral("Homepage"), QStringLiteral("Wiki"), QStringLiteral("Forum")};
    QTest::newRow("tenth") << numbered << 10 << QStringLiteral("Wiki")
                           << QStringLiteral("https://ten.example.org")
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
    // The expected address is parsed in tolerant mode. For a row without an address the empty text
    // gives an empty QUrl, which is what a missing entry must return.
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

    // Uses each field of a download link and an unknown element at the end, which has to be
    // skipped without harm to the rest.
    const QByteArray content = "<content details=\"download\"><downloadway>2</downloadway>"
                               "<downloadlink>https://dl.example.org/f.tar.gz</downloadlink>"
                               "<mimetype>application/x-xz</mimetype>"
                               "<packagename>dgp</packagename>"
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
    // An item without a link is still a successful answer: the status is that of the provider, the
    // address is empty and the unreadable way is 0.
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
        // The document is sent as it is and not wrapped by HttpResponse::ocs(), because the rows
        // differ in the order of the envelope's sections. The lambda keeps its own copy of the
        // bytes, which the route needs after this statement.
        return HttpResponse::text(200, answer, "text/xml");
    });
    Metadata metadata;
    DownloadItem download = fetchItem(
        service.provider.downloadLink(QStringLiteral("1460"), QStringLiteral("1")), &metadata);

    QCOMPARE(metadata.error(), error);
    // Checked in each row, so the status must also be found where it follows the data; a reading
    // that stopped after the item would miss it.
    QCOMPARE(metadata.statusCode(), 100);
    QCOMPARE(download.url(), QUrl(url));
    QCOMPARE(int(download.type()), type);
}

// Reads a tree with two levels below the first comment, something that is not a comment among the
// children, a second "children" element and an unknown element after it.
void ContentRecordsTest::commentTree()
{
    // The first comment says it has two answers but carries three, and the last one says three and
    // carries none, so the count and the list can be told apart.
    answer(R"(
<comment>
 <id>1</id><subject>Great</subject><text>Works well.</text><childcount>2</childcount>
 <user>tovin</user><date>2024-05-06T10:20:30+02:00</date><score>5</score>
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
    const QList<Comment> comments = fetchList(service.provider.requestComments(
        Comment::CommentType1, QStringLiteral("1460"), QStringLiteral("0"), 1, 20));

    QCOMPARE(comments.size(), 2);
    const Comment &first = comments.at(0);
    QVERIFY(first.isValid());
    QCOMPARE(first.subject(), QStringLiteral("Great"));
    QCOMPARE(first.text(), QStringLiteral("Works well."));
    QCOMPARE(first.childCount(), 2);
    QCOMPARE(first.user(), QStringLiteral("tovin"));
    QCOMPARE(first.score(), 5);
    // A second "children" element adds to the first.
    const QList<Comment> children = first.children();
    // Comments 2 and 3 come from the first "children" element and 5 from the second. The "note"
    // between them is passed over and does not end the list.
    QCOMPARE(children.size(), 3);
    QCOMPARE(children.at(0).id(), QStringLiteral("2"));
    // Comment 4 belongs to comment 2 and not to the root, so the nesting is kept and not
    // flattened.
    QCOMPARE(children.at(0).children().size(), 1);
    QCOMPARE(children.at(0).children().at(0).text(), QStringLiteral("You are welcome"));
    QCOMPARE(children.at(1).id(), QStringLiteral("3"));
    QCOMPARE(children.at(2).id(), QStringLiteral("5"));
    // The count is the provider's, whatever was sent.
    QCOMPARE(comments.at(1).childCount(), 3);
    QVERIFY(comments.at(1).children().isEmpty());
}

// Reading comments goes one step deeper for each level, so the depth is limited by
// Xml::MaxNesting. The limit itself is still allowed, one more is cut off, and the last row shows
// that an extreme document ends in a warning and not in an exhausted stack.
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
    // The capture has to be in place before the answer is read, as the warning is written during
    // parsing.
    MessageCapture messages;
    Metadata metadata;
    const QList<Comment> comments =
        fetchList(service.provider.requestComments(Comment::CommentType8, QStringLiteral("1"),
                                                   QStringLiteral("2"), 0, 10),
                  &metadata);

    // Breaking off the tree does not lose the envelope: the status code that came with the answer
    // is still there.
    QCOMPARE(metadata.statusCode(), 100);
    // A tree within the limit is followed by the comment "last", which makes two. After a cut-off
    // the reading stops, so only the tree itself is returned.
    QCOMPARE(comments.size(), warned ? 1 : 2);
    QCOMPARE(comments.at(0).id(), QStringLiteral("1"));
    // The levels read before the limit are kept and are still linked to each other, and not thrown
    // away with the rest.
    QCOMPARE(levels(comments.at(0)), levelsKept);
    const QStringList warnings = messages.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), warned ? 1 : 0);
    // at(0) needs an element, so the text is checked only in rows that expect a warning.
    if (warned) {
        QVERIFY(warnings.at(0).startsWith(QStringLiteral("parseList():: XML Error: ")));
    }
}

void ContentRecordsTest::knowledgeBaseEntries()
{
    // The second entry uses the other spelling of the content id and a comment count that is no
    // number. Neither may end up among its extended attributes.
    answer(R"(
<content details="full">
 <id>90</id><status>answered</status><contentid>42</contentid><user>elsa.brandt</user>
 <changed>2010-03-04T05:06:07</changed><name>Crash on start</name>
 <description>It crashes.</description><answer>Update the toolkit.</answer><comments>3</comments>
 <detailpage>https://store.example.org/kb/90</detailpage>
 <priority>high</priority><ContentID>7</ContentID>
</content>
<content><id>91</id><contentId>42</contentId><comments>many</comments></content>
)",
           2, 10);
    const QList<KnowledgeBaseEntry> entries = fetchList(
        service.provider.searchKnowledgeBase(Content(), QString(), Provider::SortNewest, 0, 10));

    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).id(), QStringLiteral("90"));
    // The date has no offset and is therefore local time, also when it comes through a job.
    QCOMPARE(entries.at(0).changed(), local(2010, 3, 4, 5, 6, 7));
    // Of all the elements of the first entry, the two without a field of their own remain here,
    // sorted by key.
    QCOMPARE(entries.at(0).extendedAttributes(),
             (Attributes{{QStringLiteral("ContentID"), QStringLiteral("7")},
                         {QStringLiteral("priority"), QStringLiteral("high")}}));
    QCOMPARE(entries.at(1).contentId(), 42);
    QVERIFY(entries.at(1).extendedAttributes().isEmpty());
    QVERIFY(!KnowledgeBaseEntry().isValid());
}

namespace {

// A parser that marks every comment it reads, as an application's own parser would add to it.
class MarkingParser : public Comment::Parser
{
public:
    // Called for a comment of any depth: the base class reads the answers through this same
    // virtual function, so an override sees them too.
    Comment parseXml(QXmlStreamReader &xml) override
    {
        // The base class reads the whole element with its answers first. Setting the subject
        // afterwards makes sure that the mark is not overwritten by what the document holds.
        Comment comment = Comment::Parser::parseXml(xml);
        comment.setSubject(QStringLiteral("marked"));
        return comment;
    }
};

} // namespace

void ContentRecordsTest::overridingCommentParserReadsEveryLevel()
{
    MarkingParser parser;
    // parseList() takes a complete answer, so the comments are wrapped in an envelope by
    // ocsDocument() first.
    const QList<Comment> comments = parser.parseList(ocsDocument(QString::fromUtf8(
        "<comment><id>1</id><children><comment><id>2</id><children><comment><id>3</id>"
        "</comment></children></comment></children></comment>")));

    QCOMPARE(comments.size(), 1);
    Comment level = comments.at(0);
    // Walks down one level per id. After the third, value(0) on an empty list gives a default
    // comment, which is harmless as the loop ends there.
    for (const char *id : {"1", "2", "3"}) {
        QCOMPARE(level.id(), QString::fromLatin1(id));
        // The mark has to be on the answers as well as on the root. If the base parser called its
        // own function directly for the children, only the first comment would have it.
        QCOMPARE(level.subject(), QStringLiteral("marked"));
        level = level.children().value(0);
    }
}

// Applications show and store the types by name, and hold the records in QVariants.
void ContentRecordsTest::enumsInTheMetaObject()
{
    // The name has to be known to the meta-object system, which makes the enumerators' names part
    // of the interface: renaming one breaks what applications have stored.
    QCOMPARE(QMetaEnum::fromType<Comment::Type>().valueToKey(Comment::CommentType7),
             "CommentType7");
    // The opposite direction, from a stored name back to the value.
    QCOMPARE(QMetaEnum::fromType<DownloadDescription::Type>().keyToValue("DownloadWay2"),
             int(DownloadDescription::DownloadWay2));
    Content content;
    content.setId(QStringLiteral("7"));
    // The item must come out of the QVariant equal to what was put in, and under its own meta type
    // and not as something converted.
    const QVariant held = QVariant::fromValue(content);
    QCOMPARE(held.metaType(), QMetaType::fromType<Content>());
    QCOMPARE(held.value<Content>(), content);
}

void ContentRecordsTest::datesWithoutOffset_data()
{
    QTest::addColumn<QString>("text");
    // Well-formed texts stand next to odd and impossible ones: hour 24 and 25, 30 February, second
    // 60, a comma before the fraction, a space at the end, single-digit parts. The text serves as
    // the row's name too, so a failure shows at once which one it was.
    for (const char *text :
         {"2010-03-04T05:06:07", "2010-03-04 05:06:07", "2010-03-04t05:06:07", "2010-03-04T05:06",
          "2010-03-04T05:06:07.250", "2010-03-04T05:06:07,5", "2010-03-04T24:00:00",
          "2010-03-04T24:00", "2010-12-31T24:00:00", "2010-03-04T25:00:00", "2010-03-04T",
          "2010-03-04T5:06:07", "2010-02-30T05:06:07", "2010-03-04X05:06:07",
          "2010-03-04T05:06:07 ", "2010-03-04T05:06:60", "2010-3-04T05:06:07"}) {
        QTest::newRow(text) << QString::fromLatin1(text);
    }
}

// A date-time without an offset is local time, as the ISO reading of its text gives it.
void ContentRecordsTest::datesWithoutOffset()
{
    QFETCH(QString, text);
    // Both dates get the same text, so created() and updated() are held to the same reading.
    const Content content =
        readRecord<Content>(u"<content><id>1</id><created>"_s + text + u"</created><changed>"_s +
                            text + u"</changed></content>"_s);
    // The expectation is Qt's own ISO reading and not a value in the table, so a faster reading in
    // the library must agree with it on texts that are accepted as well as on those that are
    // refused.
    const QDateTime expected = QDateTime::fromString(text, Qt::ISODate);
    QCOMPARE(content.created(), expected);
    // Validity is compared on its own, so a text that Qt refuses must be refused here as well and
    // not turned into some nearby date.
    QCOMPARE(content.created().isValid(), expected.isValid());
    // Equal instants may differ in how they are held; the time specification must match too, so
    // that a local time is not silently stored as UTC.
    QCOMPARE(content.created().timeSpec(), expected.timeSpec());
    // This holds for unreadable texts as well: whether updated() uses "changed" or falls back to
    // the creation date, both came from the same text.
    QCOMPARE(content.updated(), expected);
}

// The records need no window system, so the tests run with a QCoreApplication, whose event loop
// serves the jobs. The moc output is included after it because the test class is declared in this
// source file.
QTEST_GUILESS_MAIN(ContentRecordsTest)

#include "tst_contentrecords.moc"
