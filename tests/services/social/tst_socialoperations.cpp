// The social operations of Provider as they reach the server (method, path, query, headers and
// body bytes), the cases in which they build no job, and realistic answers read into the records:
// person searches, friend lists with paging, folders and messages, the activity feed, and writes
// that the server refuses.

#include "jobfixture.h"
#include "recordfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include "wirefixture.h"
#include <Sorvane/activity.h>
#include <Sorvane/folder.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/message.h>
#include <Sorvane/person.h>
#include <Sorvane/postjob.h>

#include <QTest>
#include <QTimeZone>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

namespace {

// Only the id is set, which is the part of a folder that the request paths below show, such as
// "/ocs/v1/message/1". Inside the body the local variable hides the function of the same name.
Folder folder(const QString &id)
{
    Folder folder;
    folder.setId(id);
    return folder;
}

// Sets just the three fields that a posted message puts into its body. Id, sender and status keep
// the values of a new Message, so a row that needs them sets them itself.
Message draft(const QString &to, const QString &subject, const QString &body)
{
    Message message;
    message.setTo(to);
    message.setSubject(subject);
    message.setBody(body);
    return message;
}

/// Answers every request below the API root with this response.
void answerAll(LocalService &service, const HttpResponse &response)
{
    service.server.routePrefix("/ocs/v1/", [response](const HttpRequest &) { return response; });
}

// Runs a list job to its end through runList() and returns the records it gathered. The metadata
// is copied out before the outcome is judged, so a caller can read the error even when the
// returned list is empty.
template<class T> QList<T> list(ListJob<T> *job, Metadata *metadata = nullptr)
{
    QList<T> items;
    const JobOutcome outcome = runList(job, items);
    if (metadata) {
        *metadata = outcome.metadata;
    }
    // A job that did not finish exactly once yields an empty list, whatever it delivered.
    // Comparing ids then fails as it should, but a test that expects no records has to check the
    // metadata as well, because an empty list alone does not prove success.
    return outcome.finishedOnce() ? items : QList<T>();
}

// Two sibling elements without a root: this is the data section, not a whole document. The records
// differ on purpose where the reader has to decide something: the first has a found avatar and a
// profile page, while the second has "avatarpicfound" 0, an address all the same, and no country.
const QByteArray searchAnswer = R"(
<person details="summary">
  <personid>mquill</personid>
  <firstname>Mara</firstname>
  <lastname>Quill</lastname>
  <avatarpic>https://people.example.org/avatars/mquill.png</avatarpic>
  <avatarpicfound>1</avatarpicfound>
  <city>Wrenford</city>
  <country>Arcadia</country>
  <latitude>52.520008</latitude>
  <longitude>13.404954</longitude>
  <distance>0.4</distance>
  <profilepage>https://people.example.org/u/mquill</profilepage>
</person>
<person details="summary">
  <personid>tashgrove</personid>
  <firstname>Tobin</firstname>
  <lastname>Ashgrove</lastname>
  <avatarpic>https://people.example.org/avatars/none.png</avatarpic>
  <avatarpicfound>0</avatarpicfound>
  <city>Wrenford</city>
  <latitude>52.53</latitude>
  <longitude>13.41</longitude>
  <distance>1.9</distance>
</person>)";

} // namespace

// Checks Provider's social calls against the local server that the suite supplies as "service".
// The table-driven tests store each call as an Operation, a function from Provider to job, so one
// body can run calls with quite different arguments. Request tests compare what the server
// received, and answer tests first install a response and then run the job and read its records
// and metadata. A route therefore has to be set before the job that needs it runs.
class TestSocialOperations : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    // The whole check lives in the wire fixture, so a new request needs only a row in
    // requests_data().
    void requests() { checkWireRow(service); }
    void becomeFanMultipart();
    void becomeFanAuthenticates();
    void noJob_data();
    void noJob();
    void personSearchAnswer();
    void personAnswer();
    void friendListPaging();
    void foldersAndMessages();
    void activityFeed();
    void emptyAnswers();
    void refusedWrites_data();
    void refusedWrites();
    void olderAnswerForm();
};

