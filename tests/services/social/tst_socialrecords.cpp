// The social records as the provider's answers fill them: persons with their avatar rule and
// extended attributes, folders, messages and activity entries, and what malformed answers give.
// The suite runs in several local time zones (see CMakeLists.txt): the date-times it checks are
// the same instants in all of them.

#include "jobfixture.h"
#include "recordfixture.h"
#include "servicesuite.h"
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
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

namespace {

using Attributes = QMap<QString, QString>;

// Shared by the list test and the item test, so the order and the number of records matter to
// both. The three records differ on purpose: one with many fields, one whose avatar is a
// placeholder, and one in a user element, which is read as a person too.
const QByteArray persons = R"(
<person details="full">
  <personid>mquill</personid>
  <privacy>0</privacy>
  <firstname>Mara</firstname>
  <lastname>Quill</lastname>
  <gender>female</gender>
  <homepage>https://mara.example.org</homepage>
  <avatarpic>https://people.example.org/avatars/mquill.png</avatarpic>
  <avatarpicfound>1</avatarpicfound>
  <birthday>1984-03-17</birthday>
  <city>Wrenford</city>
  <country>Arcadia</country>
  <latitude>47.0707</latitude>
  <longitude>-15.4395</longitude>
  <likes>tea, long walks</likes>
  <company>Quill &amp; Daughters</company>
</person>
<person details="summary">
  <personid>tashgrove</personid>
  <firstname>Tobin</firstname>
  <avatarpic>https://people.example.org/avatars/placeholder.png</avatarpic>
  <avatarpicfound>0</avatarpicfound>
</person>
<user>
  <personid>evarn</personid>
  <lastname>Varn</lastname>
</user>
)";

/// A person element with the id and these children.
QString person(const char *children)
{
    // The children are pasted in unescaped, so they must be well-formed XML with entities already
    // written out. The id stands first, which makes the record identifiable whatever the row adds.
    return u"<person><personid>p</personid>"_s + QString::fromUtf8(children) + u"</person>"_s;
}

// An activity element with just these children. Unlike person() and message() it adds no id, so a
// row that needs one brings its own.
QString activity(const char *children)
{
    return u"<activity>"_s + QString::fromUtf8(children) + u"</activity>"_s;
}

// A message element with the id 1 and these children. Rows must not add an id of their own, and
// expected values that list the id have to count with "1".
QString message(const char *children)
{
    return u"<message><id>1</id>"_s + QString::fromUtf8(children) + u"</message>"_s;
}

// A folder element with just these children; the id, where a row needs one, is part of them.
QString folder(const char *children)
{
    return u"<folder>"_s + QString::fromUtf8(children) + u"</folder>"_s;
}

// This time on 21 May 2010 in UTC. local() and withOffset() use the same day, so the expected
// values differ only in time and zone.
QDateTime utc(int hour, int minute)
{
    return QDateTime(QDate(2010, 5, 21), QTime(hour, minute), QTimeZone::utc());
}

/// The date-time as a comparable description: the instant, the offset and whether it is local.
QString describe(const QDateTime &value)
{
    // An invalid date-time gets a fixed word, so the data tables can expect "invalid" like any
    // other text.
    if (!value.isValid()) {
        return u"invalid"_s;
    }
    // Comparing two QDateTime values looks at the instant alone, so offset and local flag are
    // spelled out here. 10:00 at +02:00 gives "2010-05-21T08:00:00Z offset 7200". The local mark
    // is needed where the suite runs in a zone with offset 0, as local time and UTC would read the
    // same there.
    return value.toUTC().toString(Qt::ISODate) + u" offset "_s +
           QString::number(value.offsetFromUtc()) +
           (value.timeSpec() == Qt::LocalTime ? u" local"_s : u""_s);
}

// The expected text for a local time is worked out in the zone the test is running in, so the rows
// that use it hold in each of the zones.
QString local(int hour, int minute)
{
    return describe(QDateTime(QDate(2010, 5, 21), QTime(hour, minute), Qt::LocalTime));
}

