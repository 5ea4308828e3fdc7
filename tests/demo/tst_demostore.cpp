// The demo provider as a client meets it: the program is started on a free port with an account
// of the test's own, and every answer is read over HTTP. Reads come first, so that the writes at
// the end cannot change what they expect.

#include "demofixture.h"
#include "strictsuite.h"
#include <memory>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QXmlStreamReader>

using Sorvane::Test::basicAuthorization;

namespace {

// The provider is started with this account. publish(), comment() and postTopic() then expect this
// name as the author of what they write.
const QString user = QStringLiteral("tester");
// Looked for in everything the program writes, so it must not occur in anything else.
const QString password = QStringLiteral("pw-6f1d9c2e-never-printed");

// What the tests look at in an OCS answer.
struct Answer
{
    // A field keeps its default when the answer has nothing for it. The counts start at -1 so that
    // a missing "totalitems" is not mistaken for a total of 0.
    int httpStatus = 0;
    QByteArray body;
    int statusCode = 0;
    QString message;
    int totalItems = -1;
    int itemsPerPage = -1;
    QStringList ids;              ///< of the records directly inside "data"
    QMap<QString, QString> first; ///< the leaves of the first record
    int depth = 0;                ///< of the deepest nesting of "comment" elements
    // Names are stored in lower case by readAnswer() and lowered again here, so a lookup works
    // however the server spells the header. A header that was not sent gives an empty value.
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QMap<QByteArray, QByteArray> headers;
};

// Reads the XML in one pass and keeps the open element names in a path, so that the depth of a
// text tells what it is: three names for a field of "meta", four for a leaf of a record inside
// "data". Bodies that are no OCS answer, such as a downloaded file or a preview, pass through here
// too; for them the status, headers and raw body are what counts.
Answer readAnswer(QNetworkReply *reply)
{
    Answer answer;
    answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    for (const auto &header : reply->rawHeaderPairs()) {
        answer.headers.insert(header.first.toLower(), header.second);
    }
    QXmlStreamReader xml(answer.body);
    QStringList path;
    int comments = 0;
    // The reader also counts as at its end after a parse error, so a body that is not XML ends the
    // loop and leaves the fields at what was read up to then.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (name == QLatin1String("comment")) {
                // Incremented before the comparison, so a comment inside another comment gives a
                // depth of 2. The name must match exactly: the "comments" leaf, which holds a
                // count, is left out.
                answer.depth = qMax(answer.depth, ++comments);
            }
            path.append(name);
        } else if (token == QXmlStreamReader::EndElement) {
            // The path cannot be empty here, because the reader reports a mismatched end tag as an
            // error and not as an EndElement.
            if (path.constLast() == QLatin1String("comment")) {
                --comments;
            }
            path.removeLast();
        } else if (token == QXmlStreamReader::Characters && path.size() >= 3) {
            // At least three names are open at this point, so position 1 is present. It is the
            // child of the root element, and the root's own name is not checked.
            const QString leaf = path.constLast();
            const QString section = path.at(1);
            if (section == QLatin1String("meta") && path.size() == 3) {
                if (leaf == QLatin1String("statuscode")) {
                    answer.statusCode = xml.text().toInt();
                } else if (leaf == QLatin1String("message")) {
                    answer.message = xml.text().toString();
                } else if (leaf == QLatin1String("totalitems")) {
                    answer.totalItems = xml.text().toInt();
                } else if (leaf == QLatin1String("itemsperpage")) {
                    answer.itemsPerPage = xml.text().toInt();
                }
            } else if (section == QLatin1String("data") && path.size() == 4) {
                // Four names are, for example, root, "data", record and "id". The id of a nested
                // comment or forum lies deeper and is not collected, so the list holds the
                // top-level records alone.
                if (leaf == QLatin1String("id")) {
                    answer.ids.append(xml.text().toString());
                }
                // The second record's id makes the list two long and closes the first record. This
                // relies on "id" coming before the other leaves of a record, or those would be
                // added to the first one. A record without any id, such as a download link, leaves
                // the list empty, and its leaves are still kept.
                if (answer.ids.size() <= 1) {
                    // Appended and not assigned, because the text of one element can be reported
                    // in several tokens, for example around a CDATA section. A leaf with no text
                    // at all gets no entry in the map.
                    answer.first[leaf] += xml.text().toString();
                }
            }
        }
    }
    return answer;
}

// A multipart body laid out as OCS clients send it: the closing delimiter ends the body, with
// no line break after it.
QByteArray multipart(const QByteArray &boundary,
                     const QList<std::pair<QByteArray, QByteArray>> &fields,
                     const QByteArray &fileName = QByteArray(),
                     const QByteArray &file = QByteArray())
{
    // Each delimiter line is two hyphens followed by the boundary as the Content-Type header names
    // it. With no fields and no file, the body is just the closing delimiter, which the row
    // "deletion without contentid" uses.
    QByteArray body;
    for (const auto &field : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first +
                "\"\r\n\r\n" + field.second + "\r\n";
    }
    // A null name means that there is no file part. An empty name that is not null would still
    // write one.
    if (!fileName.isNull()) {
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"localfile\"; filename=\"" + fileName +
                "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + file + "\r\n";
    }
    return body + "--" + boundary + "--";
}

} // namespace

