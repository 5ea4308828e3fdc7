#include "jobfixture.h"
#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include "strictsuite.h"
#include <Sorvane/activity.h>
#include <Sorvane/folder.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/message.h>
#include <Sorvane/person.h>

#include <QTest>
#include <QTimeZone>

using namespace Sorvane;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;
using Sorvane::Test::fetch;
using Sorvane::Test::ocsDocument;

namespace {

const QByteArray persons = R"(
<person details="full">
  <personid>frank</personid>
  <privacy>0</privacy>
  <firstname>Frank</firstname>
  <lastname>Karlitschek</lastname>
  <gender>male</gender>
  <homepage>openDesktop.org</homepage>
  <avatarpic>http://www.example.org/user-pics/frank.jpg</avatarpic>
  <avatarpicfound>1</avatarpicfound>
  <birthday>1973-07-25</birthday>
  <city>Stuttgart</city>
  <country>Germany</country>
  <latitude>48.7833</latitude>
  <longitude>9.18333</longitude>
  <ircnick>karli</ircnick>
</person>
<person details="summary">
  <personid>alice</personid>
  <firstname>Alice</firstname>
  <avatarpic>http://www.example.org/user-pics/nopic.png</avatarpic>
  <avatarpicfound>0</avatarpicfound>
</person>
<user>
  <personid>bob</personid>
  <lastname>Builder</lastname>
</user>
)";

QVariant personField(const Person &person, const QString &field)
{
    const QHash<QString, QVariant> fields = {
        {QStringLiteral("id"), person.id()},
        {QStringLiteral("firstName"), person.firstName()},
        {QStringLiteral("lastName"), person.lastName()},
        {QStringLiteral("birthday"), person.birthday()},
        {QStringLiteral("country"), person.country()},
        {QStringLiteral("latitude"), person.latitude()},
        {QStringLiteral("longitude"), person.longitude()},
        {QStringLiteral("avatarUrl"), person.avatarUrl()},
        {QStringLiteral("homepage"), person.homepage()},
        {QStringLiteral("city"), person.city()},
    };
    return fields.value(field, person.extendedAttribute(field));
}

} // namespace

class TestSocialRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase() { QVERIFY(server.listen()); }
    void cleanup()
    {
        server.clearRoutes();
        server.clearRequests();
    }

    void personListFromServer()
    {
        server.route("/ocs/v1/person/data", HttpResponse::ocs(persons, 100, "", 3, 10));
        QList<Person> list;
        Metadata metadata;
        QVERIFY(fetch<ListJob<Person>>(server, platform, "ocs/v1/person/data",
                                       [&](const ListJob<Person> &job) {
                                           list = job.itemList();
                                           metadata = job.metadata();
                                       }));
        QCOMPARE(metadata.error(), Metadata::Success);
        QCOMPARE(metadata.totalItems(), 3);
        QCOMPARE(metadata.itemsPerPage(), 10);
        QCOMPARE(list.size(), 3);

        const Person frank = list.at(0);
        QVERIFY(frank.isValid());
        QCOMPARE(frank.id(), QStringLiteral("frank"));
        QCOMPARE(frank.firstName(), QStringLiteral("Frank"));
        QCOMPARE(frank.lastName(), QStringLiteral("Karlitschek"));
        QCOMPARE(frank.homepage(), QStringLiteral("openDesktop.org"));
        QCOMPARE(frank.avatarUrl(),
                 QUrl(QStringLiteral("http://www.example.org/user-pics/frank.jpg")));
        QCOMPARE(frank.birthday(), QDate(1973, 7, 25));
        QCOMPARE(frank.city(), QStringLiteral("Stuttgart"));
        QCOMPARE(frank.country(), QStringLiteral("Germany"));
        QCOMPARE(frank.latitude(), double(48.7833f));
        QCOMPARE(frank.longitude(), double(9.18333f));
        const QMap<QString, QString> extended = {
            {QStringLiteral("gender"), QStringLiteral("male")},
            {QStringLiteral("ircnick"), QStringLiteral("karli")},
            {QStringLiteral("privacy"), QStringLiteral("0")}};
        QCOMPARE(frank.extendedAttributes(), extended);

        QCOMPARE(list.at(1).id(), QStringLiteral("alice"));
        QCOMPARE(list.at(1).avatarUrl(), QUrl());
        QCOMPARE(list.at(2).id(), QStringLiteral("bob"));
        QCOMPARE(list.at(2).lastName(), QStringLiteral("Builder"));
    }

    void personItemIsTheLastRecord()
    {
        server.route("/ocs/v1/person/self", HttpResponse::ocs(persons));
        Person person;
        QVERIFY(fetch<ItemJob<Person>>(server, platform, "ocs/v1/person/self",
                                       [&](const ItemJob<Person> &job) { person = job.result(); }));
        QCOMPARE(person.id(), QStringLiteral("bob"));
    }

    void personFields_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");

        const QUrl pic(QStringLiteral("http://example.org/a.png"));
        QTest::newRow("avatar found") << "<avatarpic>http://example.org/a.png</avatarpic>"
                                         "<avatarpicfound>1</avatarpicfound>"
                                      << "avatarUrl" << QVariant(pic);
        QTest::newRow("found before the picture")
            << "<avatarpicfound>2</avatarpicfound>"
               "<avatarpic>http://example.org/a.png</avatarpic>"
            << "avatarUrl" << QVariant(pic);
        QTest::newRow("found, then not") << "<avatarpic>http://example.org/a.png</avatarpic>"
                                            "<avatarpicfound>1</avatarpicfound>"
                                            "<avatarpicfound>0</avatarpicfound>"
                                         << "avatarUrl" << QVariant(pic);
        QTest::newRow("avatar not found") << "<avatarpic>http://example.org/a.png</avatarpic>"
                                             "<avatarpicfound>0</avatarpicfound>"
                                          << "avatarUrl" << QVariant(QUrl());
        QTest::newRow("avatar without found") << "<avatarpic>http://example.org/a.png</avatarpic>"
                                              << "avatarUrl" << QVariant(QUrl());
        QTest::newRow("single-precision latitude") << "<latitude>52.520008</latitude>"
                                                   << "latitude" << QVariant(52.5200080871582);
        QTest::newRow("latitude not a number") << "<latitude>north</latitude>"
                                               << "latitude" << QVariant(0.0);
        QTest::newRow("negative longitude") << "<longitude>-0.1275</longitude>"
                                            << "longitude" << QVariant(double(-0.1275f));
        QTest::newRow("leap-day birthday") << "<birthday>1980-02-29</birthday>"
                                           << "birthday" << QVariant(QDate(1980, 2, 29));
        QTest::newRow("birthday not ISO") << "<birthday>29.02.1980</birthday>"
                                          << "birthday" << QVariant(QDate());
        QTest::newRow("repeated element") << "<city>Bonn</city><city>Berlin</city>"
                                          << "city" << QVariant(QStringLiteral("Berlin"));
        QTest::newRow("extended attribute") << "<gender>female</gender>"
                                            << "gender" << QVariant(QStringLiteral("female"));
        QTest::newRow("repeated extended attribute") << "<likes>tea</likes><likes>jazz</likes>"
                                                     << "likes" << QVariant(QStringLiteral("jazz"));
        QTest::newRow("absent extended attribute") << "<gender>female</gender>"
                                                   << "company" << QVariant(QString());
        QTest::newRow("escaped text") << "<firstname>Zo&#235; &amp; co</firstname>"
                                      << "firstName" << QVariant(QStringLiteral("Zo\u00eb & co"));
    }

    void personFields()
    {
        QFETCH(QString, children);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);

        const QList<Person> list = Person::Parser().parseList(
            ocsDocument(QStringLiteral("<person><personid>p</personid>") % children %
                        QStringLiteral("</person>")));
        QCOMPARE(list.size(), 1);
        QCOMPARE(personField(list.first(), field), expected);
    }

    void defaultPerson()
    {
        const Person person;
        QVERIFY(!person.isValid());
        QVERIFY(person.birthday().isNull());
        QCOMPARE(person.latitude(), 0.0);
        QVERIFY(person.avatarUrl().isEmpty());
        QVERIFY(person.extendedAttributes().isEmpty());
    }

    // Profile fields are plain texts: one that holds elements makes the answer unreadable
    // from there on, and the person read so far is kept.
    void structuredProfileFieldStopsReading()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^parseList\\(\\):: XML Error: ")));
        const QList<Person> list = Person::Parser().parseList(ocsDocument(QStringLiteral(
            "<person><personid>a</personid><languages><language>de</language></languages>"
            "<city>Graz</city></person><person><personid>b</personid></person>")));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).id(), QStringLiteral("a"));
        QVERIFY(list.at(0).city().isEmpty());
    }

    void activityListFromServer()
    {
        server.route("/ocs/v1/activity", HttpResponse::ocs(R"(
<activity details="full">
  <id>42</id>
  <personid>frank</personid>
  <firstname>Frank</firstname>
  <lastname>Karlitschek</lastname>
  <profilepage>http://www.example.org/usermanager/search.php?username=frank</profilepage>
  <avatarpic>http://www.example.org/user-pics/frank.jpg</avatarpic>
  <timestamp>2010-05-21T10:00:00-05:00</timestamp>
  <type>1</type>
  <message>Frank has updated his profile</message>
  <link>http://www.example.org/content/show.php?content=100</link>
</activity>
<activity><id>43</id><message>no person</message></activity>)",
                                                           100, "", 2, 10));
        QList<Activity> list;
        QVERIFY(
            fetch<ListJob<Activity>>(server, platform, "ocs/v1/activity",
                                     [&](const ListJob<Activity> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);

        const Activity activity = list.at(0);
        QVERIFY(activity.isValid());
        QCOMPARE(activity.id(), QStringLiteral("42"));
        QCOMPARE(activity.message(), QStringLiteral("Frank has updated his profile"));
        QCOMPARE(activity.link(),
                 QUrl(QStringLiteral("http://www.example.org/content/show.php?content=100")));
        QCOMPARE(activity.timestamp().toUTC(),
                 QDateTime(QDate(2010, 5, 21), QTime(15, 0), QTimeZone::utc()));
        const Person person = activity.associatedPerson();
        QCOMPARE(person.id(), QStringLiteral("frank"));
        QCOMPARE(person.firstName(), QStringLiteral("Frank"));
        QCOMPARE(person.lastName(), QStringLiteral("Karlitschek"));
        // No avatar-found rule here: the address stays.
        QCOMPARE(person.avatarUrl(),
                 QUrl(QStringLiteral("http://www.example.org/user-pics/frank.jpg")));
        QVERIFY(person.extendedAttributes().isEmpty());

        QVERIFY(!list.at(1).associatedPerson().isValid());
    }

    void activityTimestamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");

        QTest::newRow("positive offset dropped")
            << "2010-05-21T10:00:00+02:00" << QDateTime(QDate(2010, 5, 21), QTime(10, 0));
        QTest::newRow("negative offset kept")
            << "2010-05-21T10:00:00-05:00"
            << QDateTime(QDate(2010, 5, 21), QTime(10, 0), QTimeZone(-5 * 3600));
        QTest::newRow("UTC") << "2010-05-21T10:00:00Z"
                             << QDateTime(QDate(2010, 5, 21), QTime(10, 0), QTimeZone::utc());
        QTest::newRow("no offset")
            << "2010-05-21T10:00:00" << QDateTime(QDate(2010, 5, 21), QTime(10, 0));
        QTest::newRow("not a date") << "yesterday" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void activityTimestamp()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);

        const QList<Activity> list = Activity::Parser().parseList(
            ocsDocument(QStringLiteral("<activity><timestamp>") % text %
                        QStringLiteral("</timestamp></activity>")));
        QCOMPARE(list.size(), 1);
        const QDateTime timestamp = list.first().timestamp();
        QCOMPARE(timestamp, expected);
        QCOMPARE(timestamp.offsetFromUtc(), expected.offsetFromUtc());
        QCOMPARE(timestamp.timeSpec() == Qt::LocalTime, expected.timeSpec() == Qt::LocalTime);
    }

    // Matching is by name at any depth below the entry, and unknown elements are passed over.
    void activityPersonAtAnyDepth()
    {
        const QList<Activity> list = Activity::Parser().parseList(ocsDocument(QStringLiteral(
            "<activity><id>1</id><person><personid>alice</personid><gender>f</gender></person>"
            "<firstname>Alice</firstname><firstname>Ally</firstname></activity>")));
        QCOMPARE(list.size(), 1);
        const Person person = list.first().associatedPerson();
        QCOMPARE(person.id(), QStringLiteral("alice"));
        QCOMPARE(person.firstName(), QStringLiteral("Ally"));
        QVERIFY(person.avatarUrl().isEmpty());
        QVERIFY(person.extendedAttributes().isEmpty());
    }

    void folderListFromServer()
    {
        server.route("/ocs/v1/message", HttpResponse::ocs(R"(
<folder><id>0</id><name>inbox</name><messagecount>12</messagecount><type>inbox</type></folder>
<folder><id>1</id><name>send</name><messagecount>12a</messagecount><type>send</type></folder>)",
                                                          100, "", 2, 10));
        QList<Folder> list;
        QVERIFY(fetch<ListJob<Folder>>(server, platform, "ocs/v1/message",
                                       [&](const ListJob<Folder> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).id(), QStringLiteral("0"));
        QCOMPARE(list.at(0).name(), QStringLiteral("inbox"));
        QCOMPARE(list.at(0).messageCount(), 12);
        QCOMPARE(list.at(0).type(), QStringLiteral("inbox"));
        QVERIFY(list.at(0).isValid());
        QCOMPARE(list.at(1).id(), QStringLiteral("1"));
        QCOMPARE(list.at(1).messageCount(), 0);
    }

    void messageListFromServer()
    {
        server.route("/ocs/v1/message/0", HttpResponse::ocs(R"(
<message details="full">
  <id>17</id>
  <messagefrom>frank</messagefrom>
  <firstname>Frank</firstname>
  <messageto>alice</messageto>
  <senddate>2010-05-21T10:00:00+02:00</senddate>
  <status>1</status>
  <subject>hi</subject>
  <body>hello &amp; welcome</body>
</message>
<message><id>18</id><status>7</status></message>
<message><id>19</id><status>read</status><senddate>21.05.2010</senddate></message>)"));
        QList<Message> list;
        QVERIFY(
            fetch<ListJob<Message>>(server, platform, "ocs/v1/message/0",
                                    [&](const ListJob<Message> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 3);

        const Message message = list.at(0);
        QVERIFY(message.isValid());
        QCOMPARE(message.id(), QStringLiteral("17"));
        QCOMPARE(message.from(), QStringLiteral("frank"));
        QCOMPARE(message.to(), QStringLiteral("alice"));
        QCOMPARE(message.sent().toUTC(),
                 QDateTime(QDate(2010, 5, 21), QTime(8, 0), QTimeZone::utc()));
        QCOMPARE(message.sent().offsetFromUtc(), 2 * 3600);
        QCOMPARE(message.status(), Message::Read);
        QCOMPARE(message.subject(), QStringLiteral("hi"));
        QCOMPARE(message.body(), QStringLiteral("hello & welcome"));

        // A status number the enumeration does not name is kept as it is.
        QCOMPARE(int(list.at(1).status()), 7);
        QCOMPARE(int(list.at(2).status()), 0);
        QVERIFY(list.at(2).sent().isNull());
    }

private:
    OcsServer server;
    QtPlatformDependent platform;
};

QTEST_GUILESS_MAIN(TestSocialRecords)
#include "tst_socialrecords.moc"