// Each row gives a name, the call, the HTTP method, the path, then the query and the body. The
// last two may be left out, and a row with a body but no query passes {} to hold the query's
// place. Paths, queries and bodies are written in their encoded form, byte for byte, so a change
// in escaping or in the order of parameters fails here.
void TestSocialOperations::requests_data()
{
    addWireColumns();
    const QByteArray get = "GET";
    const QByteArray post = "POST";

    // Persons and accounts.
    wireRow(
        "person", [](Provider &p) { return p.requestPerson(u"mquill"_s); }, get,
        "/ocs/v1/person/data/mquill");
    // Raw, the slash would start a new path segment, "?" would start the query and "#" the
    // fragment. Escaped as %2F, %3F and %23 they stay part of the one id.
    wireRow(
        "person, id one segment", [](Provider &p) { return p.requestPerson(u"a/b?c#d"_s); }, get,
        "/ocs/v1/person/data/a%2Fb%3Fc%23d");
    wireRow(
        "person self", [](Provider &p) { return p.requestPersonSelf(); }, get,
        "/ocs/v1/person/self");
    // A space is sent as %20, not as "+".
    wireRow(
        "search by name", [](Provider &p) { return p.requestPersonSearchByName(u"Mara Quill"_s); },
        get, "/ocs/v1/person/data", "name=Mara%20Quill");
    // A raw "+" can be read back as a space, "&" would end the value and "%" would start an
    // escape. With all of them escaped, the server decodes exactly "c++ & 100%".
    wireRow(
        "search by name, value unchanged",
        [](Provider &p) { return p.requestPersonSearchByName(u"c++ & 100%"_s); }, get,
        "/ocs/v1/person/data", "name=c%2B%2B%20%26%20100%25");
    // An empty name is still sent as a parameter. Unlike an empty id in noJob_data(), it leaves
    // the path intact, so the job is built.
    wireRow(
        "search by empty name", [](Provider &p) { return p.requestPersonSearchByName({}); }, get,
        "/ocs/v1/person/data", "name=");
    // A distance of 0 leaves the parameter out altogether instead of sending "distance=0".
    wireRow(
        "search by location",
        [](Provider &p) {
            return p.requestPersonSearchByLocation(52.520008, 13.404954, 0.0, 1, 10);
        },
        get, "/ocs/v1/person/data", "latitude=52.520008&longitude=13.404954&page=1&pagesize=10");
    // A positive distance is sent, and its place is between the longitude and the paging
    // parameters.
    wireRow(
        "search by location and distance",
        [](Provider &p) {
            return p.requestPersonSearchByLocation(52.520008, 13.404954, 2.5, 1, 10);
        },
        get, "/ocs/v1/person/data",
        "latitude=52.520008&longitude=13.404954&distance=2.5&page=1&pagesize=10");
    // A negative distance is dropped like 0, while the page -1 and the page size 0 go out as
    // given: paging values are not clamped. The coordinate -33.868820 loses its trailing zero.
    wireRow(
        "search by location, negative distance",
        [](Provider &p) {
            return p.requestPersonSearchByLocation(-33.868820, -151.209296, -4.0, -1, 0);
        },
        get, "/ocs/v1/person/data", "latitude=-33.86882&longitude=-151.209296&page=-1&pagesize=0");
    // Pins the number format. 0.00001 turns into the exponent form 1e-05, while 0.000123456789
    // stays decimal and keeps all nine significant digits; a format with six digits would send
    // 0.000123457 and would also cut 52.520008 to 52.52. The page size is the largest 32-bit
    // signed value.
    wireRow(
        "search by location, tiny values",
        [](Provider &p) {
            return p.requestPersonSearchByLocation(0.00001, 0.0, 0.000123456789, 0, 2147483647);
        },
        get, "/ocs/v1/person/data",
        "latitude=1e-05&longitude=0&distance=0.000123456789&page=0&pagesize=2147483647");
    // The values travel in the body and the query stays empty. The fields stand in order of their
    // names, so the city comes first although the call passes the latitude first.
    wireRow(
        "post location",
        [](Provider &p) {
            return p.postLocation(52.520008, 13.404954, u"Wrenford"_s, u"Arcadia"_s);
        },
        post, "/ocs/v1/person/self", {},
        "city=Wrenford&country=Arcadia&latitude=52.520008&longitude=13.404954");
    // Empty texts are sent as empty fields, not left out, and a longitude of 0 is sent as a value
    // like any other.
    wireRow(
        "post location, empty texts", [](Provider &p) { return p.postLocation(-1.5, 0.0, {}, {}); },
        post, "/ocs/v1/person/self", {}, "city=&country=&latitude=-1.5&longitude=0");
    // The password goes into the body, so it does not show up in the URL. Its "&" has to be
    // escaped, or the rest would be read as another field.
    wireRow(
        "check login", [](Provider &p) { return p.checkLogin(u"mquill"_s, u"lantern & key"_s); },
        post, "/ocs/v1/person/check", {}, "login=mquill&password=lantern%20%26%20key");
    // The arguments run login, password, mail, first name, last name, and the body sorts them by
    // field name. The empty first name is kept as "firstname=", and the "@" becomes %40.
    wireRow(
        "register account",
        [](Provider &p) {
            return p.registerAccount(u"mquill"_s, u"s3cret"_s, u"mara@example.org"_s, {},
                                     u"Quill"_s);
        },
        post, "/ocs/v1/person/add", {},
        "email=mara%40example.org&firstname=&lastname=Quill&login=mquill&password=s3cret");

    // Friends and fans.
    wireRow(
        "friends", [](Provider &p) { return p.requestFriends(u"mquill"_s, 0, 10); }, get,
        "/ocs/v1/friend/data/mquill", "page=0&pagesize=10");
    // These lists take no person id, so the path is fixed and only the paging varies. The page -1
    // passes through unchanged.
    wireRow(
        "sent invitations", [](Provider &p) { return p.requestSentInvitations(-1, 5); }, get,
        "/ocs/v1/friend/sentinvitations", "page=-1&pagesize=5");
    wireRow(
        "received invitations", [](Provider &p) { return p.requestReceivedInvitations(2, 50); },
        get, "/ocs/v1/friend/receivedinvitations", "page=2&pagesize=50");
    wireRow(
        "invite",
        [](Provider &p) { return p.inviteFriend(u"tashgrove"_s, u"Lanterns at nine?"_s); }, post,
        "/ocs/v1/friend/invite/tashgrove", {}, "message=Lanterns%20at%20nine%3F");
    // Only the id is required for an invitation: an empty message is sent as "message=", whereas
    // an empty id builds no job.
    wireRow(
        "invite, empty message", [](Provider &p) { return p.inviteFriend(u"tashgrove"_s, {}); },
        post, "/ocs/v1/friend/invite/tashgrove", {}, "message=");
    // Approve, decline and cancel carry the id in the path alone, so these rows expect neither a
    // query nor a body.
    wireRow(
        "approve", [](Provider &p) { return p.approveFriendship(u"tashgrove"_s); }, post,
        "/ocs/v1/friend/approve/tashgrove");
    wireRow(
        "decline", [](Provider &p) { return p.declineFriendship(u"evarn"_s); }, post,
        "/ocs/v1/friend/decline/evarn");
    wireRow(
        "cancel", [](Provider &p) { return p.cancelFriendship(u"evarn"_s); }, post,
        "/ocs/v1/friend/cancel/evarn");
    // With its slash escaped, "../x" is a single harmless-looking segment that cannot climb the
    // path, so the job is built. A bare ".." has nothing to escape and is refused in noJob_data().
    wireRow(
        "cancel, id one segment", [](Provider &p) { return p.cancelFriendship(u"../x"_s); }, post,
        "/ocs/v1/friend/cancel/..%2Fx");
    // The content id is sent twice, in the path and again as "contentid" in the query.
    wireRow(
        "fans", [](Provider &p) { return p.requestFans(u"123"_s, 2, 20); }, get,
        "/ocs/v1/fan/data/123", "contentid=123&page=2&pagesize=20");
    // The page is 2^32 - 1, the largest 32-bit unsigned value. If it passed through a signed int
    // on the way, it would arrive as -1.
    wireRow(
        "fans, largest page", [](Provider &p) { return p.requestFans(u"9"_s, 4294967295u, 0); },
        get, "/ocs/v1/fan/data/9", "contentid=9&page=4294967295&pagesize=0");

    // Messages and folders.
    wireRow(
        "folders", [](Provider &p) { return p.requestFolders(); }, get, "/ocs/v1/message");
    // Without a status argument the query has no "status" at all, which differs from asking for
    // status 0.
    wireRow(
        "messages", [](Provider &p) { return p.requestMessages(folder(u"1"_s)); }, get,
        "/ocs/v1/message/1");
    wireRow(
        "messages with status",
        [](Provider &p) { return p.requestMessages(folder(u"1"_s), Message::Read); }, get,
        "/ocs/v1/message/1", "status=1");
    // The status is sent as its plain number, so a value without a name in the enum reaches the
    // server too instead of being dropped or replaced.
    wireRow(
        "messages with unnamed status",
        [](Provider &p) { return p.requestMessages(folder(u"0"_s), Message::Status(-7)); }, get,
        "/ocs/v1/message/0", "status=-7");
    wireRow(
        "message", [](Provider &p) { return p.requestMessage(folder(u"0"_s), u"17"_s); }, get,
        "/ocs/v1/message/0/17");
    // Id, sender and status are filled in to show that they do not leak into the request: only
    // body, subject and recipient are sent, the body under the name "message". The folder 2 in the
    // path is fixed, since a Message names no folder here.
    wireRow(
        "post message",
        [](Provider &p) {
            Message message = draft(u"tashgrove"_s, u"hi"_s, u"hello"_s);
            message.setId(u"99"_s);
            message.setFrom(u"mquill"_s);
            message.setStatus(Message::Answered);
            return p.postMessage(message);
        },
        post, "/ocs/v1/message/2", {}, "message=hello&subject=hi&to=tashgrove");
    // Provider does not demand a recipient. An empty message still makes a job with all three
    // fields, and refusing it is left to the server, as in the "send, no recipient" row of
    // refusedWrites_data().
    wireRow(
        "post empty message", [](Provider &p) { return p.postMessage(Message()); }, post,
        "/ocs/v1/message/2", {}, "message=&subject=&to=");

    // Activities.
    wireRow(
        "activities", [](Provider &p) { return p.requestActivities(); }, get, "/ocs/v1/activity");
    wireRow(
        "post activity", [](Provider &p) { return p.postActivity(u"hello"_s); }, post,
        "/ocs/v1/activity", {}, "message=hello");
    wireRow(
        "post empty activity", [](Provider &p) { return p.postActivity({}); }, post,
        "/ocs/v1/activity", {}, "message=");
}

