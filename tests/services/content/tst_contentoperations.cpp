// The content operations of Provider as they reach the server: method, path, query, headers and
// body bytes of every operation, and the cases in which they build no job.

#include "servicesuite.h"
#include "strictsuite.h"
#include "wirefixture.h"
#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/itempostjob.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>

#include <functional>
#include <QCoreApplication>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Only the id is set, which is all these tests need from a category; every other field keeps its
// default. The id is read as Latin-1, so a non-ASCII literal would turn into one character per
// byte.
Category category(const char *id)
{
    Category category;
    category.setId(QString::fromLatin1(id));
    return category;
}

// The id is a plain number. Compare `Distribution()` in the "full search" row, which never had an
// id set and goes out as 4294967295, the largest 32-bit unsigned value.
Distribution distribution(uint id)
{
    Distribution distribution;
    distribution.setId(id);
    return distribution;
}

// An id of 0 counts as a real id here: the "full search" row expects it in the query as the second
// value of `license=3,0`.
License license(uint id)
{
    License license;
    license.setId(id);
    return license;
}

// The name goes in through its own setter and the rest as attributes, so a caller can also pass an
// attribute called "name" and set the two against each other, as the row "add, category and name
// win" does. The map yields its keys in sorted order, whatever order the caller wrote them in.
Content item(const QString &name, const QMap<QString, QString> &attributes)
{
    Content content;
    content.setName(name);
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        content.addAttribute(it.key(), it.value());
    }
    return content;
}

// The 256 byte values from 0 to 255, once each and in order. That includes NUL, CR, LF and the
// double quote, the bytes most likely to be cut off or altered if an upload were handled as text.
// The array starts uninitialized, which is fine because the loop writes every position before it
// is read.
QByteArray everyByte()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i);
    }
    return bytes;
}

// Compared as a whole with the captured warning in voteForContentCaps(), so a change of wording in
// the library has to be repeated here.
const char *const VoteWarning = "Rating cannot be superior to 100, fallback to 100.";

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in `_data` fills the table
// for the slot of the same name, which then runs once per row. The tests talk to the inherited
// `service`, which pairs a provider with a local server: operations are built on
// `service.provider`, and `service.server` holds the routes and the requests that arrived.
class ContentOperationsTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    void requests();
    void queryValuesArriveUnchanged_data();
    void queryValuesArriveUnchanged();
    void multipartRequests_data();
    void multipartRequests();
    void largeUpload();
    void multipartWritesAuthenticate();
    void voteForContentCaps_data();
    void voteForContentCaps();
    void noJob_data();
    void noJob();
    void publishingAnswers();
};