// One provider process serves the whole run, and Qt Test calls the private slots in the order in
// which they are declared. The order is therefore part of the tests: search() counts 36 items and
// topics() counts 11 topics before publish() and postTopic() add their own, and the ids 1114, 112
// and 6 are expected as the next free ones. A new test that writes belongs after the reads it
// could disturb. QObject has to stay the first base class for moc.
class TestDemoStore : public QObject, public Sorvane::Test::DemoStore
{
    Q_OBJECT

    Answer finish(QNetworkReply *reply) { return DemoStore::finish(reply, readAnswer); }
    // Sends no credentials, so a test that uses it for reading also shows that the read is open to
    // anyone.
    Answer get(const QUrl &url) { return finish(manager.get(QNetworkRequest(url))); }
    // Writes as the test's account by default. Tests of refused access pass another authorization,
    // or an empty one.
    Answer post(const QUrl &url, const QByteArray &body, const QByteArray &contentType,
                const QByteArray &authorization = basicAuthorization(user, password))
    {
        return finish(manager.post(request(url, authorization, contentType), body));
    }
    Answer postForm(const QString &path, const QUrlQuery &fields)
    {
        // Full encoding turns an ampersand inside a value into %26. Otherwise "Lovely & calm"
        // would be split into two fields.
        return post(api(path), fields.toString(QUrl::FullyEncoded).toUtf8(),
                    "application/x-www-form-urlencoded");
    }
    Answer postMultipart(const QString &path, const QByteArray &body)
    {
        // The boundary named here must be the one given to multipart(), or the provider cannot
        // find the parts. The row "malformed multipart body" breaks this rule on purpose.
        return post(api(path), body, "multipart/form-data; boundary=----------Xy3");
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and for a function with data before each of
    // its rows.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase()
    {
        // The provider runs with the test's own account instead of its default one, which
        // writesNeedTheAccount() relies on. What it prints is examined in cleanupTestCase().
        startProvider(
            user, password,
            {QStringLiteral("--download-delay"), QStringLiteral("1"), QStringLiteral("--verbose")});
    }

    void cleanupTestCase()
    {
        // The process is stopped before its output is read, so that the output is complete.
        stopProvider();
        // A failed check inside a helper returns from that helper alone, so a failure has to be
        // asked for here to leave this function as well.
        if (QTest::currentTestFailed()) {
            return;
        }
        const QByteArray output =
            provider.readAllStandardOutput() + provider.readAllStandardError();
        // Shows first that requests are logged at all; with empty output the two checks below
        // would pass without proving anything. The line looked for comes from the first request of
        // publish().
        QVERIFY2(output.contains("POST /ocs/v1/content/add"), output.constData());
        QVERIFY(!output.contains(password.toUtf8()));
        // Skips the six characters of "Basic " so that the encoded credentials are found even
        // where they are printed without the scheme.
        QVERIFY(!output.contains(basicAuthorization(user, password).mid(6)));
    }

    void catalogue()
    {
        const Answer categories = get(api(QStringLiteral("content/categories")));
        QCOMPARE(categories.statusCode, 100);
        QCOMPARE(categories.ids.size(), 12);
        // Taken from the first record, so this also fixes which category is listed first.
        QCOMPARE(categories.first.value(QStringLiteral("display_name")),
                 QStringLiteral("Wallpapers"));
    }

    void search_data()
    {
        // "total" counts the matches on all pages, while "ids" holds those of the requested page
        // in their order. "perPage" is the page size the provider says it used, which need not be
        // the one asked for.
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("perPage");

        // Pages count from 0. With a size of 2, this row and the next read matches 1 to 4 of the
        // six, so together they show that a page neither repeats nor skips a record.
        QTest::newRow("two categories, best first, page 0")
            << QStringLiteral("categories=100x101&sortmode=high&page=0&pagesize=2") << 6
            << QStringList{QStringLiteral("1001"), QStringLiteral("1011")} << 2;
        QTest::newRow("the same, page 1")
            << QStringLiteral("categories=100x101&sortmode=high&page=1&pagesize=2") << 6
            << QStringList{QStringLiteral("1002"), QStringLiteral("1012")} << 2;
        // Page 3 with a size of 2 would begin after 3 * 2 = 6 records, and there are just six. The
        // answer is an empty page with the full total, not an error.
        QTest::newRow("past the last page")
            << QStringLiteral("categories=100x101&page=3&pagesize=2") << 6 << QStringList() << 2;
        QTest::newRow("alphabetical")
            << QStringLiteral("sortmode=alpha&pagesize=3") << 36
            << QStringList{QStringLiteral("1061"), QStringLiteral("1001"), QStringLiteral("1101")}
            << 3;
        QTest::newRow("most downloaded")
            << QStringLiteral("sortmode=down&pagesize=2") << 36
            << QStringList{QStringLiteral("1011"), QStringLiteral("1021")} << 2;
        // No sortmode is given here, so the row fixes the default order.
        QTest::newRow("newest, the default")
            << QStringLiteral("pagesize=2") << 36
            << QStringList{QStringLiteral("1011"), QStringLiteral("1081")} << 2;
        // No page size is given either, and 10 is expected as the default.
        QTest::newRow("one user") << QStringLiteral("user=demo&sortmode=alpha") << 4
                                  << QStringList{QStringLiteral("1112"), QStringLiteral("1013"),
                                                 QStringLiteral("1053"), QStringLiteral("1083")}
                                  << 10;
        // Clients send fields they have no value for. An empty "categories" or "search" must not
        // filter anything, or this query would find nothing.
        QTest::newRow("distribution and license")
            << QStringLiteral("categories=&distribution=10&license=3&search=&sortmode=new") << 2
            << QStringList{QStringLiteral("1011"), QStringLiteral("1041")} << 10;
        // %C3%B8 is the UTF-8 form of a single letter outside ASCII, so the query has to be
        // decoded as UTF-8 before it is compared.
        QTest::newRow("text, not ASCII") << QStringLiteral("search=troms%C3%B8") << 1
                                         << QStringList{QStringLiteral("1001")} << 10;
        // The list is left empty because search() checks the number of ids for this row, not the
        // ids themselves.
        QTest::newRow("page size cut to 100")
            << QStringLiteral("pagesize=500") << 36 << QStringList() << 100;
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(int, total);
        QFETCH(QStringList, ids);
        QFETCH(int, perPage);
        const Answer answer = get(api(QStringLiteral("content/data"), query));
        QCOMPARE(answer.statusCode, 100);
        QCOMPARE(answer.totalItems, total);
        QCOMPARE(answer.itemsPerPage, perPage);
        // With up to 100 records on a page, all 36 matches fit on the first one, so their number
        // is compared with the total. The other rows compare the exact ids.
        if (perPage < 100) {
            QCOMPARE(answer.ids, ids);
        } else {
            QCOMPARE(answer.ids.size(), total);
        }
    }

    void item()
    {
        const Answer answer = get(api(QStringLiteral("content/data/1001")));
        QCOMPARE(answer.statusCode, 100);
        QCOMPARE(answer.ids, QStringList{QStringLiteral("1001")});
        QCOMPARE(answer.first.value(QStringLiteral("typename")), QStringLiteral("Wallpapers"));
        QCOMPARE(answer.first.value(QStringLiteral("license")), QStringLiteral("CC BY-SA 4.0"));
        QCOMPARE(answer.first.value(QStringLiteral("comments")), QStringLiteral("8"));
        QCOMPARE(answer.first.value(QStringLiteral("downloadsize1")), QStringLiteral("6144"));
        // Links are expected as absolute URLs below the address the provider was reached at, which
        // changes with the free port.
        QCOMPARE(answer.first.value(QStringLiteral("previewpic1")),
                 baseUrl.resolved(QUrl(QStringLiteral("previews/1001/1.svg"))).toString());

        // Follows the link from the answer instead of building it, so a link that leads nowhere
        // fails here.
        const Answer preview = get(QUrl(answer.first.value(QStringLiteral("smallpreviewpic1"))));
        QCOMPARE(preview.httpStatus, 200);
        QCOMPARE(preview.header("Content-Type"), QByteArray("image/svg+xml"));
        QVERIFY(preview.body.contains("Aurora Borealis Wallpapers"));
    }

    void unknownIds_data()
    {
        QTest::addColumn<QString>("path");
        // The rows cover an id that is unknown itself as well as a known item, 1001, asked for a
        // download number it does not have.
        QTest::newRow("item") << QStringLiteral("content/data/4242");
        QTest::newRow("download of an unknown item") << QStringLiteral("content/download/4242/1");
        QTest::newRow("unknown download") << QStringLiteral("content/download/1001/3");
        QTest::newRow("comments") << QStringLiteral("comments/data/1/4242/0");
        QTest::newRow("knowledge-base entry") << QStringLiteral("knowledgebase/data/4242");
    }
    void unknownIds()
    {
        QFETCH(QString, path);
        const Answer answer = get(api(path));
        // OCS reports its own errors in the body: the HTTP status stays 200 and "statuscode"
        // carries the 101. Refused credentials are different and come back as HTTP 401.
        QCOMPARE(answer.httpStatus, 200);
        QCOMPARE(answer.statusCode, 101);
        QVERIFY(!answer.message.isEmpty());
    }

    void download()
    {
        // This record is read without an "id", and readAnswer() keeps its leaves all the same.
        const Answer location = get(api(QStringLiteral("content/download/1011/1")));
        QCOMPARE(location.statusCode, 100);
        QCOMPARE(location.first.value(QStringLiteral("mimetype")),
                 QStringLiteral("application/x-xz-compressed-tar"));
        const QUrl link(location.first.value(QStringLiteral("downloadlink")));
        // The link must lead back to the running process, so host and port are compared with those
        // the test uses.
        QCOMPARE(link.host(), baseUrl.host());
        QCOMPARE(link.port(), baseUrl.port());

        // A file of a few MB comes in pieces, so that a client sees its progress. (Qt reports
        // progress at most every 100 ms, so the pieces are counted as they arrive.)
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(link)));
        // Both spies are connected before the event loop runs again, so no signal of this reply is
        // missed.
        QSignalSpy pieces(reply.get(), &QNetworkReply::readyRead);
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // Runs the event loop until the reply is finished and fails after 20 seconds, so a stalled
        // download cannot hang the run.
        QVERIFY(finished.wait(20000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        // Nothing reads from the reply while it arrives, so the whole file is still buffered: 4096
        // * 1024 = 4194304 bytes.
        QCOMPARE(reply->readAll().size(), 4096 * 1024);
        // At least five arrivals are required. A file sent in one go would have the right size and
        // still fail here.
        QVERIFY2(pieces.size() > 4, QByteArray::number(pieces.size()).constData());
    }

    void commentTree()
    {
        const Answer page =
            get(api(QStringLiteral("comments/data/1/1001/0"), QStringLiteral("page=0&pagesize=2")));
        QCOMPARE(page.statusCode, 100);
        // The total counts threads and not comments: item() reads 8 comments for this same item,
        // but only three of them, 1, 6 and 8, start a thread.
        QCOMPARE(page.totalItems, 3);
        QCOMPARE(page.itemsPerPage, 2);
        // The parentheses are needed because the preprocessor would take the comma inside the
        // braces as the start of another macro argument.
        QCOMPARE(page.ids, (QStringList{QStringLiteral("1"), QStringLiteral("6")}));
        QCOMPARE(page.first.value(QStringLiteral("childcount")), QStringLiteral("2"));
        // The answers come nested inside their thread whatever the page size is: two threads on
        // the page, yet comments four levels deep.
        QCOMPARE(page.depth, 4);

        const Answer last =
            get(api(QStringLiteral("comments/data/1/1001/0"), QStringLiteral("page=1&pagesize=2")));
        // The third and last thread, alone on the second page.
        QCOMPARE(last.ids, QStringList{QStringLiteral("8")});
    }

    void knowledgeBase()
    {
        const Answer search = get(api(QStringLiteral("knowledgebase/data"),
                                      QStringLiteral("content=1011&search=&sortmode=alpha&page=0&"
                                                     "pagesize=10")));
        QCOMPARE(search.statusCode, 100);
        QCOMPARE(search.totalItems, 2);
        // Entry 3 comes before entry 2, so the order by name cannot be confused with the order of
        // the ids.
        QCOMPARE(search.ids, (QStringList{QStringLiteral("3"), QStringLiteral("2")}));

        const Answer entry = get(api(QStringLiteral("knowledgebase/data/2")));
        QCOMPARE(entry.first.value(QStringLiteral("contentid")), QStringLiteral("1011"));
        QCOMPARE(entry.first.value(QStringLiteral("comments")), QStringLiteral("2"));
    }

    void writesNeedTheAccount_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        // An empty authorization stands for a request without credentials.
        QTest::newRow("none") << QByteArray();
        QTest::newRow("wrong password") << basicAuthorization(user, QStringLiteral("guess"));
        // The provider was started with another account, which has to replace the default one and
        // not be added to it.
        QTest::newRow("the default account")
            << basicAuthorization(QStringLiteral("demo"), QStringLiteral("demo-password"));
    }
    void writesNeedTheAccount()
    {
        QFETCH(QByteArray, authorization);
        const Answer answer = post(api(QStringLiteral("content/vote/1001")), "vote=100",
                                   "application/x-www-form-urlencoded", authorization);
        // Here the HTTP status itself carries the refusal, together with the challenge that tells
        // a client to ask for credentials.
        QCOMPARE(answer.httpStatus, 401);
        QCOMPARE(answer.header("WWW-Authenticate"),
                 QByteArray("Basic realm=\"Sorvane Demo Store\""));
        // Reads the score back to show that the refused vote of 100 was not counted.
        QCOMPARE(get(api(QStringLiteral("content/data/1001"))).first.value(QStringLiteral("score")),
                 QStringLiteral("91"));
    }