// This write has its own test because its body is multipart: the boundary is not known beforehand,
// so no fixed body could stand in the table. The boundary is read from the request that arrived,
// and the expected body is built around it.
void TestSocialOperations::becomeFanMultipart()
{
    const Operation operation = [](Provider &p) { return p.becomeFan(u"123"_s); };
    // A Provider that was never set up serves as the counterpart to the suite's ready one, which
    // sends the same operation below.
    Provider invalid;
    QVERIFY(refuses(service, operation, invalid));
    const HttpRequest request = send(service, operation(service.provider));
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/ocs/v1/fan/add/123"));
    QCOMPARE(request.query, QByteArray());
    const QByteArray boundary = multipartBoundary(request);
    // Stops here with the received Content-Type in the report, as an empty boundary would make the
    // body comparison below fail without showing why.
    QVERIFY2(!boundary.isEmpty(), request.header("Content-Type").constData());
    QCOMPARE(request.body, multipart(boundary, {{"contentid", "123"}}));
    QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
}

// Becoming a fan is a write, which servers guard: the request answers the challenge with the
// provider's credentials, as every other write does, and names the client like every request.
void TestSocialOperations::becomeFanAuthenticates()
{
    service.server.requireBasicAuth("/ocs/v1/fan/", "mquill", "s3cret");
    answerAll(service, HttpResponse::ocs(QByteArray()));
    // The credentials have to be stored before the job runs, since the job takes them from the
    // provider to answer the challenge.
    QVERIFY(service.provider.saveCredentials(u"mquill"_s, u"s3cret"_s));
    const JobOutcome outcome = runJob(service.provider.becomeFan(u"77"_s));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // The last request is the one to look at: an attempt made before the challenge may have gone
    // out without the Authorization header.
    const HttpRequest last = service.server.lastRequest();
    QCOMPARE(last.path, QByteArray("/ocs/v1/fan/add/77"));
    // HTTP Basic authentication sends the user name and password joined by a colon, in Base64.
    QCOMPARE(last.header("Authorization"), "Basic " + QByteArray("mquill:s3cret").toBase64());
    QCOMPARE(last.header("User-Agent"), userAgent());
}

