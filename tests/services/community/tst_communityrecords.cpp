// The community records as the provider's answers fill them: forum trees, topics, events and
// achievements with every kind of progress, and the answers that try to break the readers.

#include "jobfixture.h"
#include "recordfixture.h"
#include "recordreader_p.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/achievement.h>
#include <Sorvane/event.h>
#include <Sorvane/forum.h>
#include <Sorvane/listjob.h>
#include <Sorvane/topic.h>

#include <QRegularExpression>
#include <QStringBuilder>
#include <QTest>
#include <QTimeZone>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Turns small XML answers into Forum, Topic, Event and Achievement records and checks what each
// element leaves behind, down to malformed numbers, dates and words. The field tables pair one
// document with one getter and its expected value, and a shared checker runs the current row. The
// FromServer slots go the whole way instead: they route a canned answer on the test server, fetch
// it through a ListJob and inspect the records it hands over. Other slots drive a parser directly
// for nesting and long lists, or edit records in memory to check copying and equality. Qt Test
// runs each _data slot before its namesake, so the two have to keep the same column names and
// types.
QDateTime utc(int hour, int minute = 0)
{
    // The day is fixed, so expected values name just the hour. Documents compared with this helper
    // must therefore carry a date that falls on 21 May 2010 in UTC.
    return QDateTime(QDate(2010, 5, 21), QTime(hour, minute), QTimeZone::utc());
}

// The number of levels of the tree, following the first child.
int depth(const Forum &forum)
{
    // The forum passed in counts as the first level, so one without children has depth 1. The walk
    // is a loop, so the helper itself adds no recursion for deep trees, and siblings after the
    // first child do not affect the result.
    int levels = 1;
    for (Forum level = forum; !level.children().isEmpty(); level = level.children().first()) {
        ++levels;
    }
    return levels;
}

// A forum nested `levels` deep, followed by a second top-level forum.
QString nestedForums(int levels)
{
    // Every level opens its own children list and the closing half is repeated equally often,
    // which keeps the document well formed. With 2 levels the inner forum ends up with an empty
    // children list, so depth() gives 2.
    const QString open = QStringLiteral("<forum><id>f</id><children>");
    const QString close = QStringLiteral("</children></forum>");
    // The sibling after the tree shows whether reading went on: two records come back when the
    // tree was read to its end, one when the reader stopped inside it.
    return open.repeated(levels) % close.repeated(levels) %
           QStringLiteral("<forum><id>next</id></forum>");
}

// Counts the forums that pass through the virtual parseXml and leaves the reading itself to the
// base class. The count covers nested forums only if the base reader calls back through the
// virtual function for them as well.
class CountingForumParser : public Forum::Parser
{
public:
    Forum parseXml(QXmlStreamReader &xml) override
    {
        ++calls;
        return Forum::Parser::parseXml(xml);
    }
    int calls = 0;
};

// The pattern is anchored at the start but open at the end, so the wording after the prefix may
// vary. The parentheses are escaped because they are part of the message.
const QRegularExpression listError(QStringLiteral("^parseList\\(\\):: XML Error: "));

} // namespace