    void publish()
    {
        QUrlQuery fields;
        fields.addQueryItem(QStringLiteral("description"), QStringLiteral("Made by the test"));
        fields.addQueryItem(QStringLiteral("licensetype"), QStringLiteral("5"));
        fields.addQueryItem(QStringLiteral("name"), QStringLiteral("Test Theme"));
        fields.addQueryItem(QStringLiteral("type"), QStringLiteral("102"));
        const Answer added = postForm(QStringLiteral("content/add"), fields);
        QCOMPARE(added.statusCode, 100);
        // The next free id in a freshly started provider. An item added by an earlier test would
        // shift it, and the id is written out in the paths below.
        QCOMPARE(added.ids, QStringList{QStringLiteral("1114")});
        QCOMPARE(added.first.value(QStringLiteral("personid")), user);
        // The licence is sent as the number 5 and comes back as its name.
        QCOMPARE(added.first.value(QStringLiteral("license")), QStringLiteral("MIT"));

        // The search text is in lower case while the name is "Test Theme", so the match has to
        // ignore case.
        const Answer found = get(api(QStringLiteral("content/data"),
                                     QStringLiteral("categories=102&search=test%20theme")));
        QCOMPARE(found.ids, QStringList{QStringLiteral("1114")});

        const QByteArray file = "seven b";
        const Answer uploaded = postMultipart(
            QStringLiteral("content/uploaddownload/1114"),
            multipart("----------Xy3", {{"contentid", "1114"}}, "test-theme.tar.gz", file));
        QCOMPARE(uploaded.statusCode, 100);
        // The part was sent as application/octet-stream and the file is not a real archive, so the
        // type expected below can come from neither the part's header nor the content. It fits the
        // ending of the file name.
        const Answer location = get(api(QStringLiteral("content/download/1114/1")));
        QCOMPARE(location.first.value(QStringLiteral("mimetype")),
                 QStringLiteral("application/x-compressed-tar"));
        // Compares the bytes that come back with those sent, which covers upload, link and
        // download in one step.
        QCOMPARE(get(QUrl(location.first.value(QStringLiteral("downloadlink")))).body, file);

        // The id goes both into the path and into the body. The refused writes below show what
        // happens when the one in the body differs or is missing.
        const Answer deleted = postMultipart(QStringLiteral("content/delete/1114"),
                                             multipart("----------Xy3", {{"contentid", "1114"}}));
        QCOMPARE(deleted.statusCode, 100);
        // The deleted item must now be answered like an id that never existed.
        QCOMPARE(get(api(QStringLiteral("content/data/1114"))).statusCode, 101);
    }