// Calls that must return a null job. The dot segments matter because a URL resolver removes them
// even when they are part of an id: "/person/data/.." would end up at "/person/". Escaping cannot
// help, as dots are ordinary characters in a URL.
void TestSocialOperations::noJob_data()
{
    QTest::addColumn<Operation>("operation");

    // Ids that would name another resource.
    QTest::newRow("person ..") << Operation([](Provider &p) { return p.requestPerson(u".."_s); });
    QTest::newRow("friends .") << Operation(
        [](Provider &p) { return p.requestFriends(u"."_s, 0, 10); });
    QTest::newRow("invite ..") << Operation(
        [](Provider &p) { return p.inviteFriend(u".."_s, u"hi"_s); });
    QTest::newRow("fan of ..") << Operation([](Provider &p) { return p.becomeFan(u".."_s); });
    // A message request puts two ids into the path, so the folder id and the message id are each
    // tried with a bad value while the other is good.
    QTest::newRow("message in folder ..")
        << Operation([](Provider &p) { return p.requestMessage(folder(u".."_s), u"1"_s); });
    QTest::newRow("message ..") << Operation(
        [](Provider &p) { return p.requestMessage(folder(u"0"_s), u".."_s); });

    // Empty required ids: the path would name the whole listing or the service itself.
    QTest::newRow("person empty") << Operation(
        [](Provider &p) { return p.requestPerson(QString()); });
    QTest::newRow("friends of nobody")
        << Operation([](Provider &p) { return p.requestFriends(QString(), 0, 10); });
    QTest::newRow("invite nobody")
        << Operation([](Provider &p) { return p.inviteFriend(QString(), u"hi"_s); });
    QTest::newRow("approve nobody")
        << Operation([](Provider &p) { return p.approveFriendship(QString()); });
    QTest::newRow("decline nobody")
        << Operation([](Provider &p) { return p.declineFriendship(QString()); });
    QTest::newRow("cancel nobody")
        << Operation([](Provider &p) { return p.cancelFriendship(QString()); });
    QTest::newRow("fans of nothing")
        << Operation([](Provider &p) { return p.requestFans(QString(), 0, 10); });
    QTest::newRow("fan of nothing")
        << Operation([](Provider &p) { return p.becomeFan(QString()); });
    // A default Folder has no id. The path would shrink to "/message/", which is the list of
    // folders rather than the messages of one.
    QTest::newRow("messages of no folder")
        << Operation([](Provider &p) { return p.requestMessages(Folder()); });
    // The call with a status is tried apart from the one without, so that neither can miss the
    // check.
    QTest::newRow("messages of no folder, status")
        << Operation([](Provider &p) { return p.requestMessages(Folder(), Message::Unread); });
    QTest::newRow("message of no folder")
        << Operation([](Provider &p) { return p.requestMessage(Folder(), u"17"_s); });
    // With a good folder but no message id the path would name the folder's whole listing, and a
    // list would come back where one item is expected.
    QTest::newRow("message without id")
        << Operation([](Provider &p) { return p.requestMessage(folder(u"0"_s), QString()); });
}

void TestSocialOperations::noJob()
{
    QFETCH(Operation, operation);
    // Has to exist before the operation is called, because it is meant to catch what the call
    // itself logs.
    MessageCapture messages;
    // A job built all the same is deleted unstarted, so that the failure is the only report.
    BaseJob *job = operation(service.provider);
    // The answer is kept in a bool because the pointer must not be used once the job is deleted.
    const bool built = job != nullptr;
    delete job;
    // Gives anything the call may have queued the chance to run; without this the counts below
    // could be 0 merely because a request had not left yet.
    QCoreApplication::processEvents();
    QVERIFY(!built);
    // Nothing may reach the server, and nothing may be handed to the platform either, which would
    // also reveal a request that was sent but never arrived. Both counts are compared with 0, so
    // each row needs a service that has seen no earlier request.
    QCOMPARE(service.server.requestCount(), 0);
    QCOMPARE(service.platform->sentCount(), 0);
    // Refusing is silent: the null job is the only signal a caller gets.
    QVERIFY(messages.messages().isEmpty());
}