// The offset is in seconds, positive east of UTC: 7200 stands for +02:00 and -18000 for -05:00.
QString withOffset(int hour, int minute, int offsetSeconds)
{
    return describe(QDateTime(QDate(2010, 5, 21), QTime(hour, minute), QTimeZone(offsetSeconds)));
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot with the suffix _data is not a test:
// it fills the table for the slot of the same name, which then runs once per row. Renaming one of
// such a pair without the other cuts the test off from its rows.
class TestSocialRecords : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void personListFromServer();
    void personItemIsTheLastRecord();
    void personFieldsWithChildElements();
    void personFields_data();
    void personFields();
    void extendedAttributes();
    void defaultRecords();
    void structuredProfileFieldKeepsReading();
    void activityFields_data();
    void activityFields();
    void activityTimestamp_data();
    void activityTimestamp();
    void activityWithNestedPerson();
    void activityFieldsWithChildElements();
    void folderAndMessageFields_data();
    void folderAndMessageFields();
    void messageDate_data();
    void messageDate();
    void emptyAnswers();
    void largeFriendList();
};

void TestSocialRecords::personListFromServer()
{
    // The 3 and the 10 are the total and the page size that the metadata must report below. The
    // total matches the three records in persons.
    service.server.route("/ocs/v1/person/data", HttpResponse::ocs(persons, 100, "", 3, 10));
    QList<Person> list;
    const JobOutcome outcome =
        runList(new ListJob<Person>(service.platform.get(), service.request("person/data")), list);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(outcome.metadata.totalItems(), 3);
    QCOMPARE(outcome.metadata.itemsPerPage(), 10);
    // Comparing the ids in order also shows that the user element yields a record in its place
    // among the person elements.
    QCOMPARE(idsOf(list), QStringList({u"mquill"_s, u"tashgrove"_s, u"evarn"_s}));

    const Person mara = list.at(0);
    QVERIFY(mara.isValid());
    QCOMPARE(mara.firstName(), u"Mara"_s);
    QCOMPARE(mara.lastName(), u"Quill"_s);
    QCOMPARE(mara.homepage(), u"https://mara.example.org"_s);
    QCOMPARE(mara.avatarUrl(), QUrl(u"https://people.example.org/avatars/mquill.png"_s));
    QCOMPARE(mara.birthday(), QDate(1984, 3, 17));
    QCOMPARE(mara.city(), u"Wrenford"_s);
    QCOMPARE(mara.country(), u"Arcadia"_s);
    // Coordinates are read in single precision and then widened, so the expected value takes the
    // same way. The plain double 47.0707 differs from it in the later decimals.
    QCOMPARE(mara.latitude(), double(47.0707f));
    QCOMPARE(mara.longitude(), double(-15.4395f));
    // The whole map is compared, so a fixed field such as city or avatarpicfound slipping into the
    // attributes would fail here. The entity in the company name arrives decoded.
    QCOMPARE(mara.extendedAttributes(), Attributes({{u"company"_s, u"Quill & Daughters"_s},
                                                    {u"gender"_s, u"female"_s},
                                                    {u"likes"_s, u"tea, long walks"_s},
                                                    {u"privacy"_s, u"0"_s}}));

    // A placeholder picture without the found flag is no avatar.
    QCOMPARE(list.at(1).avatarUrl(), QUrl());
    // This record has only an id, a first name and the two avatar elements, and none of them may
    // leave an attribute behind.
    QVERIFY(list.at(1).extendedAttributes().isEmpty());
    QCOMPARE(list.at(2).lastName(), u"Varn"_s);
}

// Servers that send structure where the protocol has a text ("<city><name>...</name></city>")
// lose neither that person nor any later one: the field takes the text of its children.
void TestSocialRecords::personFieldsWithChildElements()
{
    // The structure covers the three ways a field is stored: city as text, latitude as a number
    // and address as an extended attribute. The country after them shows that the reader is still
    // inside the same person.
    const QByteArray list =
        "<person><personid>mquill</personid><city><name>Wrenford</name><zip>4021</zip></city>"
        "<latitude><deg>47.5</deg></latitude><address><street>Fen Row</street> 4</address>"
        "<country>Arcadia</country></person>"
        "<person><personid>tashgrove</personid><firstname>Tamsin</firstname></person>";
    service.server.route("/ocs/v1/person/data", HttpResponse::ocs(list));
    // Within this function the name hides the persons constant of the file; the answer served here
    // is list.
    QList<Person> persons;
    const JobOutcome outcome = runList(
        new ListJob<Person>(service.platform.get(), service.request("person/data")), persons);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(idsOf(persons), QStringList({u"mquill"_s, u"tashgrove"_s}));
    // The texts of the children are joined without a separator: "Wrenford" and "4021" become
    // "Wrenford4021".
    QCOMPARE(persons.at(0).city(), u"Wrenford4021"_s);
    // 47.5 is exact in single precision, so the plain literal can be compared without going
    // through a float.
    QCOMPARE(persons.at(0).latitude(), 47.5);
    QCOMPARE(persons.at(0).country(), u"Arcadia"_s);
    // The space comes from the text after the street element, " 4", so text between and after
    // children is kept as it stands.
    QCOMPARE(persons.at(0).extendedAttribute(u"address"_s), u"Fen Row 4"_s);
    QCOMPARE(persons.at(1).firstName(), u"Tamsin"_s);
}

