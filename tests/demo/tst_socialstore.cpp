// The demo provider's social services as a client meets them: persons with their avatars and
// positions, friendships and invitations, fans of items, message folders and the activity feed.
// The program is started on a free port with an account of the test's own, so its data's own
// person "demo" answers as that account. Reads come first, then the writes, each checked by what
// the store answers afterwards.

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

using namespace Qt::StringLiterals;

using Sorvane::Test::basicAuthorization;

namespace {

// These two strings go both to startProvider() and into the signed requests, so the expected lists
// below name user wherever the store's own person would appear.
const QString user = QStringLiteral("tester");
const QString password = QStringLiteral("pw-41c7a0e5-social");

using Fields = QMap<QString, QString>;

// An answer carries two codes: httpStatus is the transport's, statusCode the one in the body's
// "meta" element. The tests look for a refused login in the first and for other outcomes in the
// second. The defaults 0 and -1 remain when the body holds no such element, so a missing
// "totalitems" differs from a total of 0.
struct Answer
{
    int httpStatus = 0;
    QByteArray body;
    int statusCode = 0;
    QString message;
    int totalItems = -1;
    QList<Fields> records; ///< the leaves of each record directly inside "data"

    /// The values of one leaf of every record, in order.
    QStringList values(const QString &leaf) const
    {
        // A record without the leaf adds an empty string, so the list keeps one entry per record
        // and a missing leaf shows up in the comparison at its own position.
        QStringList result;
        for (const Fields &record : records) {
            result << record.value(leaf);
        }
        return result;
    }
};

// Follows the document by depth, with path holding the names of the open elements. In
// root/data/person/firstname the person is at depth 3 and opens a record, and firstname at depth 4
// is one of its leaves. Text at other depths is dropped. A body that is not well-formed XML ends
// the loop early and leaves whatever was read until then, or the defaults.
Answer readAnswer(QNetworkReply *reply)
{
    Answer answer;
    answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Reading empties the reply, so the bytes are kept in the answer for tests that look at the
    // raw text.
    answer.body = reply->readAll();
    QXmlStreamReader xml(answer.body);
    QStringList path;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            path.append(xml.name().toString());
            // The name is already on the path here, so size 3 means a direct child of "data". The
            // record is added on the opening tag, which makes an element without leaves count as a
            // record too.
            if (path.size() == 3 && path.at(1) == QLatin1String("data")) {
                answer.records.append(Fields());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Each end tag takes back the name its start tag added. The reader reports an
            // unmatched end tag as an error instead of an EndElement, so the path cannot be empty
            // here.
            path.removeLast();
        } else if (token == QXmlStreamReader::Characters && path.size() == 3 &&
                   path.at(1) == QLatin1String("meta")) {
            if (path.at(2) == QLatin1String("statuscode")) {
                answer.statusCode = xml.text().toInt();
            } else if (path.at(2) == QLatin1String("message")) {
                answer.message = xml.text().toString();
            } else if (path.at(2) == QLatin1String("totalitems")) {
                answer.totalItems = xml.text().toInt();
            }
        } else if (token == QXmlStreamReader::Characters && path.size() == 4 &&
                   path.at(1) == QLatin1String("data")) {
            // Text may arrive in several pieces, for example around a CDATA section, so it is
            // appended and not assigned. A record exists by now, because depth 4 under "data" is
            // reached through a depth 3 element that added one.
            answer.records.last()[path.at(3)] += xml.text().toString();
        }
    }
    return answer;
}

} // namespace

// Qt Test runs the slots in the order they are declared, against one provider process that lives
// from initTestCase() to cleanupTestCase(). What a write changes therefore stays for the later
// slots: search() expects the account near latitude 52.52, which location() changes, and
// messages() expects the unread message that messageWrites() opens. A new write belongs after the
// reads whose data it touches.
class TestSocialStore : public QObject, public Sorvane::Test::DemoStore
{
    Q_OBJECT