// Qt Test finds the private slots through the meta-object and runs a slot that has a _data partner
// once per row. A new table therefore needs both slots, with names that differ just in the _data
// suffix.
class TestCommunityRecords : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void forumFields_data()
    {
        // The columns have to exist before the first row is added, since Qt Test matches row
        // values to columns by position and type.
        addFieldColumns();
        fieldRow<Forum>("id", "<forum><id>4</id></forum>", &Forum::id, QStringLiteral("4"));
        fieldRow<Forum>("name", "<forum><name>Tinkering</name></forum>", &Forum::name,
                        QStringLiteral("Tinkering"));
        fieldRow<Forum>("description", "<forum><description>Tools &amp; tips</description></forum>",
                        &Forum::description, QStringLiteral("Tools & tips"));
        // 10:00 at two hours ahead of UTC is 08:00 UTC, so the offset has to be applied and not
        // just dropped.
        fieldRow<Forum>("date with an offset, in UTC",
                        "<forum><date>2010-05-21T10:00:00+02:00</date></forum>", &Forum::date,
                        utc(8));
        // An unreadable date leaves a null QDateTime and does not spoil the record around it.
        fieldRow<Forum>("date that does not read", "<forum><date>yesterday</date></forum>",
                        &Forum::date, QDateTime());
        // The space in the address becomes %20 instead of making the URL invalid.
        fieldRow<Forum>("icon in tolerant mode",
                        "<forum><icon>http://forums.example.org/icon one.png</icon></forum>",
                        &Forum::icon,
                        QUrl(QStringLiteral("http://forums.example.org/icon%20one.png")));
        fieldRow<Forum>("childcount", "<forum><childcount>3</childcount></forum>",
                        &Forum::childCount, 3);
        fieldRow<Forum>("childcount not a number", "<forum><childcount>three</childcount></forum>",
                        &Forum::childCount, 0);
        // 99999999999 is beyond a 32-bit int, whose largest value is 2147483647. The field falls
        // back to 0 and is neither clamped nor wrapped.
        fieldRow<Forum>("childcount out of range",
                        "<forum><childcount>99999999999</childcount></forum>", &Forum::childCount,
                        0);
        fieldRow<Forum>("topics", "<forum><topics>57</topics></forum>", &Forum::topics, 57);
        // A fraction is not cut down to 5; text that is not a whole number counts as unreadable
        // and gives 0.
        fieldRow<Forum>("topics not a number", "<forum><topics>5.5</topics></forum>",
                        &Forum::topics, 0);
        fieldRow<Forum>("a repeated element overwrites",
                        "<forum><name>First</name><name>Second</name></forum>", &Forum::name,
                        QStringLiteral("Second"));
        // The list holds what was actually nested, whatever childcount announces: here 2 are
        // announced and none are there. The expected value is a qsizetype because that is what
        // size() returns, and the row needs both sides to have one type.
        fieldRow<Forum>(
            "an empty children list", "<forum><childcount>2</childcount><children/></forum>",
            [](const Forum &forum) { return forum.children().size(); }, qsizetype(0));
    }
    void forumFields() { checkFieldRow(); }

    void topicFields_data()
    {
        addFieldColumns();
        fieldRow<Topic>("id", "<topic><id>77</id></topic>", &Topic::id, QStringLiteral("77"));
        fieldRow<Topic>("forumId", "<topic><forumId>5</forumId></topic>", &Topic::forumId,
                        QStringLiteral("5"));
        // Element names are matched with their case, so forumid does not fill the field and the
        // getter returns an empty string.
        fieldRow<Topic>("forumid in lower case is not the field",
                        "<topic><forumid>5</forumid></topic>", &Topic::forumId, QString());
        fieldRow<Topic>("user", "<topic><user>orrin.vale</user></topic>", &Topic::user,
                        QStringLiteral("orrin.vale"));
        // A negative offset is behind UTC, so the hours are added: 10:00 plus 3 gives 13:00.
        fieldRow<Topic>("date with a negative offset",
                        "<topic><date>2010-05-21T10:00:00-03:00</date></topic>", &Topic::date,
                        utc(13));
        fieldRow<Topic>("subject", "<topic><subject>Release plans</subject></topic>",
                        &Topic::subject, QStringLiteral("Release plans"));
        // The escaped brackets are decoded by the XML reader into plain characters, so they belong
        // to the text and do not open an element.
        fieldRow<Topic>("content with markup as text",
                        "<topic><content>When is &lt;the next&gt; one?</content></topic>",
                        &Topic::content, QStringLiteral("When is <the next> one?"));
        fieldRow<Topic>("comments", "<topic><comments>4</comments></topic>", &Topic::comments, 4);
        fieldRow<Topic>("comments not a number", "<topic><comments>lots</comments></topic>",
                        &Topic::comments, 0);
        // The whole text must be a number. A leading 4 is not picked out of "4 new", and the
        // result is 0.
        fieldRow<Topic>("comments with a unit", "<topic><comments>4 new</comments></topic>",
                        &Topic::comments, 0);
        // A negative count is passed on as it stands, so code that uses comments() cannot rely on
        // it being zero or more.
        fieldRow<Topic>("comments negative", "<topic><comments>-2</comments></topic>",
                        &Topic::comments, -2);
    }
    void topicFields() { checkFieldRow(); }

    void eventFields_data()
    {
        addFieldColumns();
        fieldRow<Event>("id", "<event><id>31</id></event>", &Event::id, QStringLiteral("31"));
        fieldRow<Event>("name", "<event><name>Lantern Meetup</name></event>", &Event::name,
                        QStringLiteral("Lantern Meetup"));
        fieldRow<Event>("description", "<event><description>Talks</description></event>",
                        &Event::description, QStringLiteral("Talks"));
        fieldRow<Event>("user", "<event><user>mara.quill</user></event>", &Event::user,
                        QStringLiteral("mara.quill"));
        fieldRow<Event>("start date", "<event><startdate>2011-08-06</startdate></event>",
                        &Event::startDate, QDate(2011, 8, 6));
        // The offset is ignored and the day stays as written; no conversion to UTC takes place
        // that could move it.
        fieldRow<Event>("end date with a + offset",
                        "<event><enddate>2011-08-12+01:00</enddate></event>", &Event::endDate,
                        QDate(2011, 8, 12));
        // Hyphens also separate the parts of the date, so a minus sign cannot mark where the
        // offset begins the way a plus sign can. The day still has to come out as the 12th.
        fieldRow<Event>("a - offset stays and the day still reads",
                        "<event><startdate>2011-08-12-01:00</startdate></event>", &Event::startDate,
                        QDate(2011, 8, 12));
        fieldRow<Event>("a date-time gives its day",
                        "<event><startdate>2011-08-12T23:30:00+05:00</startdate></event>",
                        &Event::startDate, QDate(2011, 8, 12));
        // Nothing stands before the plus sign, so there is no day to read and the result is a null
        // date.
        fieldRow<Event>("a + alone", "<event><startdate>+02:00</startdate></event>",
                        &Event::startDate, QDate());
        // This row and the next two pin down the accepted form: year, month and day in that order,
        // two digits for month and day, and hyphens between them. Anything else gives a null date
        // instead of a guess.
        fieldRow<Event>("day first", "<event><startdate>06.08.2011</startdate></event>",
                        &Event::startDate, QDate());
        fieldRow<Event>("no leading zeros", "<event><startdate>2011-8-6</startdate></event>",
                        &Event::startDate, QDate());
        fieldRow<Event>("no hyphens", "<event><startdate>20110806</startdate></event>",
                        &Event::startDate, QDate());
        // The form is right but February has no 30th day. The date becomes null and does not roll
        // over into March.
        fieldRow<Event>("no such day", "<event><enddate>2011-02-30+01:00</enddate></event>",
                        &Event::endDate, QDate());
        fieldRow<Event>("empty", "<event><startdate/></event>", &Event::startDate, QDate());
        // Coordinates are read as float and widened to double, so the expected value takes the
        // same route. The plain double 52.5200066 differs from the rounded float and would not
        // match; -13.25 in the next row is exact in both types and needs no cast.
        fieldRow<Event>("latitude in single precision",
                        "<event><latitude>52.5200066</latitude></event>", &Event::latitude,
                        double(52.5200066f));
        fieldRow<Event>("longitude", "<event><longitude>-13.25</longitude></event>",
                        &Event::longitude, -13.25);
        // Unreadable text gives 0.0, which a caller cannot tell from a real position on the
        // equator.
        fieldRow<Event>("latitude not a number", "<event><latitude>north</latitude></event>",
                        &Event::latitude, 0.0);
        fieldRow<Event>("homepage",
                        "<event><homepage>https://lantern.example.org/2011</homepage></event>",
                        &Event::homepage, QUrl(QStringLiteral("https://lantern.example.org/2011")));
        fieldRow<Event>("country", "<event><country>DE</country></event>", &Event::country,
                        QStringLiteral("DE"));
        fieldRow<Event>("city", "<event><city>Velmar</city></event>", &Event::city,
                        QStringLiteral("Velmar"));
        // Elements that match no field of Event are kept in a map under their element name, so
        // details particular to a provider are not lost.
        fieldRow<Event>(
            "another element is an extended attribute",
            "<event><contact>desk@lantern.example.org</contact></event>",
            [](const Event &event) { return event.extendedAttribute(QStringLiteral("contact")); },
            QStringLiteral("desk@lantern.example.org"));
        // The element name is the map key, so the second fee overwrites the first: 5 is stored,
        // then replaced by 7.
        fieldRow<Event>("a repeated attribute keeps the last value",
                        "<event><fee>5</fee><fee>7</fee></event>", &Event::extendedAttributes,
                        QMap<QString, QString>{{QStringLiteral("fee"), QStringLiteral("7")}});
        // The blank between the two children is part of the text, hence "B 2". The city is joined
        // on behind the bar to show that the reader stopped at the end of venue and still read the
        // element after it. The explicit QString gives the lambda a plain string as its result,
        // whatever type the + operators produce.
        fieldRow<Event>(
            "an attribute with children keeps their text",
            "<event><venue><hall>B</hall> <floor>2</floor></venue><city>Velmar</city></event>",
            [](const Event &event) {
                return QString(event.extendedAttribute(QStringLiteral("venue")) + QLatin1Char('|') +
                               event.city());
            },
            QStringLiteral("B 2|Velmar"));
        // Elements with a field of their own must not show up in the map a second time.
        fieldRow<Event>("fields are not attributes",
                        "<event><id>1</id><name>n</name><startdate>2011-08-06</startdate></event>",
                        &Event::extendedAttributes, QMap<QString, QString>());
    }
    void eventFields() { checkFieldRow(); }

    // A field with elements of its own keeps their text, and every later event is read.
    void eventFieldsWithChildElements()
    {
        // The inner texts are joined without a separator, so the two paragraphs become
        // "TalksFood". The name inside city is a trap: if it were treated as a field of the event,
        // it would replace "Lantern Meetup" with "Velmar".
        service.server.route(
            "/ocs/v1/event/data",
            HttpResponse::ocs("<event><id>1</id><name>Lantern <b>Meetup</b></name>"
                              "<description><p>Talks</p><p>Food</p></description>"
                              "<city><name>Velmar</name></city></event>"
                              "<event><id>2</id><name>Widget Night</name></event>"));
        QList<Event> events;
        const JobOutcome outcome = runList(
            new ListJob<Event>(service.platform.get(), service.request("event/data")), events);
        // The outcome is checked before the records, because the list means something only once
        // the job has finished, and exactly once.
        QVERIFY(outcome.finishedOnce());
        QCOMPARE(outcome.metadata.error(), Metadata::Success);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).name(), QStringLiteral("Lantern Meetup"));
        QCOMPARE(events.at(0).description(), QStringLiteral("TalksFood"));
        QCOMPARE(events.at(0).city(), QStringLiteral("Velmar"));
        // The second event proves that the child elements of the first did not end its reading too
        // early or swallow what follows.
        QCOMPARE(events.at(1).name(), QStringLiteral("Widget Night"));
    }

    void eventAttributes()
    {
        // A default-constructed event is not valid, and asking for an attribute it lacks gives a
        // null string and not an error.
        Event event;
        QVERIFY(!event.isValid());
        QVERIFY(event.extendedAttribute(QStringLiteral("absent")).isNull());
        // Adding under an existing name replaces the value, so room goes from B to C and the map
        // ends with two entries, not three.
        event.addExtendedAttribute(QStringLiteral("room"), QStringLiteral("B"));
        event.addExtendedAttribute(QStringLiteral("fee"), QStringLiteral("5"));
        event.addExtendedAttribute(QStringLiteral("room"), QStringLiteral("C"));
        QCOMPARE(event.extendedAttributes(),
                 (QMap<QString, QString>{{QStringLiteral("fee"), QStringLiteral("5")},
                                         {QStringLiteral("room"), QStringLiteral("C")}}));
        // A copy keeps its attributes when the original changes.
        const Event copy = event;
        event.addExtendedAttribute(QStringLiteral("fee"), QStringLiteral("6"));
        QCOMPARE(copy.extendedAttribute(QStringLiteral("fee")), QStringLiteral("5"));
        // The fee is all that differs between the two, so the inequality shows that attributes
        // take part in the comparison.
        QVERIFY(copy != event);
    }

    void forumTreeFromServer()
    {
        // In forums 1 and 2 topics comes after the children list. A reader that left the nested
        // forums at the wrong end tag would miss 57 and 9, or give them to another forum.
        service.server.route("/ocs/v1/forum/list", HttpResponse::ocs(R"(
<forum>
  <id>1</id>
  <name>General</name>
  <description>Everything else</description>
  <date>2010-05-21T10:00:00+02:00</date>
  <icon>http://forums.example.org/icons/general.png</icon>
  <childcount>3</childcount>
  <children>
    <forum>
      <id>2</id><name>Help</name><childcount>1</childcount>
      <children><forum><id>4</id><name>Install</name><topics>2</topics></forum></children>
      <topics>9</topics>
    </forum>
    <forum><id>3</id><name>Off topic</name><childcount>0</childcount><children/></forum>
  </children>
  <topics>57</topics>
</forum>
<forum><id>5</id><name>Announcements</name><childcount>x</childcount></forum>)",
                                                                     100, "", 2, 10));
        QList<Forum> list;
        // The records are copied out inside the callback, where the job is at hand, and are
        // checked after fetch has returned.
        QVERIFY(fetch<ListJob<Forum>>(service.server, *service.platform, "ocs/v1/forum/list",
                                      [&](const ListJob<Forum> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);

        const Forum general = list.at(0);
        QVERIFY(general.isValid());
        QCOMPARE(general.id(), QStringLiteral("1"));
        QCOMPARE(general.name(), QStringLiteral("General"));
        QCOMPARE(general.description(), QStringLiteral("Everything else"));
        QCOMPARE(general.date(), utc(8));
        // QDateTime equality compares moments, so the line above would also hold for 10:00+02:00.
        // The zone is checked separately to show that the date was converted to UTC.
        QCOMPARE(general.date().timeZone(), QTimeZone::utc());
        QCOMPARE(general.icon(),
                 QUrl(QStringLiteral("http://forums.example.org/icons/general.png")));
        // What the server counts, not the length of the list.
        QCOMPARE(general.childCount(), 3);
        // Read after the children.
        QCOMPARE(general.topics(), 57);
        // Forum 4 belongs to forum 2 and must not appear here, so two direct children remain
        // although childcount says 3.
        QCOMPARE(general.children().size(), 2);

        const Forum help = general.children().at(0);
        QCOMPARE(help.id(), QStringLiteral("2"));
        QCOMPARE(help.topics(), 9);
        QCOMPARE(help.children().size(), 1);
        QCOMPARE(help.children().first().name(), QStringLiteral("Install"));
        QCOMPARE(help.children().first().topics(), 2);

        const Forum offTopic = general.children().at(1);
        QCOMPARE(offTopic.id(), QStringLiteral("3"));
        QVERIFY(offTopic.children().isEmpty());

        // The childcount of x falls back to 0 and the absent date stays null, while the forum
        // itself is still listed.
        QCOMPARE(list.at(1).id(), QStringLiteral("5"));
        QCOMPARE(list.at(1).childCount(), 0);
        QVERIFY(list.at(1).date().isNull());

        // Equality covers the whole tree.
        Forum changed = general;
        // The list is a copy, so renaming its first forum does not reach the record until
        // setChildren puts the list back.
        QList<Forum> children = changed.children();
        children[0].setName(QStringLiteral("Support"));
        changed.setChildren(children);
        QVERIFY(changed != general);
        // A document without forums gives an empty list.
        QCOMPARE(readRecords<Forum>(QString()).size(), 0);
    }

    void subForumsGoThroughTheVirtualReader()
    {
        // Forum 1 holds 2 and 4, and 2 holds 3. The list contains just forum 1, but all four must
        // be counted; a nested forum read by a direct, non-virtual call would leave the count
        // short.
        CountingForumParser parser;
        const QList<Forum> list = parser.parseList(ocsDocument(QStringLiteral(
            "<forum><id>1</id><children><forum><id>2</id><children><forum><id>3</id></forum>"
            "</children></forum><forum><id>4</id></forum></children></forum>")));
        QCOMPARE(list.size(), 1);
        QCOMPARE(parser.calls, 4);
    }

    void forumNesting_data()
    {
        // levels is the depth of the document, readLevels the depth that must come back, and error
        // says whether the reader has to warn and give up the rest of the answer.
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("readLevels");
        QTest::addColumn<bool>("error");

        // The bound is inclusive: a tree of exactly MaxNesting levels is read whole, and one more
        // level is already an error.
        QTest::newRow("at the bound") << Xml::MaxNesting << Xml::MaxNesting << false;
        QTest::newRow("one past the bound") << Xml::MaxNesting + 1 << Xml::MaxNesting << true;
        QTest::newRow("a hundred thousand levels") << 100000 << Xml::MaxNesting << true;
    }

    // A hostile answer nested without end stops the reading instead of exhausting the stack, as
    // a comment tree does; a parser used again afterwards starts from the top level.
    void forumNesting()
    {
        QFETCH(int, levels);
        QFETCH(int, readLevels);
        QFETCH(bool, error);

        // The expectation has to be set before parsing starts. It also works as a check, because
        // Qt Test fails a test whose ignored message does not arrive.
        if (error) {
            QTest::ignoreMessage(QtWarningMsg, listError);
        }
        Forum::Parser parser;
        const QList<Forum> list = parser.parseList(ocsDocument(nestedForums(levels)));
        // What was read before the stop is kept: the first tree comes back cut off at the bound,
        // while the forum after it is lost. Without an error both are there.
        QCOMPARE(list.size(), error ? 1 : 2);
        QCOMPARE(depth(list.first()), readLevels);

        // The same parser is used a second time at exactly the bound. Any nesting count left over
        // from the stopped run would push this document over the limit and cut it short.
        const QList<Forum> again = parser.parseList(ocsDocument(nestedForums(Xml::MaxNesting)));
        QCOMPARE(again.size(), 2);
        QCOMPARE(depth(again.first()), Xml::MaxNesting);
    }

    void topicListFromServer()
    {
        // The second topic gathers the bad cases in one record: a forumid in the wrong case, a
        // count in words and a date that is none.
        service.server.route("/ocs/v1/forum/topics/list", HttpResponse::ocs(R"(
<topic>
  <id>77</id>
  <forumId>5</forumId>
  <user>orrin.vale</user>
  <date>2010-05-21T10:00:00-03:00</date>
  <subject>Release plans</subject>
  <content>When is the next release &lt;due&gt;?</content>
  <comments>4</comments>
</topic>
<topic><id>78</id><forumid>5</forumid><comments>lots</comments><date>soon</date></topic>)",
                                                                            100, "", 2, 10));
        QList<Topic> list;
        QVERIFY(fetch<ListJob<Topic>>(service.server, *service.platform, "ocs/v1/forum/topics/list",
                                      [&](const ListJob<Topic> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);

        const Topic topic = list.at(0);
        QVERIFY(topic.isValid());
        QCOMPARE(topic.id(), QStringLiteral("77"));
        QCOMPARE(topic.forumId(), QStringLiteral("5"));
        QCOMPARE(topic.user(), QStringLiteral("orrin.vale"));
        QCOMPARE(topic.date(), utc(13));
        QCOMPARE(topic.subject(), QStringLiteral("Release plans"));
        QCOMPARE(topic.content(), QStringLiteral("When is the next release <due>?"));
        QCOMPARE(topic.comments(), 4);

        // Each bad field falls back on its own, and the topic stays in the list.
        QVERIFY(list.at(1).forumId().isEmpty());
        QCOMPARE(list.at(1).comments(), 0);
        QVERIFY(!list.at(1).date().isValid());
    }

    void eventListFromServer()
    {
        // The first event mixes fields with two elements that Event has no field for, contact and
        // venue. The second has an unreadable date and latitude.
        service.server.route("/ocs/v1/event/data", HttpResponse::ocs(R"(
<event>
  <id>31</id>
  <name>Lantern Meetup</name>
  <description>Two days of talks</description>
  <user>mara.quill</user>
  <startdate>2011-08-06</startdate>
  <enddate>2011-08-12+01:00</enddate>
  <latitude>52.5200066</latitude>
  <longitude>13.404954</longitude>
  <homepage>https://lantern.example.org/</homepage>
  <country>DE</country>
  <city>Velmar</city>
  <contact>desk@lantern.example.org</contact>
  <venue>Old Mill</venue>
</event>
<event><id>32</id><startdate>next week</startdate><latitude>n/a</latitude></event>)",
                                                                     100, "", 2, 10));
        QList<Event> list;
        QVERIFY(fetch<ListJob<Event>>(service.server, *service.platform, "ocs/v1/event/data",
                                      [&](const ListJob<Event> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);
        const Event event = list.at(0);
        QVERIFY(event.isValid());
        QCOMPARE(event.name(), QStringLiteral("Lantern Meetup"));
        QCOMPARE(event.description(), QStringLiteral("Two days of talks"));
        QCOMPARE(event.user(), QStringLiteral("mara.quill"));
        QCOMPARE(event.startDate(), QDate(2011, 8, 6));
        QCOMPARE(event.endDate(), QDate(2011, 8, 12));
        // Both coordinates are compared as widened floats, since neither decimal value is exact in
        // single precision.
        QCOMPARE(event.latitude(), double(52.5200066f));
        QCOMPARE(event.longitude(), double(13.404954f));
        QCOMPARE(event.homepage(), QUrl(QStringLiteral("https://lantern.example.org/")));
        QCOMPARE(event.country(), QStringLiteral("DE"));
        QCOMPARE(event.city(), QStringLiteral("Velmar"));
        QCOMPARE(event.extendedAttributes(),
                 (QMap<QString, QString>{
                     {QStringLiteral("contact"), QStringLiteral("desk@lantern.example.org")},
                     {QStringLiteral("venue"), QStringLiteral("Old Mill")}}));

        // Bad values give a null date and 0.0 and do not drop the event.
        QVERIFY(list.at(1).startDate().isNull());
        QCOMPARE(list.at(1).latitude(), 0.0);
    }

    void achievementListFromServer()
    {
        // The type comes before progress in the first achievement, which matters because progress
        // is read according to the type known at that point. The note among the dependencies is an
        // element the list must skip.
        service.server.route("/ocs/v1/achievements/content/12", HttpResponse::ocs(R"(
<achievement>
  <id>5</id>
  <content_id>12</content_id>
  <name>Collector</name>
  <description>Find all three gems</description>
  <explanation>They are hidden in the first level</explanation>
  <points>10</points>
  <image>http://games.example.org/achievements/5.png</image>
  <dependencies><achievement_id>3</achievement_id><note>x</note><achievement_id>4</achievement_id></dependencies>
  <visibility>secret</visibility>
  <type>set</type>
  <options><option>ruby</option><option>jade</option><option>opal</option></options>
  <steps>3</steps>
  <progress><reached>ruby</reached><reached>opal</reached></progress>
</achievement>
<achievement><id>6</id><points>many</points><visibility>Secret</visibility><type>Stepped</type></achievement>)"));
        QList<Achievement> list;
        QVERIFY(fetch<ListJob<Achievement>>(
            service.server, *service.platform, "ocs/v1/achievements/content/12",
            [&](const ListJob<Achievement> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);

        const Achievement achievement = list.at(0);
        QVERIFY(achievement.isValid());
        QCOMPARE(achievement.id(), QStringLiteral("5"));
        QCOMPARE(achievement.contentId(), QStringLiteral("12"));
        QCOMPARE(achievement.name(), QStringLiteral("Collector"));
        QCOMPARE(achievement.description(), QStringLiteral("Find all three gems"));
        QCOMPARE(achievement.explanation(), QStringLiteral("They are hidden in the first level"));
        QCOMPARE(achievement.points(), 10);
        QCOMPARE(achievement.image(),
                 QUrl(QStringLiteral("http://games.example.org/achievements/5.png")));
        // Just the achievement_id elements count, in document order, so the note between 3 and 4
        // leaves no entry.
        QCOMPARE(achievement.dependencies(),
                 (QList<QString>{QStringLiteral("3"), QStringLiteral("4")}));
        QCOMPARE(achievement.visibility(), Achievement::Secret);
        QCOMPARE(achievement.type(), Achievement::Set);
        QCOMPARE(achievement.options(),
                 (QList<QString>{QStringLiteral("ruby"), QStringLiteral("jade"),
                                 QStringLiteral("opal")}));
        QCOMPARE(achievement.steps(), 3);
        // For a set, progress is the list of reached options, here two of the three offered.
        QCOMPARE(achievement.progress(),
                 QVariant(QStringList{QStringLiteral("ruby"), QStringLiteral("opal")}));

        // Capitalised words are unknown words, so Secret gives Visible and Stepped gives Flowing,
        // the same values as for other unknown text. Without a progress element the variant stays
        // invalid, which differs from a progress of zero.
        const Achievement unknownWords = list.at(1);
        QCOMPARE(unknownWords.points(), 0);
        QCOMPARE(unknownWords.visibility(), Achievement::Visible);
        QCOMPARE(unknownWords.type(), Achievement::Flowing);
        QVERIFY(!unknownWords.progress().isValid());
    }

    void thousandDependencies()
    {
        // The ids run from 0 to 999, so a lost, doubled or reordered entry shows up in the
        // comparison. The points after the list show that the reader carries on behind it.
        QString children;
        QList<QString> expected;
        for (int i = 0; i < 1000; ++i) {
            children += QStringLiteral("<achievement_id>%1</achievement_id>").arg(i);
            expected.append(QString::number(i));
        }
        const QList<Achievement> list = readRecords<Achievement>(
            QStringLiteral("<achievement><id>1</id><dependencies>") % children %
            QStringLiteral("</dependencies><points>4</points></achievement>"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().dependencies(), expected);
        QCOMPARE(list.first().points(), 4);
    }

    void achievementProgress_data()
    {
        // children is the content placed inside one achievement. The expected QVariant fixes the
        // type of the progress as well as its value.
        QTest::addColumn<QString>("children");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("flowing") << "<type>flowing</type><progress>0.75</progress>"
                                 << QVariant(0.75f);
        QTest::newRow("no type is flowing") << "<progress>0.5</progress>" << QVariant(0.5f);
        // Unreadable progress gives the zero of the kind that the type calls for: a float here, an
        // int for the stepped row below.
        QTest::newRow("flowing not a number")
            << "<type>flowing</type><progress>half</progress>" << QVariant(0.0f);
        QTest::newRow("stepped") << "<type>stepped</type><progress>3</progress>" << QVariant(3);
        QTest::newRow("stepped not a number")
            << "<type>stepped</type><progress>3.5</progress>" << QVariant(0);
        QTest::newRow("named steps") << "<type>namedsteps</type><progress>level two</progress>"
                                     << QVariant(QStringLiteral("level two"));
        // Progress is interpreted when it is met. No type has been seen yet, so the text is read
        // as flowing, is not a number and becomes 0.0f; the type that follows does not cause a
        // second reading.
        QTest::newRow("progress before type")
            << "<progress>level two</progress><type>namedsteps</type>" << QVariant(0.0f);
        QTest::newRow("set") << "<type>set</type><progress><reached>a</reached><other>x</other>"
                                "<reached>b</reached><reached>c</reached></progress>"
                             << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                     QStringLiteral("c")});
        // An empty progress element gives a valid variant with an empty list, unlike an
        // achievement that has no progress element at all.
        QTest::newRow("set reached nothing")
            << "<type>set</type><progress/>" << QVariant(QStringList());
        QTest::newRow("repeated progress")
            << "<type>stepped</type><progress>1</progress><progress>2</progress>" << QVariant(2);
    }

    void achievementProgress()
    {
        QFETCH(QString, children);
        QFETCH(QVariant, expected);

        const QList<Achievement> list = readRecords<Achievement>(
            QStringLiteral("<achievement>") % children % QStringLiteral("</achievement>"));
        QCOMPARE(list.size(), 1);
        const QVariant progress = list.first().progress();
        // The types are compared first because QVariant equality converts between numbers: an int
        // 0 and a float 0 would count as equal, and a wrong kind of progress would go unnoticed.
        QCOMPARE(progress.metaType(), expected.metaType());
        QCOMPARE(progress, expected);
    }

    void achievementTypeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("type");
        // isWord marks the rows that must survive the way back. An unknown word becomes Flowing,
        // whose own word is "flowing", so the original text cannot be recovered.
        QTest::addColumn<bool>("isWord");

        QTest::newRow("flowing") << "flowing" << int(Achievement::Flowing) << true;
        QTest::newRow("stepped") << "stepped" << int(Achievement::Stepped) << true;
        QTest::newRow("namedsteps") << "namedsteps" << int(Achievement::NamedSteps) << true;
        QTest::newRow("set") << "set" << int(Achievement::Set) << true;
        QTest::newRow("capital letter") << "Stepped" << int(Achievement::Flowing) << false;
        QTest::newRow("empty") << "" << int(Achievement::Flowing) << false;
    }

    void achievementTypeWords()
    {
        QFETCH(QString, word);
        QFETCH(int, type);
        QFETCH(bool, isWord);

        // The enum is compared as int to match the type of the column.
        QCOMPARE(int(Achievement::stringToAchievementType(word)), type);
        if (isWord) {
            QCOMPARE(Achievement::achievementTypeToString(Achievement::Type(type)), word);
        }
    }

    void achievementVisibilityWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("visibility");
        QTest::addColumn<bool>("isWord");

        QTest::newRow("visible") << "visible" << int(Achievement::Visible) << true;
        QTest::newRow("dependents") << "dependents" << int(Achievement::Dependents) << true;
        QTest::newRow("secret") << "secret" << int(Achievement::Secret) << true;
        QTest::newRow("capital letter") << "Secret" << int(Achievement::Visible) << false;
        // Any word outside the three known ones reads as Visible, so even "hidden" does not hide
        // the achievement.
        QTest::newRow("other") << "hidden" << int(Achievement::Visible) << false;
    }

    void achievementVisibilityWords()
    {
        QFETCH(QString, word);
        QFETCH(int, visibility);
        QFETCH(bool, isWord);

        QCOMPARE(int(Achievement::stringToAchievementVisibility(word)), visibility);
        if (isWord) {
            QCOMPARE(
                Achievement::achievementVisibilityToString(Achievement::Visibility(visibility)),
                word);
        }
    }

    void achievementValuesWithoutWord()
    {
        // The two directions treat unknown input differently: a word falls back to a default
        // value, whereas a number outside the enum gives an empty string.
        QCOMPARE(Achievement::achievementTypeToString(Achievement::Type(4)), QString());
        QCOMPARE(Achievement::achievementTypeToString(Achievement::Type(-1)), QString());
        QCOMPARE(Achievement::achievementVisibilityToString(Achievement::Visibility(3)), QString());
    }

    void achievementLists()
    {
        Achievement achievement;
        achievement.addOption(QStringLiteral("a"));
        achievement.addOption(QStringLiteral("b"));
        achievement.addOption(QStringLiteral("a"));
        // Just the first match is removed: a, b, a becomes b, a. The later duplicate stays, and
        // the order of the others is unchanged.
        achievement.removeOption(QStringLiteral("a"));
        QCOMPARE(achievement.options(), (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
        // The comparison respects case, so "A" matches nothing and the list keeps its two entries.
        achievement.removeOption(QStringLiteral("A"));
        QCOMPARE(achievement.options().size(), 2);

        achievement.addDependency(QStringLiteral("7"));
        achievement.addDependency(QStringLiteral("7"));
        // Removing an id that is not in the list does nothing, and adding one twice stores it
        // twice.
        achievement.removeDependency(QStringLiteral("9"));
        QCOMPARE(achievement.dependencies(),
                 (QList<QString>{QStringLiteral("7"), QStringLiteral("7")}));

        // A copy keeps its lists when the original changes.
        const Achievement copy = achievement;
        // One of the two equal entries goes, which leaves 1 here and 2 in the copy.
        achievement.removeDependency(QStringLiteral("7"));
        QCOMPARE(copy.dependencies().size(), 2);
        QCOMPARE(achievement.dependencies().size(), 1);
    }

    void repeatedAchievementListReplaces()
    {
        // A second options element replaces the list of the first and does not extend it, so b
        // alone remains. The achievement_id stands directly in the achievement and not inside
        // dependencies, so it must not be taken for one.
        const QList<Achievement> list = readRecords<Achievement>(QStringLiteral(
            "<achievement><options><option>a</option></options><options><option>b</option>"
            "</options><achievement_id>9</achievement_id></achievement>"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().options(), QList<QString>{QStringLiteral("b")});
        QVERIFY(list.first().dependencies().isEmpty());
    }
};

// The generated main sets up a QCoreApplication, which is enough for event-driven jobs without a
// GUI. The moc include below is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestCommunityRecords)
#include "tst_communityrecords.moc"