    void comment()
    {
        QUrlQuery fields;
        // Item 1002 is used because the count of "2" further down needs an item that starts
        // without comments, and because the threads of 1001 are fixed by commentTree().
        fields.addQueryItem(QStringLiteral("content"), QStringLiteral("1002"));
        fields.addQueryItem(QStringLiteral("content2"), QStringLiteral("0"));
        fields.addQueryItem(QStringLiteral("message"), QStringLiteral("Lovely & calm"));
        fields.addQueryItem(QStringLiteral("parent"), QStringLiteral("0"));
        fields.addQueryItem(QStringLiteral("subject"), QStringLiteral("First"));
        fields.addQueryItem(QStringLiteral("type"), QStringLiteral("1"));
        const Answer first = postForm(QStringLiteral("comments/add"), fields);
        QCOMPARE(first.statusCode, 100);
        QCOMPARE(first.first.value(QStringLiteral("user")), user);
        QCOMPARE(first.first.value(QStringLiteral("text")), QStringLiteral("Lovely & calm"));

        // Adding a second "parent" would leave both in the query, so the old one is removed first.
        fields.removeAllQueryItems(QStringLiteral("parent"));
        // The id the provider has just given out, so the second comment becomes an answer to the
        // first.
        fields.addQueryItem(QStringLiteral("parent"), first.ids.value(0));
        const Answer answer = postForm(QStringLiteral("comments/add"), fields);
        QCOMPARE(answer.statusCode, 100);

        const Answer thread = get(api(QStringLiteral("comments/data/1/1002/0")));
        // The list still holds a single thread, since the answer sits inside the first comment.
        // This is why the depth is 2, while the item's own count below includes both.
        QCOMPARE(thread.ids, first.ids);
        QCOMPARE(thread.depth, 2);
        QCOMPARE(
            get(api(QStringLiteral("content/data/1002"))).first.value(QStringLiteral("comments")),
            QStringLiteral("2"));

        QUrlQuery vote;
        vote.addQueryItem(QStringLiteral("vote"), QStringLiteral("100"));
        QCOMPARE(postForm(QStringLiteral("comments/vote/") + answer.ids.value(0), vote).statusCode,
                 100);
    }