    Answer finish(QNetworkReply *reply) { return DemoStore::finish(reply, readAnswer); }
    Answer get(const QString &path, const QString &query = QString(), bool signedIn = false)
    {
        // An empty authorization makes the call anonymous. That is the default, so a read that
        // works without an account is tested without one, and own() is the signed form.
        return finish(manager.get(request(
            api(path, query), signedIn ? basicAuthorization(user, password) : QByteArray())));
    }
    Answer own(const QString &path, const QString &query = QString())
    {
        return get(path, query, true);
    }
    // Unlike get(), this signs by default. A test of an anonymous write has to pass an empty
    // authorization explicitly.
    Answer post(const QString &path, const QUrlQuery &fields = QUrlQuery(),
                const QByteArray &authorization = basicAuthorization(user, password))
    {
        // Full encoding turns an "&" inside a value into %26. Left bare it would end the field,
        // and the message text sent in messageWrites() would arrive cut short.
        return finish(
            manager.post(request(api(path), authorization, "application/x-www-form-urlencoded"),
                         fields.toString(QUrl::FullyEncoded).toUtf8()));
    }

private Q_SLOTS:
    // Qt Test calls init() before every test function and every data row, so the warning rule is
    // set anew for each.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase() { startProvider(user, password); }
    void cleanupTestCase() { stopProvider(); }

    void providerFileNamesTheServices()
    {
        // The file is checked as raw text, so the order, quoting and spacing of each service
        // element count. The records that readAnswer() may find in it are not used.
        const QByteArray file =
            finish(manager.get(
                       QNetworkRequest(baseUrl.resolved(QUrl(QStringLiteral("providers.xml"))))))
                .body;
        for (const char *service : {"person", "friend", "fan", "message", "activity"}) {
            // The service name is passed as the failure message, because the loop would otherwise
            // not tell which of the five is missing.
            QVERIFY2(file.contains(QByteArray("<" + QByteArray(service) + " ocsversion=\"1.6\"/>")),
                     service);
        }
    }

    void person()
    {
        const Answer kaia = get(QStringLiteral("person/data/kaiaw"));
        QCOMPARE(kaia.statusCode, 100);
        // A failed QCOMPARE leaves the function, so first() below is not reached with an empty
        // list.
        QCOMPARE(kaia.records.size(), 1);
        const Fields fields = kaia.records.first();
        QCOMPARE(fields.value(QStringLiteral("firstname")), QStringLiteral("Kaia"));
        QCOMPARE(fields.value(QStringLiteral("avatarpicfound")), QStringLiteral("1"));
        QCOMPARE(fields.value(QStringLiteral("company")), QStringLiteral("Nightlight Studio"));
        // The avatar is a picture of the store itself.
        const QUrl avatar(fields.value(QStringLiteral("avatarpic")));
        // Only the host is compared here; the request that follows shows that the whole address,
        // port included, leads to a picture.
        QCOMPARE(avatar.host(), baseUrl.host());
        // The picture is fetched without finish(), since its body is an SVG and not an answer with
        // "meta" and "data". The reply signals completion from the event loop, so a spy created
        // after get() still sees it.
        QNetworkReply *picture = manager.get(QNetworkRequest(avatar));
        QSignalSpy done(picture, &QNetworkReply::finished);
        QVERIFY(done.wait(10000));
        QCOMPARE(picture->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(picture->readAll().contains("<svg"));
        delete picture;

        QCOMPARE(get(QStringLiteral("person/data/nobody")).statusCode, 101);
        // The data's own person answers as the account.
        QCOMPARE(get(QStringLiteral("person/data/demo")).statusCode, 101);
        // value(0) gives an empty record when there is none, so an unknown person fails the
        // comparison instead of reading past the list.
        QCOMPARE(get(QStringLiteral("person/data/") + user)
                     .records.value(0)
                     .value(QStringLiteral("firstname")),
                 QStringLiteral("Dara"));
    }

    void self()
    {
        // A missing login is told by the HTTP status, not by the code in the body.
        QCOMPARE(get(QStringLiteral("person/self")).httpStatus, 401);
        const Answer self = own(QStringLiteral("person/self"));
        QCOMPARE(self.statusCode, 100);
        QCOMPARE(self.values(QStringLiteral("personid")), QStringList{user});
    }

    void search_data()
    {
        // The column names and types must match the QFETCH lines in search(). The ids are compared
        // in order, so each row also fixes the sorting.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("by first name") << "name=kaia" << QStringList{u"kaiaw"_s};
        QTest::newRow("by last name, any case") << "name=RIBEIRA" << QStringList{u"lucia.r"_s};
        // The account comes before mbrandt within 50. Widening the circle to 600 in the next row
        // adds tomasz at the end and leaves the first two in place, as sorting by distance
        // requires.
        QTest::newRow("nearest first")
            << "latitude=52.52&longitude=13.405&distance=50" << QStringList{user, u"mbrandt"_s};
        QTest::newRow("a wider circle") << "latitude=52.52&longitude=13.405&distance=600"
                                        << QStringList{user, u"mbrandt"_s, u"tomasz"_s};
        QTest::newRow("no match") << "name=zzz" << QStringList();
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        const Answer answer = get(QStringLiteral("person/data"), query);
        QCOMPARE(answer.statusCode, 100);
        QCOMPARE(answer.values(QStringLiteral("personid")), ids);
        // No row asks for a page, so the total equals the number of records. For "no match" the
        // store must really send a total of 0, because an absent one would read as -1.
        QCOMPARE(answer.totalItems, ids.size());
    }

    // Each row spoils one thing and must give 103 rather than an empty result. In the last row
    // both coordinates are valid, so the distance alone causes the refusal.
    void badSearches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("latitude a word") << "latitude=north&longitude=13.4";
        QTest::newRow("latitude beyond the pole") << "latitude=91&longitude=13.4";
        QTest::newRow("only a longitude") << "longitude=13.4";
        QTest::newRow("distance a word") << "latitude=1&longitude=2&distance=far";
    }
    void badSearches()
    {
        QFETCH(QString, query);
        QCOMPARE(get(QStringLiteral("person/data"), query).statusCode, 103);
    }