void TestSocialRecords::personItemIsTheLastRecord()
{
    // An item job expects one record but is given three here. The last one in the answer is the
    // result, which is why the id checked below is evarn and not mquill.
    service.server.route("/ocs/v1/person/self", HttpResponse::ocs(persons));
    Person self;
    // runJob() returns only the outcome, so the callback is where the record is copied out of the
    // job.
    const JobOutcome outcome =
        runJob(new ItemJob<Person>(service.platform.get(), service.request("person/self")),
               [&](const ItemJob<Person> &job) { self = job.result(); });
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(self.id(), u"evarn"_s);
}

void TestSocialRecords::personFields_data()
{
    // Qt Test needs the columns before the first row is added. Each row then gives its name, the
    // XML, a way to get a value from the record (a member function or a lambda) and the value
    // expected.
    addFieldColumns();
    const QUrl pic(u"https://people.example.org/a.png"_s);
    fieldRow<Person>("id", person(""), &Person::id, u"p"_s);
    // Joining both names with a bar checks them in one row and shows where one ends and the other
    // begins. The numeric reference 235 must arrive as the single character U+00EB.
    fieldRow<Person>(
        "names", person("<firstname>Zo&#235;</firstname><lastname>Ash</lastname>"),
        [](const Person &p) -> QString { return p.firstName() + u'|' + p.lastName(); },
        u"Zo\u00eb|Ash"_s);
    // The homepage is kept as the text that was sent, without being parsed as a URL, so even this
    // sentence comes back unchanged.
    fieldRow<Person>("homepage as text", person("<homepage>not a url at all</homepage>"),
                     &Person::homepage, u"not a url at all"_s);
    fieldRow<Person>("avatar found",
                     person("<avatarpic>https://people.example.org/a.png</avatarpic>"
                            "<avatarpicfound>1</avatarpicfound>"),
                     &Person::avatarUrl, pic);
    // The rule may not depend on the order of the elements: the flag comes before the picture
    // here. It also shows that a number other than 1 counts as found.
    fieldRow<Person>("found before the picture",
                     person("<avatarpicfound>2</avatarpicfound>"
                            "<avatarpic>https://people.example.org/a.png</avatarpic>"),
                     &Person::avatarUrl, pic);
    // A later 0 does not take back an avatar that was already found. This differs from plain
    // fields such as city, where the last value wins.
    fieldRow<Person>("found, then not",
                     person("<avatarpic>https://people.example.org/a.png</avatarpic>"
                            "<avatarpicfound>1</avatarpicfound><avatarpicfound>0</avatarpicfound>"),
                     &Person::avatarUrl, pic);
    fieldRow<Person>("avatar not found",
                     person("<avatarpic>https://people.example.org/a.png</avatarpic>"
                            "<avatarpicfound>0</avatarpicfound>"),
                     &Person::avatarUrl, QUrl());
    // Without the flag the picture is withheld, just as with a flag of 0. Activities treat a
    // missing flag differently, see their "flat person" row.
    fieldRow<Person>("avatar without found flag",
                     person("<avatarpic>https://people.example.org/a.png</avatarpic>"),
                     &Person::avatarUrl, QUrl());
    fieldRow<Person>("found flag not a number",
                     person("<avatarpic>https://people.example.org/a.png</avatarpic>"
                            "<avatarpicfound>yes</avatarpicfound>"),
                     &Person::avatarUrl, QUrl());
    // The expected number is the single-precision value nearest to 52.520008. Reading the text in
    // double precision would give 52.520008 itself and fail the row.
    fieldRow<Person>("single-precision latitude", person("<latitude>52.520008</latitude>"),
                     &Person::latitude, 52.5200080871582);
    fieldRow<Person>("negative longitude", person("<longitude>-0.1275</longitude>"),
                     &Person::longitude, double(-0.1275f));
    // Text that is no number gives 0.0, which is also the default, so a caller cannot tell a bad
    // latitude from a missing one or from the equator.
    fieldRow<Person>("latitude a word", person("<latitude>north</latitude>"), &Person::latitude,
                     0.0);
    fieldRow<Person>("latitude with a comma", person("<latitude>52,52</latitude>"),
                     &Person::latitude, 0.0);
    // The text has to be a number as a whole. A parser that stopped at the first foreign character
    // would return 52.52 here.
    fieldRow<Person>("latitude with a unit", person("<latitude>52.52N</latitude>"),
                     &Person::latitude, 0.0);
    // Qt's number parsing accepts "nan" and "inf" as valid, so success of the conversion is not
    // enough: this row and the next one require that only finite values get through.
    fieldRow<Person>("latitude nan", person("<latitude>nan</latitude>"), &Person::latitude, 0.0);
    fieldRow<Person>("longitude inf", person("<longitude>-inf</longitude>"), &Person::longitude,
                     0.0);
    fieldRow<Person>("latitude empty", person("<latitude/>"), &Person::latitude, 0.0);
    // 1980 is a leap year, so 29 February is accepted. The row for 1981 below has the same form
    // but names a day that does not exist, and gives a null date.
    fieldRow<Person>("leap-day birthday", person("<birthday>1980-02-29</birthday>"),
                     &Person::birthday, QDate(1980, 2, 29));
    fieldRow<Person>("birthday day first", person("<birthday>29.02.1980</birthday>"),
                     &Person::birthday, QDate());
    // Only the form with four, two and two digits and dashes counts as a birthday. This row and
    // the next one hold real dates in other notations, and both must give a null date.
    fieldRow<Person>("birthday without dashes", person("<birthday>19800229</birthday>"),
                     &Person::birthday, QDate());
    fieldRow<Person>("birthday single digits", person("<birthday>1980-2-9</birthday>"),
                     &Person::birthday, QDate());
    fieldRow<Person>("birthday not a day", person("<birthday>1981-02-29</birthday>"),
                     &Person::birthday, QDate());
    fieldRow<Person>("birthday zero", person("<birthday>0000-00-00</birthday>"), &Person::birthday,
                     QDate());
    // Of a repeated fixed field the last value stays, as it does for extended attributes.
    fieldRow<Person>("repeated element", person("<city>Brackwater</city><city>Wrenford</city>"),
                     &Person::city, u"Wrenford"_s);
    // The element is written out because person() can only produce a person element. The country
    // has to be read before the closing user tag ends the record.
    fieldRow<Person>(
        "opened and closed by user",
        u"<user><personid>u</personid><country>Arcadia</country></user>"_s,
        [](const Person &p) -> QString { return p.id() + u'|' + p.country(); }, u"u|Arcadia"_s);
}