void TestSocialOperations::personSearchAnswer()
{
    // After the data come the status code, the message, the total number of items and the items
    // per page.
    answerAll(service, HttpResponse::ocs(searchAnswer, 100, "", 2, 10));
    Metadata metadata;
    const QList<Person> found =
        list(service.provider.requestPersonSearchByLocation(52.520008, 13.404954, 2.0, 0, 10),
             &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.totalItems(), 2);
    QCOMPARE(idsOf(found), QStringList({u"mquill"_s, u"tashgrove"_s}));
    const Person mara = found.at(0);
    // The coordinate passes through a float. The nearest float to 52.520008 is about
    // 52.5200080871582, and the difference is large enough for QCOMPARE to reject the plain
    // literal. The longitude's expected value is rounded in the same way by its "f" suffix.
    QCOMPARE(mara.latitude(), 52.5200080871582);
    QCOMPARE(mara.longitude(), double(13.404954f));
    QCOMPARE(mara.avatarUrl(), QUrl(u"https://people.example.org/avatars/mquill.png"_s));
    // Elements for which Person has no field of its own are kept as text under their element name.
    QCOMPARE(mara.extendedAttribute(u"distance"_s), u"0.4"_s);
    QCOMPARE(mara.extendedAttribute(u"profilepage"_s), u"https://people.example.org/u/mquill"_s);
    // "avatarpicfound" is 0, so the address in "avatarpic" is ignored and the URL stays empty.
    QCOMPARE(found.at(1).avatarUrl(), QUrl());
    // Comparing the full set of keys also shows that the two avatar elements are consumed by the
    // reader and not left among the extended attributes.
    QCOMPARE(found.at(1).extendedAttributes().keys(), QStringList({u"distance"_s}));
}