    void friendsAndInvitations()
    {
        // Pages count from 0. Kaia has three friends and a page holds two, so the total stays 3
        // while two records come back.
        const Answer friends = get(QStringLiteral("friend/data/kaiaw"), u"page=0&pagesize=2"_s);
        QCOMPARE(friends.statusCode, 100);
        QCOMPARE(friends.totalItems, 3);
        QCOMPARE(friends.records.size(), 2);
        QCOMPARE(get(QStringLiteral("friend/data/nobody")).statusCode, 101);

        QCOMPARE(get(QStringLiteral("friend/receivedinvitations")).httpStatus, 401);
        const Answer received = own(QStringLiteral("friend/receivedinvitations"));
        // friendshipWrites() later approves the first of these invitations and declines the
        // second, so both must still be open here.
        QCOMPARE(received.values(QStringLiteral("personid")),
                 QStringList({u"tomasz"_s, u"amara"_s}));
        QVERIFY(received.records.first().value(QStringLiteral("message")).contains(u"Kestrel"));
        QCOMPARE(own(QStringLiteral("friend/sentinvitations")).values(QStringLiteral("personid")),
                 QStringList{u"ingridh"_s});
    }

    void fans()
    {
        const Answer fans = get(QStringLiteral("fan/data/1001"), u"contentid=1001"_s);
        QCOMPARE(fans.statusCode, 100);
        // The account is already a fan of this item in the store's data; fanWrites() uses item
        // 1002 to add it to a list.
        QCOMPARE(fans.values(QStringLiteral("personid")),
                 QStringList({u"mbrandt"_s, u"lucia.r"_s, u"ingridh"_s, user}));
        QCOMPARE(get(QStringLiteral("fan/data/999999")).statusCode, 101);
    }

    void messages()
    {
        QCOMPARE(get(QStringLiteral("message")).httpStatus, 401);
        const Answer folders = own(QStringLiteral("message"));
        // Names and counts are two columns of the same records: three messages in Inbox, one each
        // in Sent and Trash, none in Archive. A folder's position here is also its number in the
        // paths below, so message/0 is Inbox and message/3 is Archive.
        QCOMPARE(folders.values(QStringLiteral("name")),
                 QStringList({u"Inbox"_s, u"Sent"_s, u"Trash"_s, u"Archive"_s}));
        QCOMPARE(folders.values(QStringLiteral("messagecount")),
                 QStringList({u"3"_s, u"1"_s, u"1"_s, u"0"_s}));
        const Answer inbox = own(QStringLiteral("message/0"));
        // Listing a folder leaves the states as they are. Message 1 has to stay at status 0 until
        // messageWrites() opens it.
        QCOMPARE(inbox.values(QStringLiteral("status")), QStringList({u"0"_s, u"1"_s, u"2"_s}));
        QCOMPARE(inbox.values(QStringLiteral("messageto")), QStringList({user, user, user}));
        QCOMPARE(own(QStringLiteral("message/0"), u"status=2"_s).values(QStringLiteral("id")),
                 QStringList{u"3"_s});
        // A status that is not a number is a bad value, 103, while an unknown folder or message is
        // something not found, 101.
        QCOMPARE(own(QStringLiteral("message/0"), u"status=read"_s).statusCode, 103);
        QCOMPARE(own(QStringLiteral("message/7")).statusCode, 101);
        QCOMPARE(own(QStringLiteral("message/0/99")).statusCode, 101);
        QCOMPARE(own(QStringLiteral("message/3")).records.size(), 0);
    }