// Runs once for each row of personFields_data() and compares the value taken from the record with
// the expected one.
void TestSocialRecords::personFields() { checkFieldRow(); }

void TestSocialRecords::extendedAttributes()
{
    const Person read = readRecord<Person>(person("<gender>female</gender><likes>tea</likes>"
                                                  "<likes>jazz</likes><ircnick/>"));
    QCOMPARE(read.extendedAttribute(u"gender"_s), u"female"_s);
    // Of a repeated key the last value stays; an empty element is an empty value.
    QCOMPARE(read.extendedAttribute(u"likes"_s), u"jazz"_s);
    // Comparing the map shows that ircnick is present with an empty value. extendedAttribute()
    // alone could not show it, since it returns an empty text for an absent key as well.
    QCOMPARE(
        read.extendedAttributes(),
        Attributes({{u"gender"_s, u"female"_s}, {u"ircnick"_s, u""_s}, {u"likes"_s, u"jazz"_s}}));
    // Absent keys and the fixed fields are not attributes.
    QVERIFY(read.extendedAttribute(u"company"_s).isEmpty());
    QVERIFY(read.extendedAttribute(u"personid"_s).isEmpty());
    QVERIFY(read.extendedAttribute(u"avatarpicfound"_s).isEmpty());

    // The copy is changed below while read stays in use, so the two must not share their
    // attributes once one of them is written to.
    Person written = read;
    // An existing key is overwritten and a new one is added, so the three attributes become four
    // and not five. keys() returns them sorted, which puts anchor first although it was added
    // last.
    written.addExtendedAttribute(u"likes"_s, u"rain"_s);
    written.addExtendedAttribute(u"anchor"_s, u"a"_s);
    QCOMPARE(written.extendedAttributes().keys(),
             QStringList({u"anchor"_s, u"gender"_s, u"ircnick"_s, u"likes"_s}));
    QCOMPARE(written.extendedAttribute(u"likes"_s), u"rain"_s);
    // The copy changed alone, and records compare by their fields.
    QCOMPARE(read.extendedAttribute(u"likes"_s), u"jazz"_s);
    QVERIFY(written != read);
    // Reading the same XML a second time gives an equal record, so equality rests on the contents
    // and not on shared data.
    QCOMPARE(readRecord<Person>(person("<gender>female</gender><likes>tea</likes>"
                                       "<likes>jazz</likes><ircnick/>")),
             read);
}