void TestSocialOperations::personAnswer()
{
    answerAll(service, HttpResponse::ocs(R"(
<person details="full">
  <personid>evarn</personid>
  <privacy>1</privacy>
  <privacytext>friends only</privacytext>
  <firstname>Elspeth</firstname>
  <lastname>Varn</lastname>
  <gender>female</gender>
  <communityrole>translator</communityrole>
  <homepage>https://varn.example.org/</homepage>
  <company>Varn Lanterns</company>
  <avatarpic>https://people.example.org/avatars/evarn.jpg</avatarpic>
  <avatarpicfound>1</avatarpicfound>
  <bigavatarpic>https://people.example.org/avatars/evarn-big.jpg</bigavatarpic>
  <bigavatarpicfound>1</bigavatarpicfound>
  <birthday>1975-11-02</birthday>
  <jobstatus>working</jobstatus>
  <city>Port Ellary</city>
  <country>Arcadia</country>
  <latitude>-41.2865</latitude>
  <longitude>174.776</longitude>
  <ircnick></ircnick>
  <languages>Arcadian, Esperanto</languages>
  <interests>lanterns, tides</interests>
</person>)"));
    Metadata metadata;
    const Person evarn = fetchItem(service.provider.requestPerson(u"evarn"_s), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(service.server.lastRequest().path, QByteArray("/ocs/v1/person/data/evarn"));
    QCOMPARE(evarn.id(), u"evarn"_s);
    QCOMPARE(evarn.birthday(), QDate(1975, 11, 2));
    QCOMPARE(evarn.city(), u"Port Ellary"_s);
    QCOMPARE(evarn.latitude(), double(-41.2865f));
    QCOMPARE(evarn.homepage(), u"https://varn.example.org/"_s);
    // The answer has 22 elements. Eleven go into fields of Person: id, first and last name,
    // homepage, the avatar with its flag, birthday, city, country, latitude and longitude. The
    // other eleven stay as extended attributes, and the big avatar and its flag count among these.
    QCOMPARE(evarn.extendedAttributes().size(), 11);
    QCOMPARE(evarn.extendedAttribute(u"bigavatarpicfound"_s), u"1"_s);
    QCOMPARE(evarn.extendedAttribute(u"languages"_s), u"Arcadian, Esperanto"_s);
    // A missing attribute could compare equal here too, since QString treats null and empty as
    // equal. That the empty element is kept is shown by the count of eleven above.
    QCOMPARE(evarn.extendedAttribute(u"ircnick"_s), u""_s);
}

void TestSocialOperations::friendListPaging()
{
    QByteArray page;
    // Pages count from 0, so page 2 with ten persons each holds the numbers 20 to 29. The records
    // are named "user" here instead of "person", and have to be read all the same.
    for (int i = 20; i < 30; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<user><personid>friend" + n + "</personid><firstname>Friend " + n +
                "</firstname><avatarpicfound>1</avatarpicfound>"
                "<avatarpic>https://people.example.org/f" +
                n + ".png</avatarpic></user>";
    }
    answerAll(service, HttpResponse::ocs(page, 100, "", 57, 10));
    Metadata metadata;
    const QList<Person> friends =
        list(service.provider.requestFriends(u"mquill"_s, 2, 10), &metadata);
    QCOMPARE(service.server.lastRequest().query, QByteArray("page=2&pagesize=10"));
    // The total is what the server states for the whole list, 57, and is not replaced by the ten
    // records of this page.
    QCOMPARE(metadata.totalItems(), 57);
    QCOMPARE(metadata.itemsPerPage(), 10);
    QCOMPARE(friends.size(), 10);
    QCOMPARE(friends.first().id(), u"friend20"_s);
    QCOMPARE(friends.last().avatarUrl(), QUrl(u"https://people.example.org/f29.png"_s));

    // Invitations and fans are lists of persons too; without "totalitems" the list tells.
    answerAll(service, HttpResponse::ocs("<person><personid>tashgrove</personid></person>"
                                         "<person><personid>evarn</personid></person>"));
    // The same metadata object is reused, and list() overwrites it on each call, so the 57 from
    // above cannot linger in the check of the total.
    const QList<Person> invited = list(service.provider.requestSentInvitations(0, 10), &metadata);
    QCOMPARE(idsOf(invited), QStringList({u"tashgrove"_s, u"evarn"_s}));
    QCOMPARE(metadata.totalItems(), 2);
    const QList<Person> fans = list(service.provider.requestFans(u"1460"_s, 0, 10), &metadata);
    QCOMPARE(idsOf(fans), QStringList({u"tashgrove"_s, u"evarn"_s}));

    answerAll(service, HttpResponse::ocs(QByteArray(), 100, "", 0, 10));
    // An empty list could also come from a job that went wrong, so the error is checked right
    // after it.
    QVERIFY(list(service.provider.requestReceivedInvitations(0, 10), &metadata).isEmpty());
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.totalItems(), 0);
}

// Walks the way a client does: the folder list first, then the messages of a folder taken from
// that list, then one message. Each step has a route for its exact path instead of answerAll(),
// because the three paths nest and need different answers.
void TestSocialOperations::foldersAndMessages()
{
    service.server.route("/ocs/v1/message", HttpResponse::ocs(R"(
<folder><id>0</id><name>Inbox</name><messagecount>3</messagecount><type>inbox</type></folder>
<folder><id>1</id><name>Sent</name><messagecount>1</messagecount><type>send</type></folder>
<folder><id>2</id><name>Trash</name><messagecount>0</messagecount><type>trash</type></folder>
<folder><id>3</id><name>Archive</name><messagecount>many</messagecount><type></type></folder>)",
                                                              100, "", 4, 10));
    const QList<Folder> folders = list(service.provider.requestFolders());
    // Comes before the at() calls on purpose: a mismatch ends the test here, whereas at() on a
    // list that is too short would abort the program.
    QCOMPARE(idsOf(folders), QStringList({u"0"_s, u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(folders.at(0).name(), u"Inbox"_s);
    QCOMPARE(folders.at(0).messageCount(), 3);
    QCOMPARE(folders.at(1).type(), u"send"_s);
    // The count "many" is not a number and reads as 0, the same value as a folder that is really
    // empty.
    QCOMPARE(folders.at(3).messageCount(), 0);

    service.server.route("/ocs/v1/message/0", HttpResponse::ocs(R"(
<message details="full">
  <id>17</id>
  <messagefrom>mquill</messagefrom>
  <firstname>Mara</firstname>
  <messageto>tashgrove</messageto>
  <senddate>2010-05-21T10:00:00+02:00</senddate>
  <status>0</status>
  <subject>Lanterns</subject>
  <body>At nine, by the harbour &amp; the old mill.</body>
</message>
<message><id>18</id><messagefrom>evarn</messagefrom><status>1</status>
  <senddate>2010-05-22T07:30:00-04:00</senddate><subject>Re: tides</subject></message>
<message><id>19</id><status>2</status><senddate>2010-05-23T12:00:00Z</senddate></message>
<message><id>20</id><status>9</status><senddate>23.05.2010</senddate></message>)",
                                                                100, "", 4, 10));
    const QList<Message> messages = list(service.provider.requestMessages(folders.at(0)));
    QCOMPARE(idsOf(messages), QStringList({u"17"_s, u"18"_s, u"19"_s, u"20"_s}));
    const Message first = messages.at(0);
    QCOMPARE(first.from(), u"mquill"_s);
    QCOMPARE(first.to(), u"tashgrove"_s);
    // 10:00 at +02:00 is 08:00 UTC. The next check is needed as well, because the offset the
    // server sent, 7200 seconds, has to survive and not be converted away.
    QCOMPARE(first.sent().toUTC(), QDateTime(QDate(2010, 5, 21), QTime(8, 0), QTimeZone::utc()));
    QCOMPARE(first.sent().offsetFromUtc(), 2 * 3600);
    QCOMPARE(first.status(), Message::Unread);
    QCOMPARE(first.body(), u"At nine, by the harbour & the old mill."_s);
    QCOMPARE(messages.at(1).status(), Message::Read);
    // A negative offset is added on the way to UTC: 07:30 at -04:00 is 11:30.
    QCOMPARE(messages.at(1).sent().toUTC(),
             QDateTime(QDate(2010, 5, 22), QTime(11, 30), QTimeZone::utc()));
    QCOMPARE(messages.at(2).status(), Message::Answered);
    QCOMPARE(messages.at(2).sent().timeSpec(), Qt::UTC);
    // An unknown status keeps its number, just as requestMessages() sends an unnamed one
    // unchanged.
    QCOMPARE(int(messages.at(3).status()), 9);
    // The date is not in ISO form, so it reads as null. The rest of the record is kept, as its id
    // in the list above shows.
    QVERIFY(messages.at(3).sent().isNull());

    // One message is an item answer.
    service.server.route("/ocs/v1/message/0/18", HttpResponse::ocs(R"(
<message><id>18</id><messagefrom>evarn</messagefrom><status>1</status><subject>Re: tides</subject>
<body>High water at six.</body></message>)"));
    const Message one = fetchItem(service.provider.requestMessage(folders.at(0), u"18"_s));
    QCOMPARE(one.id(), u"18"_s);
    QCOMPARE(one.body(), u"High water at six."_s);
}

void TestSocialOperations::activityFeed()
{
    answerAll(service, HttpResponse::ocs(R"(
<activity details="full">
  <id>42</id>
  <personid>mquill</personid>
  <firstname>Mara</firstname>
  <lastname>Quill</lastname>
  <profilepage>https://people.example.org/u/mquill</profilepage>
  <avatarpic>https://people.example.org/avatars/mquill.png</avatarpic>
  <timestamp>2009-10-12T11:43:53+02:00</timestamp>
  <type>1</type>
  <message>Mara has updated her profile</message>
  <link>https://store.example.org/p/100</link>
</activity>
<activity details="full">
  <id>43</id>
  <personid>tashgrove</personid>
  <firstname>Tobin</firstname>
  <timestamp>2009-10-12T04:43:53-05:00</timestamp>
  <message>Tobin is now a fan of Harbour Lights</message>
</activity>
<activity><id>44</id><timestamp>2009-10-12T09:43:53</timestamp><message>local</message></activity>)",
                                         100, "", 3, 10));
    const QList<Activity> feed = list(service.provider.requestActivities());
    QCOMPARE(idsOf(feed), QStringList({u"42"_s, u"43"_s, u"44"_s}));
    // The first two activities name the same moment: 11:43:53 at +02:00 and 04:43:53 at -05:00 are
    // both 09:43:53 UTC. QDateTime compares moments and not offsets, so the offsets are checked
    // separately.
    const QDateTime instant(QDate(2009, 10, 12), QTime(9, 43, 53), QTimeZone::utc());
    QCOMPARE(feed.at(0).timestamp(), instant);
    QCOMPARE(feed.at(0).timestamp().offsetFromUtc(), 2 * 3600);
    QCOMPARE(feed.at(1).timestamp(), instant);
    QCOMPARE(feed.at(1).timestamp().offsetFromUtc(), -5 * 3600);
    // A timestamp without a zone is taken as local time. Only its clock time is compared, because
    // the moment it stands for depends on the zone of the machine running the test.
    QCOMPARE(feed.at(2).timestamp().timeSpec(), Qt::LocalTime);
    QCOMPARE(feed.at(2).timestamp().time(), QTime(9, 43, 53));
    QCOMPARE(feed.at(0).message(), u"Mara has updated her profile"_s);
    QCOMPARE(feed.at(0).link(), QUrl(u"https://store.example.org/p/100"_s));
    // The person's elements stand directly inside the activity, and the reader gathers them into a
    // Person.
    const Person mara = feed.at(0).associatedPerson();
    QCOMPARE(mara.id(), u"mquill"_s);
    QCOMPARE(mara.lastName(), u"Quill"_s);
    QCOMPARE(mara.avatarUrl(), QUrl(u"https://people.example.org/avatars/mquill.png"_s));
    QCOMPARE(feed.at(1).associatedPerson().firstName(), u"Tobin"_s);
    // The third activity has no person elements, so its person is invalid rather than filled with
    // leftovers from the record before.
    QVERIFY(!feed.at(2).associatedPerson().isValid());
}

// Answers with nothing in them: an empty data section reads as no records, and a body that is
// not an OCS document at all is no success, whatever the reader says about it on the way.
void TestSocialOperations::emptyAnswers()
{
    answerAll(service, HttpResponse::ocs(QByteArray()));
    Metadata metadata;
    QVERIFY(list(service.provider.requestActivities(), &metadata).isEmpty());
    QCOMPARE(metadata.error(), Metadata::Success);
    // Saved now because the calls below write into the same metadata; it is compared at the end of
    // the test.
    const int emptyTotal = metadata.totalItems();
    // An item job with no record succeeds and returns a default Person. Callers therefore cannot
    // rely on the error alone to know that they got something.
    QCOMPARE(fetchItem(service.provider.requestPerson(u"mquill"_s), &metadata), Person());
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(fetchItem(service.provider.requestMessage(folder(u"0"_s), u"1"_s)), Message());

    // Nothing, only blanks, and text that is no XML, each delivered with HTTP status 200, so that
    // the failure has to come from reading the body and not from the transport.
    for (const QByteArray &body : {QByteArray(), QByteArray("   "), QByteArray("not xml")}) {
        answerAll(service, HttpResponse::text(200, body, "text/xml"));
        MessageCapture quiet;
        const JobOutcome outcome = runJob(service.provider.requestFriends(u"mquill"_s, 0, 10));
        QVERIFY(outcome.finishedOnce());
        // Only success is ruled out; which error is reported is left open. The body is printed to
        // show which of the three failed.
        QVERIFY2(outcome.metadata.error() != Metadata::Success, body.constData());
        // Starts as a valid person so that the check below means something: had the callback not
        // run, or had the job handed over no fresh result, "self" would still be valid.
        Person self = readRecord<Person>(u"<person><personid>x</personid></person>"_s);
        QVERIFY(runJob(service.provider.requestPersonSelf(), [&](const ItemJob<Person> &job) {
                    self = job.result();
                }).finishedOnce());
        QVERIFY(!self.isValid());
    }
    // Without "totalitems" the list tells: none.
    QCOMPARE(emptyTotal, 0);
}

// The server's answer is fixed by the code and text of the row, not by what is sent, so the
// arguments only need to be good enough for a job to be built. The 500 characters of the activity,
// for instance, are not measured by anything here.
void TestSocialOperations::refusedWrites_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("invite, not allowed")
        << Operation([](Provider &p) { return p.inviteFriend(u"tashgrove"_s, {}); }) << 102
        << QByteArray("not allowed");
    QTest::newRow("approve, no invitation")
        << Operation([](Provider &p) { return p.approveFriendship(u"tashgrove"_s); }) << 101
        << QByteArray("no such invitation");
    QTest::newRow("send, no recipient")
        << Operation([](Provider &p) { return p.postMessage(draft({}, u"s"_s, u"b"_s)); }) << 102
        << QByteArray("recipient not found");
    QTest::newRow("login refused")
        << Operation([](Provider &p) { return p.checkLogin(u"mquill"_s, u"wrong"_s); }) << 102
        << QByteArray("login not valid");
    QTest::newRow("account exists") << Operation([](Provider &p) {
        return p.registerAccount(u"mquill"_s, u"s3cret"_s, u"m@example.org"_s, {}, {});
    }) << 104 << QByteArray("login already exists");
    QTest::newRow("fan twice") << Operation([](Provider &p) { return p.becomeFan(u"5"_s); }) << 102
                               << QByteArray("already a fan");
    QTest::newRow("activity too long")
        << Operation([](Provider &p) { return p.postActivity(u"x"_s.repeated(500)); }) << 103
        << QByteArray("message too long");
    // A code far from the low hundreds of the other rows, to show that any such number is kept as
    // it is and not mapped to a known one.
    QTest::newRow("location, server failure")
        << Operation([](Provider &p) { return p.postLocation(1, 2, {}, {}); }) << 999
        << QByteArray("internal error");
}

// A write that the server refuses with a status code finishes with StatusError, the code and
// the message kept: only 100 is success.
void TestSocialOperations::refusedWrites()
{
    QFETCH(Operation, operation);
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    answerAll(service, HttpResponse::ocs(QByteArray(), code, text));
    // The job must not be null here: Provider has to build it even for a message without a
    // recipient, since the refusal is the server's.
    const JobOutcome outcome = runJob(operation(service.provider));
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::StatusError);
    QCOMPARE(outcome.metadata.statusCode(), code);
    QCOMPARE(outcome.metadata.message(), QString::fromUtf8(text));
}