    void activities()
    {
        const Answer feed = get(QStringLiteral("activity"));
        QCOMPARE(feed.statusCode, 100);
        // The ids are out of numeric order, which shows that the feed is not sorted by id.
        QCOMPARE(feed.values(QStringLiteral("id")),
                 QStringList({u"3"_s, u"1"_s, u"5"_s, u"2"_s, u"4"_s}));
        const Fields newest = feed.records.first();
        QCOMPARE(newest.value(QStringLiteral("firstname")), QStringLiteral("Mathis"));
        // The port differs from run to run, so the addresses are checked by their beginning
        // against the running provider.
        QVERIFY(newest.value(QStringLiteral("avatarpic")).startsWith(baseUrl.toString()));
        QVERIFY(newest.value(QStringLiteral("link")).startsWith(baseUrl.toString()));
        // The third entry, id 5, keeps the offset it was written with. Converted to UTC the same
        // moment would read 06:30.
        QCOMPARE(feed.records.at(2).value(QStringLiteral("timestamp")),
                 QStringLiteral("2024-02-10T12:00:00+05:30"));
    }

    // The paths are ones that later slots write to with success, such as inviting pvoss or
    // becoming a fan of 1002. A refused call that still changed the store would make those slots
    // fail.
    void writesNeedTheAccount_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("invite") << "friend/invite/pvoss";
        QTest::newRow("approve") << "friend/approve/tomasz";
        QTest::newRow("fan") << "fan/add/1002";
        QTest::newRow("send") << "message/2";
        QTest::newRow("activity") << "activity";
        QTest::newRow("location") << "person/self";
    }
    void writesNeedTheAccount()
    {
        QFETCH(QString, path);
        // No fields are sent, and a signed "activity" post without fields gives 102. Getting 401
        // here means the login is checked before the fields.
        QCOMPARE(post(path, QUrlQuery(), QByteArray()).httpStatus, 401);
        QCOMPARE(post(path, QUrlQuery(), basicAuthorization(user, u"guess"_s)).httpStatus, 401);
    }

    void friendshipWrites()
    {
        QCOMPARE(post(QStringLiteral("friend/invite/pvoss"),
                      QUrlQuery({{u"message"_s, u"Hello from the demo"_s}}))
                     .statusCode,
                 100);
        // The three 104 answers have different grounds: pvoss was invited a line ago, kaiaw is a
        // friend already, and tomasz has an invitation of his own waiting for the account.
        QCOMPARE(post(QStringLiteral("friend/invite/pvoss")).statusCode, 104);
        QCOMPARE(post(QStringLiteral("friend/invite/kaiaw")).statusCode, 104);
        QCOMPARE(post(QStringLiteral("friend/invite/tomasz")).statusCode, 104);
        QCOMPARE(post(QStringLiteral("friend/invite/") + user).statusCode, 103);
        QCOMPARE(post(QStringLiteral("friend/invite/nobody")).statusCode, 101);
        // Just pvoss has joined the list, at its end, so the five refused invitations left nothing
        // behind.
        QCOMPARE(own(QStringLiteral("friend/sentinvitations")).values(QStringLiteral("personid")),
                 QStringList({u"ingridh"_s, u"pvoss"_s}));

        QCOMPARE(post(QStringLiteral("friend/approve/tomasz")).statusCode, 100);
        // Approving uses the invitation up, so a second approval finds none and gives 101.
        // Cancelling a friendship twice behaves the same way below.
        QCOMPARE(post(QStringLiteral("friend/approve/tomasz")).statusCode, 101);
        QCOMPARE(post(QStringLiteral("friend/decline/amara")).statusCode, 100);
        QCOMPARE(own(QStringLiteral("friend/receivedinvitations")).records.size(), 0);
        QCOMPARE(post(QStringLiteral("friend/cancel/mbrandt")).statusCode, 100);
        QCOMPARE(post(QStringLiteral("friend/cancel/mbrandt")).statusCode, 101);
        // tomasz has joined at the end through the approval, and mbrandt is gone through the
        // cancelling.
        QCOMPARE(get(QStringLiteral("friend/data/") + user).values(QStringLiteral("personid")),
                 QStringList({u"kaiaw"_s, u"lucia.r"_s, u"tomasz"_s}));
        // Approving shows in the feed.
        const Fields newest = get(QStringLiteral("activity")).records.value(0);
        QCOMPARE(newest.value(QStringLiteral("personid")), user);
        QCOMPARE(newest.value(QStringLiteral("message")),
                 QStringLiteral("is now friends with Tomek Wielgorz"));
    }

    void fanWrites()
    {
        // As clients send it: multipart, with the item's id as a part.
        QNetworkRequest request(api(QStringLiteral("fan/add/1002")));
        // The request is built by hand because post() sends url-encoded fields. The boundary here
        // has ten dashes; each delimiter line in the body puts two more in front, which makes
        // twelve, and the last one also ends in two.
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArray("multipart/form-data; boundary=----------Xy3"));
        request.setRawHeader("Authorization", basicAuthorization(user, password));
        const QByteArray body = "------------Xy3\r\nContent-Disposition: form-data; "
                                "name=\"contentid\"\r\n\r\n1002\r\n------------Xy3--";
        QCOMPARE(finish(manager.post(request, body)).statusCode, 100);
        // This call sends no contentid, so the id in the path is enough to recognise the item as
        // one the account is a fan of.
        QCOMPARE(post(QStringLiteral("fan/add/1002")).statusCode, 104);
        QCOMPARE(post(QStringLiteral("fan/add/999999")).statusCode, 101);
        // When path and field name different items, the call is refused with 103 instead of one of
        // them winning.
        QCOMPARE(post(QStringLiteral("fan/add/1011"), QUrlQuery({{u"contentid"_s, u"1002"_s}}))
                     .statusCode,
                 103);
        QCOMPARE(get(QStringLiteral("fan/data/1002")).values(QStringLiteral("personid")),
                 QStringList({u"kaiaw"_s, user}));
    }

    void messageWrites()
    {
        // Opening an unread message reads it.
        const Answer opened = own(QStringLiteral("message/0/1"));
        // The answer to the opening call already carries the new status 1, not the 0 the message
        // had before.
        QCOMPARE(opened.values(QStringLiteral("status")), QStringList{u"1"_s});
        QCOMPARE(own(QStringLiteral("message/0"), u"status=0"_s).records.size(), 0);

        const QUrlQuery fields({{u"to"_s, u"kaiaw"_s},
                                {u"subject"_s, u"Thanks"_s},
                                {u"message"_s, u"The crops look great & sharp."_s}});
        QCOMPARE(post(QStringLiteral("message/2"), fields).statusCode, 100);
        const Answer sent = own(QStringLiteral("message/1"));
        // The post goes to message/2, but the copy is found in message/1, the Sent folder. The
        // data starts with 3 + 1 + 1 = 5 messages, so the new one gets id 6, and it is listed
        // before the older 4.
        QCOMPARE(sent.values(QStringLiteral("id")), QStringList({u"6"_s, u"4"_s}));
        QCOMPARE(sent.records.first().value(QStringLiteral("body")),
                 QStringLiteral("The crops look great & sharp."));
        QCOMPARE(sent.records.first().value(QStringLiteral("messagefrom")), user);
        // A missing message text gives 102, while the complete message to an unknown person below
        // gives 101.
        QCOMPARE(post(QStringLiteral("message/2"), QUrlQuery({{u"to"_s, u"kaiaw"_s}})).statusCode,
                 102);
        QCOMPARE(post(QStringLiteral("message/2"),
                      QUrlQuery({{u"to"_s, u"nobody"_s}, {u"message"_s, u"hi"_s}}))
                     .statusCode,
                 101);
    }

    void activityWrites()
    {
        QCOMPARE(
            post(QStringLiteral("activity"), QUrlQuery({{u"message"_s, u"hello"_s}})).statusCode,
            100);
        QCOMPARE(get(QStringLiteral("activity")).records.value(0).value(QStringLiteral("message")),
                 QStringLiteral("hello"));
        QCOMPARE(post(QStringLiteral("activity")).statusCode, 102);
        // The text is 401 characters long, which is over the accepted length; the number has
        // nothing to do with the HTTP status. An overlong text is refused with 103, a missing one
        // with 102.
        QCOMPARE(post(QStringLiteral("activity"), QUrlQuery({{u"message"_s, QString(401, u'x')}}))
                     .statusCode,
                 103);
    }

    void accounts()
    {
        // The credentials under test travel as form fields, so the request itself goes out
        // unsigned.
        QCOMPARE(post(QStringLiteral("person/check"),
                      QUrlQuery({{u"login"_s, user}, {u"password"_s, password}}), QByteArray())
                     .statusCode,
                 100);
        QCOMPARE(post(QStringLiteral("person/check"),
                      QUrlQuery({{u"login"_s, user}, {u"password"_s, u"guess"_s}}), QByteArray())
                     .statusCode,
                 104);
        QCOMPARE(post(QStringLiteral("person/check"), QUrlQuery(), QByteArray()).statusCode, 102);

        // Builds a complete registration in which just login and mail vary, so a refusal below
        // must come from one of those two.
        const auto registration = [](const QString &login, const QString &mail) {
            return QUrlQuery({{u"login"_s, login},
                              {u"password"_s, u"long enough"_s},
                              {u"email"_s, mail},
                              {u"firstname"_s, u"Nell"_s},
                              {u"lastname"_s, u"Harrowgate"_s}});
        };
        QCOMPARE(post(QStringLiteral("person/add"), registration(u"nellh"_s, u"n@example.org"_s),
                      QByteArray())
                     .statusCode,
                 100);
        QCOMPARE(get(QStringLiteral("person/data/nellh"))
                     .records.value(0)
                     .value(QStringLiteral("lastname")),
                 QStringLiteral("Harrowgate"));
        QCOMPARE(post(QStringLiteral("person/add"), registration(u"nellh"_s, u"n@example.org"_s),
                      QByteArray())
                     .statusCode,
                 104);
        // The same mail was accepted for nellh, so the space in the login is what makes this one
        // malformed, 103. The next call keeps a plain login and spoils the mail instead.
        QCOMPARE(post(QStringLiteral("person/add"), registration(u"a b"_s, u"n@example.org"_s),
                      QByteArray())
                     .statusCode,
                 103);
        QCOMPARE(
            post(QStringLiteral("person/add"), registration(u"nell2"_s, u"nowhere"_s), QByteArray())
                .statusCode,
            103);
        // With fields missing the answer is 102, whatever the login looks like.
        QCOMPARE(post(QStringLiteral("person/add"), QUrlQuery({{u"login"_s, u"x"_s}}), QByteArray())
                     .statusCode,
                 102);
    }

    void location()
    {
        // This moves the account away from the place where search() expects it.
        QCOMPARE(post(QStringLiteral("person/self"), QUrlQuery({{u"latitude"_s, u"-41.2865"_s},
                                                                {u"longitude"_s, u"174.776"_s},
                                                                {u"city"_s, u"Port Ellary"_s},
                                                                {u"country"_s, u"Borealis"_s}}))
                     .statusCode,
                 100);
        const Fields self = own(QStringLiteral("person/self")).records.value(0);
        QCOMPARE(self.value(QStringLiteral("latitude")), QStringLiteral("-41.2865"));
        QCOMPARE(self.value(QStringLiteral("city")), QStringLiteral("Port Ellary"));
        // The centre lies 0.0135 degrees of latitude and 0.024 of longitude from the stored point.
        // Finding the account there shows that the search uses the new position, not just that
        // person/self repeats it.
        QCOMPARE(get(QStringLiteral("person/data"), u"latitude=-41.3&longitude=174.8&distance=10"_s)
                     .values(QStringLiteral("personid")),
                 QStringList{user});
        QCOMPARE(post(QStringLiteral("person/self"),
                      QUrlQuery({{u"latitude"_s, u"95"_s}, {u"longitude"_s, u"0"_s}}))
                     .statusCode,
                 103);
        // A city without coordinates is incomplete, 102, while the latitude of 95 above is
        // complete but out of range, 103.
        QCOMPARE(post(QStringLiteral("person/self"), QUrlQuery({{u"city"_s, u"x"_s}})).statusCode,
                 102);
    }
};

// The guiless main creates a QCoreApplication, which provides the event loop the network calls
// need and requires no display.
QTEST_GUILESS_MAIN(TestSocialStore)
#include "tst_socialstore.moc"