void TestSocialRecords::defaultRecords()
{
    // A null date, an empty URL and zeros stand for "not set". The malformed values in the field
    // tables fall back to these same defaults. The variable hides the person() helper in this
    // function.
    const Person person;
    QVERIFY(!person.isValid());
    QVERIFY(person.birthday().isNull());
    QCOMPARE(person.latitude(), 0.0);
    QVERIFY(person.avatarUrl().isEmpty());
    QVERIFY(person.extendedAttributes().isEmpty());
    QVERIFY(!Folder().isValid());
    QCOMPARE(Folder().messageCount(), 0);
    QVERIFY(!Message().isValid());
    QCOMPARE(int(Message().status()), 0);
    QVERIFY(Message().sent().isNull());
    QVERIFY(!Activity().isValid());
    QVERIFY(Activity().timestamp().isNull());
    // An activity without person data still returns a person, namely the default one, so callers
    // have to check isValid() on it.
    QCOMPARE(Activity().associatedPerson(), Person());
}

// A profile field that holds elements of its own is read as their text; the persons after it
// are all there.
void TestSocialRecords::structuredProfileFieldKeepsReading()
{
    const QList<Person> list = readRecords<Person>(
        u"<person><personid>a</personid><languages><language>de</language></languages>"
        "<city>Brackwater</city></person><person><personid>b</personid></person>"_s);
    QCOMPARE(idsOf(list), QStringList({u"a"_s, u"b"_s}));
    // The city follows the nested elements within the same person. It would be lost if the reader
    // took the end of the inner language element for the end of the field or of the record.
    QCOMPARE(list.at(0).city(), u"Brackwater"_s);
    QCOMPARE(list.at(0).extendedAttribute(u"languages"_s), u"de"_s);
}

void TestSocialRecords::activityFields_data()
{
    addFieldColumns();
    // Flattens the associated person into four texts, so one row can check them together. A
    // missing avatar shows up as an empty text, because an empty QUrl converts to one.
    const auto personOf = [](const Activity &a) {
        const Person p = a.associatedPerson();
        return QStringList{p.id(), p.firstName(), p.lastName(), p.avatarUrl().toString()};
    };
    fieldRow<Activity>(
        "id and message", activity("<id>42</id><message>Mara updated her profile</message>"),
        [](const Activity &a) -> QString { return a.id() + u'|' + a.message(); },
        u"42|Mara updated her profile"_s);
    fieldRow<Activity>("link", activity("<link>https://store.example.org/p/100</link>"),
                       &Activity::link, QUrl(u"https://store.example.org/p/100"_s));
    // The person's fields stand directly in the activity. There is no avatarpicfound here, and the
    // picture is still taken, whereas a person record without the flag has no avatar.
    fieldRow<Activity>(
        "flat person",
        activity("<personid>mquill</personid><firstname>Mara</firstname>"
                 "<lastname>Quill</lastname>"
                 "<avatarpic>https://people.example.org/m.png</avatarpic>"),
        personOf,
        QStringList({u"mquill"_s, u"Mara"_s, u"Quill"_s, u"https://people.example.org/m.png"_s}));
    fieldRow<Activity>("person without avatar",
                       activity("<personid>mquill</personid><firstname>Mara</firstname>"), personOf,
                       QStringList({u"mquill"_s, u"Mara"_s, u""_s, u""_s}));
    fieldRow<Activity>(
        "no person", activity("<id>1</id>"),
        [](const Activity &a) { return a.associatedPerson().isValid(); }, false);
    // Comparing with a whole default person is stricter than checking isValid(): the gender, an
    // extended attribute in a person record, must not end up in the associated person either.
    fieldRow<Activity>(
        "unknown elements passed over",
        activity("<id>7</id><type>1</type><profilepage>x</profilepage>"
                 "<gender>f</gender>"),
        [](const Activity &a) { return a.associatedPerson(); }, Person());
}