    void refusedWrites_data()
    {
        // The codes follow one pattern: 101 when the thing addressed does not exist, 102 when a
        // required field is missing, and 103 when a field or the body is there but not acceptable.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isMultipart");
        QTest::addColumn<int>("statusCode");

        QTest::newRow("add without a name")
            << QStringLiteral("content/add") << QByteArray("type=100") << false << 102;
        QTest::newRow("add to an unknown category")
            << QStringLiteral("content/add") << QByteArray("name=x&type=999") << false << 103;
        QTest::newRow("edit of an unknown item")
            << QStringLiteral("content/edit/4242") << QByteArray("name=x") << false << 101;
        // One above the 100 that comment() sends successfully as a vote, so this row checks the
        // upper limit.
        QTest::newRow("vote out of range")
            << QStringLiteral("content/vote/1001") << QByteArray("vote=101") << false << 103;
        QTest::newRow("vote on an unknown comment")
            << QStringLiteral("comments/vote/4242") << QByteArray("vote=1") << false << 101;
        QTest::newRow("comment without a message")
            << QStringLiteral("comments/add") << QByteArray("type=1&content=1001") << false << 102;
        QTest::newRow("comment of an unknown type")
            << QStringLiteral("comments/add") << QByteArray("type=2&content=1001&message=x")
            << false << 103;
        QTest::newRow("answer to an unknown comment")
            << QStringLiteral("comments/add")
            << QByteArray("type=1&content=1001&parent=4242&message=x") << false << 101;
        QTest::newRow("upload without the file")
            << QStringLiteral("content/uploaddownload/1001")
            << multipart("----------Xy3", {{"contentid", "1001"}}) << true << 102;
        QTest::newRow("preview 4")
            << QStringLiteral("content/uploadpreview/1001/4")
            << multipart("----------Xy3", {{"contentid", "1001"}, {"previewid", "4"}}, "a.png", "x")
            << true << 103;
        // The path names item 1001 and the body names 1002. Such a request is refused rather than
        // settled in favour of one of them.
        QTest::newRow("contentid of another item")
            << QStringLiteral("content/deletepreview/1001/1")
            << multipart("----------Xy3", {{"contentid", "1002"}, {"previewid", "1"}}) << true
            << 103;
        // The delimiter does not match the boundary in the header. The next row is well formed but
        // has no fields, and so gets 102 instead of 103.
        QTest::newRow("malformed multipart body")
            << QStringLiteral("content/delete/1001") << QByteArray("--elsewhere--") << true << 103;
        QTest::newRow("deletion without contentid")
            << QStringLiteral("content/delete/1001") << multipart("----------Xy3", {}) << true
            << 102;
    }
    void refusedWrites()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, isMultipart);
        QFETCH(int, statusCode);
        const Answer answer = isMultipart
                                  ? postMultipart(path, body)
                                  : post(api(path), body, "application/x-www-form-urlencoded");
        QCOMPARE(answer.httpStatus, 200);
        QCOMPARE(answer.statusCode, statusCode);
        QVERIFY(!answer.message.isEmpty());
        // Item 1001 is the target of several rows, including deletions. Its unchanged score shows
        // that it still exists and that the refused vote left no trace.
        QCOMPARE(get(api(QStringLiteral("content/data/1001"))).first.value(QStringLiteral("score")),
                 QStringLiteral("91"));
    }

    // Forums, topics, events and achievements: the reads first, then the writes.

    void forumTree()
    {
        const Answer forums = get(api(QStringLiteral("forum/list")));
        QCOMPARE(forums.statusCode, 100);
        // Only the forums at the top are collected here, because subforums lie deeper in the XML.
        // The total of 3 counts the same ones.
        QCOMPARE(forums.ids,
                 (QStringList{QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("8")}));
        QCOMPARE(forums.totalItems, 3);
        QCOMPARE(forums.first.value(QStringLiteral("childcount")), QStringLiteral("2"));
        QCOMPARE(forums.first.value(QStringLiteral("topics")), QStringLiteral("1"));
        // General > Help > Installing: three levels of "forum".
        QXmlStreamReader xml(forums.body);
        // The body is parsed a second time because readAnswer() measures the nesting of "comment"
        // elements and not of "forum" elements. A forum inside a forum inside a forum raises the
        // level to 1, 2 and 3.
        int level = 0;
        int deepest = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("forum")) {
                deepest = qMax(deepest, ++level);
            } else if (token == QXmlStreamReader::EndElement &&
                       xml.name() == QLatin1String("forum")) {
                --level;
            }
        }
        QCOMPARE(deepest, 3);
    }

    void topics_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("total");

        // No sortmode is given, so newest first is the default for topics as well.
        QTest::newRow("one forum, newest first")
            << "forum=4" << QStringList{QStringLiteral("104"), QStringLiteral("103")} << 2;
        QTest::newRow("by subject")
            << "forum=8&sortmode=alpha" << QStringList{QStringLiteral("109"), QStringLiteral("110")}
            << 2;
        // The empty "forum" and "description" must not restrict the search.
        QTest::newRow("searched everywhere")
            << "forum=&search=cursor&description="
            << QStringList{QStringLiteral("108"), QStringLiteral("105")} << 2;
        QTest::newRow("description searched in the text")
            << "description=pointer" << QStringList{QStringLiteral("108"), QStringLiteral("105")}
            << 2;
        // Skips the first 1 * 2 = 2 topics and returns the third and fourth newest of 11.
        QTest::newRow("second page of all")
            << "page=1&pagesize=2" << QStringList{QStringLiteral("106"), QStringLiteral("105")}
            << 11;
    }
    void topics()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QFETCH(int, total);
        const Answer answer = get(api(QStringLiteral("forum/topics/list"), query));
        QCOMPARE(answer.statusCode, 100);
        QCOMPARE(answer.ids, ids);
        QCOMPARE(answer.totalItems, total);
    }

    void events_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");

        // An empty query lists the events in their default order. The last row below asks for the
        // opposite one: 5,2,1,4,3,6 read backwards begins with 6,3,4, which is its page of three.
        QTest::newRow("earliest first") << "" << QStringLiteral("5,2,1,4,3,6").split(u',');
        // Two filters at once. An event that began before the date still counts as long as it has
        // not ended.
        QTest::newRow("in a country, still on at a date")
            << "country=DE&startat=2024-05-01" << QStringLiteral("1,6").split(u',');
        QTest::newRow("searched") << "search=lantern" << QStringLiteral("1,6").split(u',');
        QTest::newRow("alphabetical")
            << "sortmode=alpha&startat=" << QStringLiteral("2,1,6,3,5,4").split(u',');
        QTest::newRow("newest first")
            << "sortmode=new&page=0&pagesize=3" << QStringLiteral("6,3,4").split(u',');
    }
    void events()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        const Answer answer = get(api(QStringLiteral("event/data"), query));
        QCOMPARE(answer.statusCode, 100);
        QCOMPARE(answer.ids, ids);
    }

    void communityReads()
    {
        const Answer event = get(api(QStringLiteral("event/data/3")));
        QCOMPARE(event.first.value(QStringLiteral("city")), QStringLiteral("Sarvelle"));
        // The date carries its offset from UTC, and the provider has to pass it on with the rest
        // of the value.
        QCOMPARE(event.first.value(QStringLiteral("enddate")), QStringLiteral("2024-09-08+02:00"));

        const Answer achievements =
            get(api(QStringLiteral("achievements/content/1083"), QStringLiteral("user_id=demo")));
        // Progress is asked for through "user_id", since get() sends no credentials that could
        // tell whose it is.
        QCOMPARE(achievements.ids, (QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                                QStringLiteral("3"), QStringLiteral("4")}));
        QCOMPARE(achievements.first.value(QStringLiteral("progress")), QStringLiteral("1"));
        const Answer named =
            get(api(QStringLiteral("achievements/content/1083/3"), QStringLiteral("user_id=demo")));
        QCOMPARE(named.ids, QStringList{QStringLiteral("3")});
        // Progress is not always a number: for this achievement it is the name of the step
        // reached.
        QCOMPARE(named.first.value(QStringLiteral("progress")), QStringLiteral("adept"));
        // Progress is each user's own; the data file's per-user elements stay inside.
        const Answer anonymous = get(api(QStringLiteral("achievements/content/1083/3")));
        QVERIFY(!anonymous.first.contains(QStringLiteral("progress")));
        QVERIFY(!anonymous.body.contains("userprogress"));
    }

    void communityUnknownIds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("statusCode");
        QTest::newRow("topics of an unknown forum")
            << QStringLiteral("forum/topics/list") << QStringLiteral("forum=999") << 101;
        QTest::newRow("unknown event") << QStringLiteral("event/data/99") << QString() << 101;
        // The date has to be in the year-month-day form that events() uses. Any doubt about day
        // and month ends in 103 instead of a guess.
        QTest::newRow("start date in another form")
            << QStringLiteral("event/data") << QStringLiteral("startat=10.05.2024") << 103;
        // The word "high" is a valid order for content/data but not for topics. An unknown order
        // is refused, not replaced by the default.
        QTest::newRow("unknown sortmode")
            << QStringLiteral("forum/topics/list") << QStringLiteral("sortmode=high") << 103;
        QTest::newRow("achievements of an unknown item")
            << QStringLiteral("achievements/content/4242") << QString() << 101;
        // Achievement 5 does exist, as achievementWrites() uses it below item 1001, but it must
        // not be reachable through item 1083.
        QTest::newRow("achievement of another item")
            << QStringLiteral("achievements/content/1083/5") << QString() << 101;
    }
    void communityUnknownIds()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(int, statusCode);
        const Answer answer = get(api(path, query));
        QCOMPARE(answer.httpStatus, 200);
        QCOMPARE(answer.statusCode, statusCode);
        QVERIFY(!answer.message.isEmpty());
    }

    void postTopic()
    {
        QUrlQuery fields;
        fields.addQueryItem(QStringLiteral("content"), QStringLiteral("Which widgets & why?"));
        fields.addQueryItem(QStringLiteral("forum"), QStringLiteral("8"));
        fields.addQueryItem(QStringLiteral("subject"), QStringLiteral("Favourite widgets"));
        const Answer posted = postForm(QStringLiteral("forum/topic/add"), fields);
        QCOMPARE(posted.statusCode, 100);
        // The next free topic id. After this test forum 8 has one topic more than topics()
        // expects, so topics() has to run earlier.
        QCOMPARE(posted.ids, QStringList{QStringLiteral("112")});
        QCOMPARE(posted.first.value(QStringLiteral("user")), user);
        // Newest first is the default, so the new topic must lead the list of its forum.
        QCOMPARE(
            get(api(QStringLiteral("forum/topics/list"), QStringLiteral("forum=8"))).ids.first(),
            QStringLiteral("112"));

        // Three refusals: no subject gives 102, an unknown forum gives 101, and a complete topic
        // without credentials gives HTTP 401.
        QCOMPARE(post(api(QStringLiteral("forum/topic/add")), "forum=8&content=x",
                      "application/x-www-form-urlencoded")
                     .statusCode,
                 102);
        QCOMPARE(post(api(QStringLiteral("forum/topic/add")), "forum=999&subject=x",
                      "application/x-www-form-urlencoded")
                     .statusCode,
                 101);
        QCOMPARE(post(api(QStringLiteral("forum/topic/add")), "forum=8&subject=x",
                      "application/x-www-form-urlencoded", QByteArray())
                     .httpStatus,
                 401);
    }

    void achievementWrites()
    {
        const QByteArray form = "application/x-www-form-urlencoded";
        // The steps of this test build on each other: the achievement gets id 6 here and is
        // edited, given progress, reset and finally removed under that id. The encoded %5B0%5D is
        // "[0]", the first entry of a list sent as indexed fields.
        const Answer added =
            post(api(QStringLiteral("achievements/content/1001")),
                 "dependencies%5B0%5D=5&description=All%20eight&name=Completist&points=25"
                 "&steps=8&type=stepped&visibility=dependents",
                 form);
        QCOMPARE(added.statusCode, 100);
        QCOMPARE(added.ids, QStringList{QStringLiteral("6")});
        QCOMPARE(added.first.value(QStringLiteral("content_id")), QStringLiteral("1001"));
        QVERIFY(added.body.contains("<achievement_id>5</achievement_id>"));

        // The path for an edit begins with "achievement" in the singular, unlike the path for
        // adding one.
        const Answer edited = send("PUT", QStringLiteral("achievement/content/1001/6"),
                                   "name=Completionist&points=30&type=stepped&steps=8");
        QCOMPARE(edited.statusCode, 100);
        QCOMPARE(edited.first.value(QStringLiteral("name")), QStringLiteral("Completionist"));
        // The edit did not send a description, so the one given on adding must still be there:
        // fields left out are kept, not cleared.
        QCOMPARE(edited.first.value(QStringLiteral("description")), QStringLiteral("All eight"));

        // The achievement has 8 steps, so 9 is out of range. The 4 sent next is accepted and has
        // to be the value stored.
        QCOMPARE(
            post(api(QStringLiteral("achievements/progress/6")), "progress=9", form).statusCode,
            103);
        const Answer progress =
            post(api(QStringLiteral("achievements/progress/6")), "progress=4&timestamp=now", form);
        QCOMPARE(progress.statusCode, 100);
        QCOMPARE(progress.first.value(QStringLiteral("progress")), QStringLiteral("4"));
        // Reads are anonymous, so the account has to be named in the query to see its progress.
        const QString mine = QStringLiteral("user_id=") + user;
        QCOMPARE(get(api(QStringLiteral("achievements/content/1001/6"), mine))
                     .first.value(QStringLiteral("progress")),
                 QStringLiteral("4"));
        // A set's names come as indexed fields.
        QCOMPARE(post(api(QStringLiteral("achievements/progress/4")),
                      "progress%5B0%5D=walk&progress%5B1%5D=long", form)
                     .statusCode,
                 100);
        // The name "nap" is not among the options of this set, so the request is refused as a
        // whole.
        QCOMPARE(post(api(QStringLiteral("achievements/progress/4")), "progress%5B0%5D=nap", form)
                     .statusCode,
                 103);

        // With one id after "progress", DELETE resets the user's progress. The achievement itself
        // stays and is read without a "progress" element.
        QCOMPARE(send("DELETE", QStringLiteral("achievements/progress/6")).statusCode, 100);
        QVERIFY(!get(api(QStringLiteral("achievements/content/1001/6"), mine))
                     .first.contains(QStringLiteral("progress")));
        // With an item id and an achievement id, the same path removes the achievement itself, and
        // the read that follows gets 101.
        QCOMPARE(send("DELETE", QStringLiteral("achievements/progress/1001/6")).statusCode, 100);
        QCOMPARE(get(api(QStringLiteral("achievements/content/1001/6"))).statusCode, 101);
    }

    void refusedAchievementWrites_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("statusCode");
        QTest::newRow("add without a name")
            << QByteArray("POST") << QStringLiteral("achievements/content/1083")
            << QByteArray("type=set") << 102;
        // Differs from the accepted word "stepped" in its capital letter alone, so these words are
        // compared with regard to case.
        QTest::newRow("unknown type word")
            << QByteArray("POST") << QStringLiteral("achievements/content/1083")
            << QByteArray("name=x&type=Stepped") << 103;
        QTest::newRow("unknown visibility word")
            << QByteArray("POST") << QStringLiteral("achievements/content/1083")
            << QByteArray("name=x&visibility=hidden") << 103;
        QTest::newRow("points not a number")
            << QByteArray("POST") << QStringLiteral("achievements/content/1083")
            << QByteArray("name=x&points=many") << 103;
        // A dependency has to belong to the same item. Achievement 5 was accepted for item 1001
        // and is refused here.
        QTest::newRow("dependency of another item")
            << QByteArray("POST") << QStringLiteral("achievements/content/1083")
            << QByteArray("name=x&dependencies%5B0%5D=5") << 103;
        QTest::newRow("add to an unknown item")
            << QByteArray("POST") << QStringLiteral("achievements/content/4242")
            << QByteArray("name=x") << 101;
        QTest::newRow("edit of an unknown achievement")
            << QByteArray("PUT") << QStringLiteral("achievement/content/1083/99")
            << QByteArray("name=x") << 101;
        QTest::newRow("named step that is no option")
            << QByteArray("POST") << QStringLiteral("achievements/progress/3")
            << QByteArray("progress=grandmaster") << 103;
        QTest::newRow("flowing progress past the end")
            << QByteArray("POST") << QStringLiteral("achievements/progress/1")
            << QByteArray("progress=1.5") << 103;
        QTest::newRow("progress missing")
            << QByteArray("POST") << QStringLiteral("achievements/progress/2") << QByteArray()
            << 102;
        QTest::newRow("reset of an unknown achievement")
            << QByteArray("DELETE") << QStringLiteral("achievements/progress/99") << QByteArray()
            << 101;
        // Achievement 1 belongs to item 1083. The two ids in the path have to fit together before
        // anything is deleted.
        QTest::newRow("delete below another item")
            << QByteArray("DELETE") << QStringLiteral("achievements/progress/1001/1")
            << QByteArray() << 101;
    }
    void refusedAchievementWrites()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, statusCode);
        const Answer answer = send(verb, path, body);
        QCOMPARE(answer.httpStatus, 200);
        QCOMPARE(answer.statusCode, statusCode);
        QVERIFY(!answer.message.isEmpty());
        // The same request without credentials gets 401 in place of its OCS code, so access is
        // decided before the request's own errors are reported.
        QCOMPARE(send(verb, path, body, QByteArray()).httpStatus, 401);
        // Item 1083 had four achievements before. The number shows that no refused request added
        // or removed one.
        QCOMPARE(get(api(QStringLiteral("achievements/content/1083"))).ids.size(), 4);
    }

private:
    /// A write of any verb, form-encoded, with the account's credentials unless told otherwise.
    Answer send(const QByteArray &verb, const QString &path, const QByteArray &body = {},
                const QByteArray &authorization = basicAuthorization(user, password))
    {
        QNetworkRequest request(api(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("application/x-www-form-urlencoded"));
        // An empty value leaves the header out altogether, which is what a client without an
        // account would send.
        if (!authorization.isEmpty()) {
            request.setRawHeader("Authorization", authorization);
        }
        // sendCustomRequest() takes the verb as it is, so PUT and DELETE with a body go the same
        // way as POST.
        return finish(manager.sendCustomRequest(request, verb, body));
    }
};

// Networking and the child process need an event loop but no windows, so the test also runs where
// there is no display. The moc output is included below because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDemoStore)
#include "tst_demostore.moc"