// Each row streams five values in the order of the columns: the operation, then the method, path,
// raw query and body it must produce. The operation is a closure that runs only when its row does,
// so it must own whatever it uses. Queries and bodies are compared in their encoded form, which
// fixes the order of the keys as well as the escaping.
void ContentOperationsTest::requests_data()
{
    addWireColumns();

    // Items with an empty value are sent all the same, as "key=": a bare key is a flag to some
    // servers, not the empty text.
    const QList<Category> categories{category("1"), category("5"), category("12")};
    // Every filter at once. Category ids are joined with "x", while distributions and licenses are
    // joined with commas. The list is captured by value because this function has returned by the
    // time the row runs.
    QTest::newRow("full search")
        << Operation([categories](Provider &p) {
               return p.searchContents(categories, QStringLiteral("tovin"),
                                       {distribution(2), Distribution()}, {license(3), license(0)},
                                       QStringLiteral("foo"), Provider::SortHighestRated, 2, 25);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/content/data")
        << QByteArray("categories=1x5x12&distribution=2,4294967295&license=3,0&user=tovin"
                      "&search=foo&sortmode=high&page=2&pagesize=25")
        << QByteArray();
    // This overload takes no person, distributions or licenses. The `user` key is then missing
    // altogether, whereas the three list filters stay in the query with empty values.
    QTest::newRow("short search")
        << Operation([](Provider &p) {
               return p.searchContents({}, QStringLiteral("foo"), Provider::SortNewest, 0, 10);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/content/data")
        << QByteArray("categories=&distribution=&license=&search=foo&sortmode=new&page=0"
                      "&pagesize=10")
        << QByteArray();
    // The page is unsigned here: 4294967295 is 2^32 - 1 and would show up as -1 if it passed
    // through a signed 32-bit integer on its way into the query.
    QTest::newRow("search, alphabetical, largest page")
        << Operation([](Provider &p) {
               return p.searchContents({category("3")}, QString(), Provider::SortAlphabetical,
                                       4294967295u, 1);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/content/data")
        << QByteArray("categories=3&distribution=&license=&search=&sortmode=alpha"
                      "&page=4294967295&pagesize=1")
        << QByteArray();
    // A sort mode with no word on the wire drops the whole `sortmode` pair. It is neither sent
    // empty nor replaced by a default order, and the search still goes out.
    QTest::newRow("search, unknown sort mode")
        << Operation([](Provider &p) {
               return p.searchContents({}, QStringLiteral("foo"), Provider::SortMode(4), 0, 10);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/content/data")
        << QByteArray("categories=&distribution=&license=&search=foo&page=0&pagesize=10")
        << QByteArray();
    // The person lands in the same place as in the full search, between `license` and `search`,
    // and the two filters this call cannot set are sent empty.
    QTest::newRow("search by person")
        << Operation([](Provider &p) {
               return p.searchContentsByPerson({category("1")}, QStringLiteral("tovin"),
                                               QStringLiteral("foo"), Provider::SortMostDownloaded,
                                               1, 5);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/content/data")
        << QByteArray("categories=1&distribution=&license=&user=tovin&search=foo&sortmode=down"
                      "&page=1&pagesize=5")
        << QByteArray();
    // An empty person removes the `user` key, so the request matches a search that names nobody.
    // An empty search text is treated differently and stays as `search=`.
    QTest::newRow("search by nobody")
        << Operation([](Provider &p) {
               return p.searchContentsByPerson({}, QString(), QString(), Provider::SortNewest, 0,
                                               10);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/content/data")
        << QByteArray("categories=&distribution=&license=&search=&sortmode=new&page=0"
                      "&pagesize=10")
        << QByteArray();
    QTest::newRow("one item") << Operation([](Provider &p) {
        return p.requestContent(QStringLiteral("123"));
    }) << QByteArray("GET") << QByteArray("/ocs/v1/content/data/123")
                              << QByteArray() << QByteArray();
    // An id is one path segment, whatever it holds.
    QTest::newRow("one item, id with delimiters")
        << Operation([](Provider &p) { return p.requestContent(QStringLiteral("a/b?c#d e")); })
        << QByteArray("GET") << QByteArray("/ocs/v1/content/data/a%2Fb%3Fc%23d%20e") << QByteArray()
        << QByteArray();
    QTest::newRow("download link") << Operation([](Provider &p) {
        return p.downloadLink(QStringLiteral("1234"), QStringLiteral("1"));
    }) << QByteArray("GET") << QByteArray("/ocs/v1/content/download/1234/1")
                                   << QByteArray() << QByteArray();
    // The slash in "../x" becomes %2F, so the dots are only part of a longer segment and the id is
    // accepted; a bare ".." is refused, as noJob_data() shows. The plus sign is escaped too,
    // because some servers read a raw one as a space.
    QTest::newRow("download link, ids with delimiters") << Operation([](Provider &p) {
        return p.downloadLink(QStringLiteral("../x"), QStringLiteral("+"));
    }) << QByteArray("GET") << QByteArray("/ocs/v1/content/download/..%2Fx/%2B")
                                                        << QByteArray() << QByteArray();
    // The body merges the item's attributes with its name and the category's id, sent as `type`,
    // and lists them sorted by key. That is why `name` stands between `description` and `version`.
    // Spaces are written as %20, not as "+".
    QTest::newRow("add") << Operation([](Provider &p) {
        return p.addNewContent(category("6"),
                               item(QStringLiteral("Midnight"),
                                    {{QStringLiteral("version"), QStringLiteral("1.0")},
                                     {QStringLiteral("description"), QStringLiteral("A & B")}}));
    }) << QByteArray("POST")
                         << QByteArray("/ocs/v1/content/add") << QByteArray()
                         << QByteArray("description=A%20%26%20B&name=Midnight&type=6&version=1.0");
    // The attributes claim type 99 and the name "Theirs", but the category argument and the item's
    // own name replace them: the body holds `type=6` and `name=Mine`, each key once. The unrelated
    // `downloadlink1` passes through, with its delimiters escaped so that its "=" and "?" cannot
    // be taken for form syntax.
    QTest::newRow("add, category and name win")
        << Operation([](Provider &p) {
               return p.addNewContent(
                   category("6"),
                   item(QStringLiteral("Mine"), {{QStringLiteral("type"), QStringLiteral("99")},
                                                 {QStringLiteral("name"), QStringLiteral("Theirs")},
                                                 {QStringLiteral("downloadlink1"),
                                                  QStringLiteral("https://e.example.org/f?x=1")}}));
           })
        << QByteArray("POST") << QByteArray("/ocs/v1/content/add") << QByteArray()
        << QByteArray("downloadlink1=https%3A%2F%2Fe.example.org%2Ff%3Fx%3D1&name=Mine&type=6");
    // The id of the edited item appears only in the path and not in the body. The "ä" is encoded
    // as UTF-8 before it is escaped, which gives the two bytes %C3%A4.
    QTest::newRow("edit") << Operation([](Provider &p) {
        return p.editContent(
            category("6"), QStringLiteral("77"),
            item(QStringLiteral("N"), {{QStringLiteral("changelog"), QStringLiteral("ä")}}));
    }) << QByteArray("POST")
                          << QByteArray("/ocs/v1/content/edit/77") << QByteArray()
                          << QByteArray("changelog=%C3%A4&name=N&type=6");
    // Editing accepts a category without an id and sends `type=`, while adding to such a category
    // builds no job (see noJob_data()). An empty item still sends its `name` key.
    QTest::newRow("edit without a category") << Operation([](Provider &p) {
        return p.editContent(Category(), QStringLiteral("77"), Content());
    }) << QByteArray("POST") << QByteArray("/ocs/v1/content/edit/77")
                                             << QByteArray() << QByteArray("name=&type=");
    QTest::newRow("vote for an item")
        << Operation([](Provider &p) { return p.voteForContent(QStringLiteral("5"), 80); })
        << QByteArray("POST") << QByteArray("/ocs/v1/content/vote/5") << QByteArray()
        << QByteArray("vote=80");
    // The type's code is the first path segment after `data`, followed by the two object ids. Only
    // the paging goes into the query.
    QTest::newRow("comments") << Operation([](Provider &p) {
        return p.requestComments(Comment::CommentType7, QStringLiteral("12"), QStringLiteral("0"),
                                 1, 20);
    }) << QByteArray("GET") << QByteArray("/ocs/v1/comments/data/7/12/0")
                              << QByteArray("page=1&pagesize=20") << QByteArray();
    // Paging is signed here, unlike in the content searches, and negative values are passed on as
    // they are: nothing clamps them to zero or refuses the call.
    QTest::newRow("comments, negative paging") << Operation([](Provider &p) {
        return p.requestComments(Comment::CommentType1, QStringLiteral("a b"), QStringLiteral("0"),
                                 -1, -20);
    }) << QByteArray("GET") << QByteArray("/ocs/v1/comments/data/1/a%20b/0")
                                               << QByteArray("page=-1&pagesize=-20")
                                               << QByteArray();
    // Adding a comment puts both object ids in the form body, where listing comments puts them in
    // the path. The keys are sorted, so their order differs from that of the arguments: type,
    // content, content2, parent, subject, message.
    QTest::newRow("comment") << Operation([](Provider &p) {
        return p.addNewComment(Comment::CommentType4, QStringLiteral("12"), QStringLiteral("0"),
                               QStringLiteral("99"), QStringLiteral("Re: hi"),
                               QStringLiteral("thanks & bye"));
    }) << QByteArray("POST") << QByteArray("/ocs/v1/comments/add")
                             << QByteArray()
                             << QByteArray(
                                    "content=12&content2=0&message=thanks%20%26%20bye&parent=99"
                                    "&subject=Re%3A%20hi&type=4");
    // Empty ids and texts are allowed here because they are form values and not path segments. All
    // six keys are still sent.
    QTest::newRow("comment on a type 8 object")
        << Operation([](Provider &p) {
               return p.addNewComment(Comment::CommentType8, QStringLiteral("1"), QString(),
                                      QString(), QString(), QString());
           })
        << QByteArray("POST") << QByteArray("/ocs/v1/comments/add") << QByteArray()
        << QByteArray("content=1&content2=&message=&parent=&subject=&type=8");
    // 100 is the highest rating a comment accepts; 101 builds no job, as noJob_data() shows.
    QTest::newRow("vote for a comment")
        << Operation([](Provider &p) { return p.voteForComment(QStringLiteral("33"), 100); })
        << QByteArray("POST") << QByteArray("/ocs/v1/comments/vote/33") << QByteArray()
        << QByteArray("vote=100");
    QTest::newRow("knowledge-base entry")
        << Operation([](Provider &p) { return p.requestKnowledgeBaseEntry(QStringLiteral("9")); })
        << QByteArray("GET") << QByteArray("/ocs/v1/knowledgebase/data/9") << QByteArray()
        << QByteArray();
    // An item without an id leaves out the `content` key, while the empty search text is sent.
    // Sorting by downloads goes out as `new` here, although the content search has the word `down`
    // for the same mode.
    QTest::newRow("knowledge-base search, no item")
        << Operation([](Provider &p) {
               return p.searchKnowledgeBase(Content(), QString(), Provider::SortMostDownloaded, 0,
                                            10);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/knowledgebase/data")
        << QByteArray("search=&sortmode=new&page=0&pagesize=10") << QByteArray();
    // Only the id is set, since it is the one part of the item that reaches the query, as
    // `content`. The closure below captures a copy that outlives this function.
    Content item1234;
    item1234.setId(QStringLiteral("1234"));
    QTest::newRow("knowledge-base search about an item")
        << Operation([item1234](Provider &p) {
               return p.searchKnowledgeBase(item1234, QStringLiteral("crash"),
                                            Provider::SortAlphabetical, 2, 5);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/knowledgebase/data")
        << QByteArray("content=1234&search=crash&sortmode=alpha&page=2&pagesize=5") << QByteArray();
    // The knowledge-base search takes a signed page, so -1 is sent unchanged, and so is a page
    // size of 0.
    QTest::newRow("knowledge-base search, highest rated")
        << Operation([](Provider &p) {
               return p.searchKnowledgeBase(Content(), QStringLiteral("x"),
                                            Provider::SortHighestRated, -1, 0);
           })
        << QByteArray("GET") << QByteArray("/ocs/v1/knowledgebase/data")
        << QByteArray("search=x&sortmode=high&page=-1&pagesize=0") << QByteArray();
    // As in the content search, a mode without a word drops the `sortmode` pair, here for a value
    // below the range instead of above it.
    QTest::newRow("knowledge-base search, unknown sort mode") << Operation([](Provider &p) {
        return p.searchKnowledgeBase(Content(), QStringLiteral("x"), Provider::SortMode(-1), 0, 10);
    }) << QByteArray("GET") << QByteArray("/ocs/v1/knowledgebase/data")
                                                              << QByteArray(
                                                                     "search=x&page=0&pagesize=10")
                                                              << QByteArray();
}

// There is no QFETCH here because the columns come from addWireColumns(), and checkWireRow() reads
// the current row for itself.
void ContentOperationsTest::requests() { checkWireRow(service); }

// Where requests_data() fixes the encoded bytes, these rows check the round trip: each text must
// come out of the server's decoding as it went in. Each one holds characters that change their
// meaning if they are sent unescaped.
void ContentOperationsTest::queryValuesArriveUnchanged_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plus signs") << QStringLiteral("c++");
    QTest::newRow("query delimiters") << QStringLiteral("a&b=c;d");
    // A raw "#" would start the URL's fragment, which is never sent to a server, so the value
    // would arrive empty.
    QTest::newRow("fragment") << QStringLiteral("#top");
    // The text holds a literal "%41". If the percent sign were not escaped itself, the server
    // would decode it to "A" and the value would come back changed.
    QTest::newRow("percent sign") << QStringLiteral("100% %41");
    QTest::newRow("spaces and plus") << QStringLiteral("a+b c");
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße, 東京");
}

void ContentOperationsTest::queryValuesArriveUnchanged()
{
    QFETCH(QString, text);

    Content content;
    // The same text also serves as the item's id, because the knowledge-base search sends that id
    // as a query value and not as a path segment.
    content.setId(text);
    const HttpRequest search =
        send(service, service.provider.searchContentsByPerson({category("1")}, text, text,
                                                              Provider::SortNewest, 0, 10));
    QCOMPARE(search.queryValue(QStringLiteral("user")), text);
    QCOMPARE(search.queryValue(QStringLiteral("search")), text);

    // Forgets the first search, so that what the server records from here on belongs to the
    // knowledge-base search alone.
    service.server.clearRequests();
    const HttpRequest knowledgeBase = send(
        service, service.provider.searchKnowledgeBase(content, text, Provider::SortNewest, 0, 10));
    QCOMPARE(knowledgeBase.queryValue(QStringLiteral("content")), text);
    QCOMPARE(knowledgeBase.queryValue(QStringLiteral("search")), text);
}

// These rows have no columns for method or query, only the path and the expected parts in order. A
// part is a field name, its bytes and, for uploads, a file name. The ids in the path are repeated
// as form fields: `contentid`, and `previewid` for previews.
void ContentOperationsTest::multipartRequests_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QList<Part>>("parts");

    QTest::newRow("delete") << Operation([](Provider &p) {
        return p.deleteContent(QStringLiteral("7"));
    }) << QByteArray("/ocs/v1/content/delete/7")
                            << QList<Part>{{"contentid", "7"}};
    QTest::newRow("upload download file")
        << Operation([](Provider &p) {
               // Uses all 256 byte values to show that file data travels raw: unlike the
               // urlencoded bodies above, a multipart part must not be escaped.
               return p.setDownloadFile(QStringLiteral("7"), QStringLiteral("theme.tar.gz"),
                                        everyByte());
           })
        << QByteArray("/ocs/v1/content/uploaddownload/7")
        << QList<Part>{{"contentid", "7"}, {"localfile", everyByte(), "theme.tar.gz"}};
    QTest::newRow("upload empty download file")
        << Operation([](Provider &p) {
               // Empty data is a valid upload: the `localfile` part is still sent, with its file
               // name and no bytes.
               return p.setDownloadFile(QStringLiteral("7"), QStringLiteral("empty"), QByteArray());
           })
        << QByteArray("/ocs/v1/content/uploaddownload/7")
        << QList<Part>{{"contentid", "7"}, {"localfile", QByteArray(), "empty"}};
    // A file name cannot end its quotes or its header line; non-ASCII goes as UTF-8.
    QTest::newRow("upload, awkward file name")
        << Operation([](Provider &p) {
               // One character takes a different form in each place. In the path the id "ä" is
               // escaped as %C3%A4, while in the `contentid` part it is the two raw bytes. In the
               // file name only the quote, CR and LF are escaped, to %22, %0D and %0A, and "ü"
               // stays raw.
               return p.setDownloadFile(QStringLiteral("ä"), QStringLiteral("a\"b\r\nc-ü.png"),
                                        "x");
           })
        << QByteArray("/ocs/v1/content/uploaddownload/%C3%A4")
        << QList<Part>{{"contentid", "\xc3\xa4"}, {"localfile", "x", "a%22b%0D%0Ac-\xc3\xbc.png"}};
    QTest::newRow("delete download file")
        << Operation([](Provider &p) { return p.deleteDownloadFile(QStringLiteral("7")); })
        << QByteArray("/ocs/v1/content/deletedownload/7") << QList<Part>{{"contentid", "7"}};
    QTest::newRow("upload preview") << Operation([](Provider &p) {
        // The data contains CR and LF, which also separate the headers and parts of a multipart
        // body, so it must arrive without being split or converted. It holds no NUL, so the
        // conversion from a string literal keeps all of it.
        return p.setPreviewImage(QStringLiteral("7"), QStringLiteral("2"),
                                 QStringLiteral("shot.png"), "\x89PNG\r\n\x1a\n");
    }) << QByteArray("/ocs/v1/content/uploadpreview/7/2")
                                    << QList<Part>{{"contentid", "7"},
                                                   {"previewid", "2"},
                                                   {"localfile", "\x89PNG\r\n\x1a\n", "shot.png"}};
    QTest::newRow("delete preview") << Operation([](Provider &p) {
        return p.deletePreviewImage(QStringLiteral("7"), QStringLiteral("2"));
    }) << QByteArray("/ocs/v1/content/deletepreview/7/2")
                                    << QList<Part>{{"contentid", "7"}, {"previewid", "2"}};
}

void ContentOperationsTest::multipartRequests()
{
    QFETCH(Operation, operation);
    QFETCH(QByteArray, path);
    QFETCH(QList<Part>, parts);

    checkMultipartRequest(service, operation, path, parts);
}

void ContentOperationsTest::largeUpload()
{
    // 50 MiB, far more than a single socket write or read would carry, so the body has to be sent
    // and put together again in many pieces.
    QByteArray file(50 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i) {
        // The first term repeats every 256 bytes, and the second shifts the pattern by one every
        // 4096 bytes. Byte 0 is 0, for example, while byte 4096 is 28672 + 1, which is 1 modulo
        // 256. Neighbouring blocks therefore differ, and a lost, repeated or swapped block shows
        // up in the comparison. The whole pattern starts again after 1 MiB.
        file[i] = char(i * 7 + i / 4096);
    }
    const HttpRequest request =
        send(service, service.provider.setDownloadFile(QStringLiteral("1460"),
                                                       QStringLiteral("big.iso"), file));

    // The client picks the boundary, so it is taken from the request and used to build the
    // expected body.
    const QByteArray boundary = multipartBoundary(request);
    QCOMPARE(request.path, QByteArray("/ocs/v1/content/uploaddownload/1460"));
    // A plain truth check: on a mismatch it reports the failed expression without printing either
    // body.
    QVERIFY(request.body ==
            multipart(boundary, {{"contentid", "1460"}, {"localfile", file, "big.iso"}}));
}

// Servers guard their writes: a multipart removal or upload answers the challenge with the
// provider's credentials like every other request.
void ContentOperationsTest::multipartWritesAuthenticate()
{
    // The order matters: the guard, the answer behind it and the credentials must all be in place
    // before the first job runs. Otherwise the challenge would find no credentials to answer it
    // with.
    service.server.requireBasicAuth("/ocs/v1/content/", "tovin", "s3cret");
    service.server.routePrefix("/",
                               [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    QVERIFY(service.provider.saveCredentials(QStringLiteral("tovin"), QStringLiteral("s3cret")));

    // Success here means that the removal got past the guard, because an unanswered challenge
    // would not have reached the empty OCS answer.
    const JobOutcome removed = runJob(service.provider.deleteContent(QStringLiteral("12")));
    QVERIFY(removed.finishedOnce());
    QCOMPARE(removed.metadata.error(), Metadata::Success);
    const JobOutcome uploaded = runJob(service.provider.setDownloadFile(
        QStringLiteral("12"), QStringLiteral("a.txt"), QByteArrayLiteral("xyz")));
    QCOMPARE(uploaded.metadata.error(), Metadata::Success);

    // Basic authentication sends the user name and password joined by a colon, in Base64. The last
    // request recorded is the upload, which the path check below confirms, so the header belongs
    // to a multipart request.
    const QByteArray expected = "Basic " + QByteArrayLiteral("tovin:s3cret").toBase64();
    QCOMPARE(service.server.lastRequest().header("Authorization"), expected);
    QCOMPARE(service.server.lastRequest().path, QByteArray("/ocs/v1/content/uploaddownload/12"));
}

// 100 is the last rating sent as given, and 101 is the first to be lowered and warned about. A
// rating too high for an item still votes, with 100, whereas one too high for a comment builds no
// job.
void ContentOperationsTest::voteForContentCaps_data()
{
    QTest::addColumn<uint>("rating");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("warned");

    QTest::newRow("0") << 0u << QByteArray("vote=0") << false;
    QTest::newRow("100") << 100u << QByteArray("vote=100") << false;
    QTest::newRow("101") << 101u << QByteArray("vote=100") << true;
    QTest::newRow("150") << 150u << QByteArray("vote=100") << true;
    QTest::newRow("largest") << 4294967295u << QByteArray("vote=100") << true;
}

void ContentOperationsTest::voteForContentCaps()
{
    QFETCH(uint, rating);
    QFETCH(QByteArray, body);
    QFETCH(bool, warned);

    const Operation vote = [rating](Provider &p) {
        return p.voteForContent(QStringLiteral("5"), rating);
    };
    // A default-constructed provider must refuse the vote for every rating, including those that
    // would otherwise be capped. This runs before the capture starts, so nothing logged by the
    // refusal is counted among the warnings below.
    Provider invalid;
    QVERIFY(refuses(service, vote, invalid));
    MessageCapture messages;
    const HttpRequest request = send(service, vote(service.provider));
    QCOMPARE(request.body, body);
    const QStringList warnings = messages.texts(QtWarningMsg);
    // Compares the whole list, so a capped vote must warn exactly once and a rating of 100 or less
    // not at all.
    QCOMPARE(warnings, warned ? QStringList{QString::fromLatin1(VoteWarning)} : QStringList());
    // The list can be empty when no warning is due, and constFirst() needs an element. It looks at
    // messages of every type, not only warnings, so the first message captured has to be the one
    // in this category.
    if (warned) {
        // Under the library's category of jobs, which an application can filter.
        QCOMPARE(messages.messages().constFirst().category, QStringLiteral("velk.sorvane.jobs"));
    }
}

// Each of these calls must be turned down for its arguments alone, since noJob() runs them on the
// working provider. Most rows concern ids used as path segments, which may be neither empty nor
// "." nor "..". The others cover a category without an id, comment types without a code and
// comment ratings above 100.
void ContentOperationsTest::noJob_data()
{
    QTest::addColumn<Operation>("operation");

    const QList<std::pair<const char *, Operation>> refused{
        {"add to a category without id",
         [](Provider &p) { return p.addNewContent(Category(), Content()); }},
        {"comments on a type without code",
         [](Provider &p) {
             // The number in the cast is the enumerator's value, not the code on the wire:
             // CommentType4 is sent as 4 in requests_data(), while Type(4) has no code at all.
             return p.requestComments(Comment::Type(4), QStringLiteral("1"), QString(), 0, 1);
         }},
        {"comment on a type without code",
         [](Provider &p) {
             return p.addNewComment(Comment::Type(-1), QStringLiteral("1"), QString(), QString(),
                                    QString(), QString());
         }},
        {"comment vote of 101",
         [](Provider &p) { return p.voteForComment(QStringLiteral("1"), 101); }},
        {"comment vote of the largest rating",
         [](Provider &p) { return p.voteForComment(QStringLiteral("1"), 4294967295u); }},
        // An id of "." or ".." would name another resource.
        {"item .", [](Provider &p) { return p.requestContent(QStringLiteral(".")); }},
        {"download link ..",
         [](Provider &p) { return p.downloadLink(QStringLiteral("1"), QStringLiteral("..")); }},
        {"edit ..",
         [](Provider &p) { return p.editContent(category("1"), QStringLiteral(".."), Content()); }},
        {"delete ..", [](Provider &p) { return p.deleteContent(QStringLiteral("..")); }},
        {"upload to .",
         [](Provider &p) {
             return p.setDownloadFile(QStringLiteral("."), QStringLiteral("f"), "x");
         }},
        {"preview ..",
         [](Provider &p) {
             // The item's id is valid and only the preview's is not, so every id in a path has to
             // be checked, not just the first. The download link and comment rows do the same for
             // their second id.
             return p.setPreviewImage(QStringLiteral("1"), QStringLiteral(".."),
                                      QStringLiteral("f"), "x");
         }},
        {"vote for item .", [](Provider &p) { return p.voteForContent(QStringLiteral("."), 1); }},
        {"comments on ..",
         [](Provider &p) {
             return p.requestComments(Comment::CommentType1, QStringLiteral("1"),
                                      QStringLiteral(".."), 0, 1);
         }},
        {"vote for comment ..",
         [](Provider &p) { return p.voteForComment(QStringLiteral(".."), 1); }},
        {"knowledge-base entry .",
         [](Provider &p) { return p.requestKnowledgeBaseEntry(QStringLiteral(".")); }},
        // An empty id would name the listing instead of one of its entries.
        {"item with an empty id", [](Provider &p) { return p.requestContent(QString()); }},
        {"download link of no item",
         [](Provider &p) { return p.downloadLink(QString(), QStringLiteral("1")); }},
        {"download link with no number",
         [](Provider &p) { return p.downloadLink(QStringLiteral("1"), QString()); }},
        {"edit no item",
         [](Provider &p) { return p.editContent(category("1"), QString(), Content()); }},
        {"delete no item", [](Provider &p) { return p.deleteContent(QString()); }},
        {"vote for no item", [](Provider &p) { return p.voteForContent(QString(), 1); }},
        {"upload to no item",
         [](Provider &p) { return p.setDownloadFile(QString(), QStringLiteral("f"), "x"); }},
        {"comments on no object",
         [](Provider &p) {
             return p.requestComments(Comment::CommentType1, QString(), QStringLiteral("0"), 0, 1);
         }},
        {"vote for no comment", [](Provider &p) { return p.voteForComment(QString(), 1); }},
        {"knowledge-base entry with an empty id",
         [](Provider &p) { return p.requestKnowledgeBaseEntry(QString()); }},
    };
    for (const auto &[name, operation] : refused) {
        // addRow() takes a printf-style format, so the name is passed as an argument and would
        // survive a percent sign.
        QTest::addRow("%s", name) << operation;
    }
}

void ContentOperationsTest::noJob()
{
    QFETCH(Operation, operation);

    // Uses the suite's configured provider, unlike the check in voteForContentCaps(), which passes
    // an invalid one.
    QVERIFY(refuses(service, operation, service.provider));
}

// The other tests look at what is sent; this one looks at what comes back. The server gets a
// canned answer for each path before the job that asks for it is run.
void ContentOperationsTest::publishingAnswers()
{
    service.server.route("/ocs/v1/content/add",
                         HttpResponse::ocs("<content><id>555</id><name>Midnight</name>"
                                           "<version>1.0</version></content>"));
    Content created;
    // The callback copies the parsed result into a local variable, because the returned outcome
    // carries the metadata but not the item. The item sent has no version, so the "1.0" checked
    // below can only come from the server's answer.
    const JobOutcome added = runJob<ItemPostJob<Content>>(
        service.provider.addNewContent(category("6"), item(QStringLiteral("Midnight"), {})),
        [&created](ItemPostJob<Content> *job) { created = job->result(); });
    QCOMPARE(added.metadata.error(), Metadata::Success);
    QCOMPARE(created.id(), QStringLiteral("555"));
    QCOMPARE(created.version(), QStringLiteral("1.0"));

    service.server.route("/ocs/v1/comments/add",
                         HttpResponse::ocs("<comment><id>8</id><text>hi</text></comment>"));
    Comment comment;
    // The id is not among the arguments, so finding "8" afterwards shows that the comment was read
    // from the answer.
    const JobOutcome commented = runJob<ItemPostJob<Comment>>(
        service.provider.addNewComment(Comment::CommentType1, QStringLiteral("555"), QString(),
                                       QString(), QString(), QStringLiteral("hi")),
        [&comment](ItemPostJob<Comment> *job) { comment = job->result(); });
    QCOMPARE(commented.metadata.error(), Metadata::Success);
    QCOMPARE(comment.id(), QStringLiteral("8"));

    // A refused vote still finishes once, as a status error that keeps the provider's reason.
    service.server.route("/ocs/v1/content/vote/555", HttpResponse::ocs({}, 102, "no vote"));
    // A rating of 50 is within the limit, so the call builds a job and the refusal comes from the
    // server's status 102. The metadata must keep both that number and its message.
    const JobOutcome voted = runJob(service.provider.voteForContent(QStringLiteral("555"), 50));
    QVERIFY(voted.finishedOnce());
    QCOMPARE(voted.metadata.error(), Metadata::StatusError);
    QCOMPARE(voted.metadata.statusCode(), 102);
    QCOMPARE(voted.metadata.message(), QStringLiteral("no vote"));
}

// Runs the suite under a QCoreApplication, which provides the event loop that the jobs need
// without requiring a display. The moc output is included below because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(ContentOperationsTest)

#include "tst_contentoperations.moc"