void TestSocialRecords::activityFields() { checkFieldRow(); }

void TestSocialRecords::activityTimestamp_data()
{
    // Both columns are text: the timestamp as sent, and the describe() form of what it must
    // become. That way the offset is compared along with the instant.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Whatever the local zone, a text with an offset is that instant, held with that offset.
    QTest::newRow("positive offset")
        << u"2010-05-21T10:00:00+02:00"_s << withOffset(10, 0, 2 * 3600);
    QTest::newRow("the same instant")
        << u"2009-10-12T11:43:53+02:00"_s
        << describe(QDateTime(QDate(2009, 10, 12), QTime(11, 43, 53), QTimeZone(7200)));
    // The offset is 5 * 3600 + 1800 = 19800 seconds, so the instant is 04:30 UTC. An offset read
    // in whole hours would miss it by half an hour.
    QTest::newRow("half-hour offset")
        << u"2010-05-21T10:00:00+05:30"_s << withOffset(10, 0, 5 * 3600 + 1800);
    QTest::newRow("offset without colon")
        << u"2010-05-21T10:00:00+0200"_s << withOffset(10, 0, 2 * 3600);
    QTest::newRow("negative offset")
        << u"2010-05-21T10:00:00-05:00"_s << withOffset(10, 0, -5 * 3600);
    QTest::newRow("UTC") << u"2010-05-21T10:00:00Z"_s << describe(utc(10, 0));
    // Without an offset the time belongs to the local zone, and the expected text carries the
    // local mark. Treating such a text as UTC would fail in all zones, because that mark would be
    // missing.
    QTest::newRow("no offset is local time") << u"2010-05-21T10:00:00"_s << local(10, 0);
    // An impossible offset makes the whole timestamp invalid. It is neither clamped nor dropped,
    // which would turn the text into a wrong instant or a local time.
    QTest::newRow("offset out of range") << u"2010-05-21T10:00:00+25:00"_s << u"invalid"_s;
    QTest::newRow("two offsets") << u"2010-05-21T10:00:00+02:00+01:00"_s << u"invalid"_s;
    QTest::newRow("not a date") << u"yesterday"_s << u"invalid"_s;
    QTest::newRow("empty") << u""_s << u"invalid"_s;
}

void TestSocialRecords::activityTimestamp()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Escaping keeps the row's text from being read as markup. The empty row sends a timestamp
    // element without content, which is not the same as sending none.
    const Activity read = readRecord<Activity>(u"<activity><timestamp>"_s + text.toHtmlEscaped() +
                                               u"</timestamp></activity>"_s);
    QCOMPARE(describe(read.timestamp()), expected);
}

// Matching is by name at any depth below the entry: a person element nested in it still fills
// the associated person, and its other children are passed over.
// A field with elements of its own keeps their text, and every later activity is read.
void TestSocialRecords::activityFieldsWithChildElements()
{
    service.server.route("/ocs/v1/activity",
                         HttpResponse::ocs("<activity><id>1</id><message>became a fan of "
                                           "<a>Aurora</a></message></activity>"
                                           "<activity><id>2</id><message>joined</message>"
                                           "</activity>"));
    QList<Activity> activities;
    const JobOutcome outcome = runList(
        new ListJob<Activity>(service.platform.get(), service.request("activity")), activities);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(activities.size(), 2);
    // The text before the link and the text inside it are joined in document order, including the
    // space that ends the first part.
    QCOMPARE(activities.at(0).message(), u"became a fan of Aurora"_s);
    QCOMPARE(activities.at(1).message(), u"joined"_s);
}