// The older answer of the protocol's writes has no meta section: its top-level status decides.
void TestSocialOperations::olderAnswerForm()
{
    answerAll(service, HttpResponse::text(200,
                                          "<?xml version=\"1.0\"?>\n<ocs><status>ok</status>"
                                          "<message></message></ocs>",
                                          "text/xml"));
    // The same answer is given to six different writes, so they have to share one way of reading
    // the status.
    const QList<Operation> writes{
        [](Provider &p) { return p.inviteFriend(u"tashgrove"_s, u"hi"_s); },
        [](Provider &p) { return p.approveFriendship(u"tashgrove"_s); },
        [](Provider &p) { return p.declineFriendship(u"tashgrove"_s); },
        [](Provider &p) { return p.cancelFriendship(u"tashgrove"_s); },
        [](Provider &p) { return p.postMessage(draft(u"tashgrove"_s, u"s"_s, u"b"_s)); },
        [](Provider &p) { return p.postActivity(u"hello"_s); },
    };
    for (const Operation &write : writes) {
        const JobOutcome outcome = runJob(write(service.provider));
        QVERIFY(outcome.finishedOnce());
        QCOMPARE(outcome.metadata.error(), Metadata::Success);
        // This form carries no numeric code, so the status code stays 0 even on success. Code that
        // tests for 100 instead of asking error() would take these writes for failures.
        QCOMPARE(outcome.metadata.statusCode(), 0);
    }
    // Takes the place of the "ok" answer for the same prefix. Any job run from here on gets the
    // refusal.
    answerAll(service, HttpResponse::text(200,
                                          "<ocs><status>failed</status>"
                                          "<message>not allowed</message></ocs>",
                                          "text/xml"));
    const JobOutcome refused = runJob(service.provider.approveFriendship(u"tashgrove"_s));
    QCOMPARE(refused.metadata.error(), Metadata::StatusError);
}

// The tests need an event loop but no windows, so a QCoreApplication is enough. The class is
// declared in this source file, which is why its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestSocialOperations)
#include "tst_socialoperations.moc"