void TestSocialRecords::activityWithNestedPerson()
{
    // The id sits inside the nested person, while the first name stands outside it and comes
    // twice. Both places feed the same associated person, and the second first name, Marah,
    // replaces Mara.
    const QList<Activity> list = readRecords<Activity>(
        u"<activity><id>1</id><person><personid>mquill</personid><gender>f</gender>"
        "<details><city>Wrenford</city></details></person>"
        "<firstname>Mara</firstname><firstname>Marah</firstname></activity>"
        "<activity><id>2</id><message>second</message></activity>"_s);
    QCOMPARE(idsOf(list), QStringList({u"1"_s, u"2"_s}));
    const Person person = list.first().associatedPerson();
    QCOMPARE(person.id(), u"mquill"_s);
    QCOMPARE(person.firstName(), u"Marah"_s);
    QVERIFY(person.avatarUrl().isEmpty());
    // City and gender are known to person records but not taken over from an activity, whatever
    // the depth at which they appear.
    QVERIFY(person.city().isEmpty());
    QVERIFY(person.extendedAttributes().isEmpty());
    QCOMPARE(list.at(1).message(), u"second"_s);
}

void TestSocialRecords::folderAndMessageFields_data()
{
    addFieldColumns();
    fieldRow<Folder>(
        "folder",
        folder("<id>0</id><name>Inbox</name><messagecount>12</messagecount>"
               "<type>inbox</type>"),
        [](const Folder &f) {
            // The count is turned into text so that all four fields fit into one list and are
            // compared in one row.
            return QStringList{f.id(), f.name(), QString::number(f.messageCount()), f.type()};
        },
        QStringList({u"0"_s, u"Inbox"_s, u"12"_s, u"inbox"_s}));
    // As with the coordinates, a number followed by other characters is no number: the count is 0
    // and not 12.
    fieldRow<Folder>("count not a number", folder("<id>1</id><messagecount>12a</messagecount>"),
                     &Folder::messageCount, 0);
    // 2147483648 is one more than the largest 32-bit int. It must give 0 and not wrap round to a
    // negative count.
    fieldRow<Folder>("count too large", folder("<id>1</id><messagecount>2147483648</messagecount>"),
                     &Folder::messageCount, 0);
    fieldRow<Message>(
        "message",
        message("<messagefrom>mquill</messagefrom><messageto>tashgrove</messageto>"
                "<subject>Lanterns</subject><body>See you &amp; the others</body>"),
        [](const Message &m) {
            return QStringList{m.id(), m.from(), m.to(), m.subject(), m.body()};
        },
        QStringList(
            {u"1"_s, u"mquill"_s, u"tashgrove"_s, u"Lanterns"_s, u"See you & the others"_s}));
    // Compares the status as a number, which is needed for values that have no enumerator, such as
    // 7 or -3.
    const auto statusOf = [](const Message &m) { return int(m.status()); };
    fieldRow<Message>("status unread", message("<status>0</status>"), statusOf, 0);
    fieldRow<Message>("status read", message("<status>1</status>"), &Message::status,
                      Message::Read);
    fieldRow<Message>("status answered", message("<status>2</status>"), &Message::status,
                      Message::Answered);
    // Numbers the enumeration does not name are kept as the server sent them.
    fieldRow<Message>("status unnamed", message("<status>7</status>"), statusOf, 7);
    fieldRow<Message>("status negative", message("<status>-3</status>"), statusOf, -3);
    // The largest int is still kept, and the next number up, in the row below, gives 0. Since 0 is
    // also the status of an unread message, a status that cannot be read looks like unread.
    fieldRow<Message>("status largest", message("<status>2147483647</status>"), statusOf,
                      2147483647);
    fieldRow<Message>("status beyond int", message("<status>2147483648</status>"), statusOf, 0);
    fieldRow<Message>("status a word", message("<status>read</status>"), statusOf, 0);
    // A fraction is not cut down to 1, which would make the message count as read.
    fieldRow<Message>("status a fraction", message("<status>1.5</status>"), statusOf, 0);
    fieldRow<Message>("status empty", message("<status/>"), statusOf, 0);
    // Matching is by name at any depth below the record.
    fieldRow<Message>("nested subject", message("<header><subject>deep</subject></header>"),
                      &Message::subject, u"deep"_s);
}

void TestSocialRecords::folderAndMessageFields() { checkFieldRow(); }

// The send date follows the same rules as an activity's timestamp: an offset is kept, Z is UTC, no
// offset means local time, and other notations are invalid.
void TestSocialRecords::messageDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("offset kept") << u"2010-05-21T10:00:00+02:00"_s << withOffset(10, 0, 7200);
    QTest::newRow("negative offset")
        << u"2010-05-21T10:00:00-05:00"_s << withOffset(10, 0, -5 * 3600);
    QTest::newRow("UTC") << u"2010-05-21T10:00:00Z"_s << describe(utc(10, 0));
    QTest::newRow("local") << u"2010-05-21T10:00:00"_s << local(10, 0);
    QTest::newRow("day first") << u"21.05.2010"_s << u"invalid"_s;
}

void TestSocialRecords::messageDate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const Message read = readRecord<Message>(u"<message><senddate>"_s + text.toHtmlEscaped() +
                                             u"</senddate></message>"_s);
    QCOMPARE(describe(read.sent()), expected);
}

void TestSocialRecords::emptyAnswers()
{
    Metadata metadata;
    // An answer without records is a success with an empty list. The status code still has to come
    // through, although there is nothing to read.
    QVERIFY(readRecords<Person>(QString(), &metadata).isEmpty());
    QCOMPARE(metadata.statusCode(), 100);
    QVERIFY(readRecords<Folder>(QString()).isEmpty());
    QVERIFY(readRecords<Message>(QString()).isEmpty());
    QVERIFY(readRecords<Activity>(QString()).isEmpty());
    // Record elements without children are records without fields.
    QCOMPARE(readRecords<Person>(u"<person/><user></user>"_s), QList<Person>({Person(), Person()}));
    QCOMPARE(readRecords<Activity>(u"<activity/>"_s), QList<Activity>({Activity()}));

    // An item answer without a record gives the default record.
    service.server.route("/ocs/v1/person/self", HttpResponse::ocs(QByteArray()));
    // The variable starts with a record that is not the default. If the callback never ran or left
    // it alone, the id x would remain and the last comparison would fail.
    Person self = readRecord<Person>(u"<person><personid>x</personid></person>"_s);
    const JobOutcome outcome =
        runJob(new ItemJob<Person>(service.platform.get(), service.request("person/self")),
               [&](const ItemJob<Person> &job) { self = job.result(); });
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(self, Person());
}

// A friends list of ten thousand persons reads in full and in order.
void TestSocialRecords::largeFriendList()
{
    constexpr int Count = 10000;
    QByteArray data;
    for (int i = 0; i < Count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The number i runs through the id, last name, picture and rank, so each record can be
        // checked by its position. The flag is 0 for even and 1 for odd numbers, and it comes
        // before the picture it applies to.
        data += "<person><personid>friend" + n +
                "</personid><firstname>Friend</firstname>"
                "<lastname>Number " +
                n + "</lastname><avatarpicfound>" + QByteArray::number(i % 2) +
                "</avatarpicfound><avatarpic>https://people.example.org/" + n +
                ".png</avatarpic><rank>" + n + "</rank></person>\n";
    }
    // Count is sent both as the total and as the page size, so the answer describes itself as one
    // complete page.
    service.server.route("/ocs/v1/friend/data/mquill",
                         HttpResponse::ocs(data, 100, "", Count, Count));
    QList<Person> list;
    const JobOutcome outcome = runList(
        new ListJob<Person>(service.platform.get(), service.request("friend/data/mquill")), list);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.totalItems(), Count);
    QCOMPARE(list.size(), Count);
    // Spot checks at the start, in the middle and at the end are enough to notice a shifted or
    // lost record, since each one carries its own number.
    for (int i : {0, 1, 4999, Count - 1}) {
        const QString n = QString::number(i);
        QCOMPARE(list.at(i).id(), u"friend"_s + n);
        QCOMPARE(list.at(i).lastName(), u"Number "_s + n);
        QCOMPARE(list.at(i).extendedAttribute(u"rank"_s), n);
        // Of the four positions only 0 is even and so has no avatar; 1, 4999 and 9999 are odd and
        // keep theirs.
        QCOMPARE(list.at(i).avatarUrl().isEmpty(), i % 2 == 0);
    }
}

// Runs the suite with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSocialRecords)
#include "tst_socialrecords.moc"
