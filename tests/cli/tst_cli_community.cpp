// The community commands of the sorvane program against the demo provider: forum trees and
// topics, events filtered by country, text and date, achievements with each kind of progress,
// and the writes behind the demo account. Reads come first, so that the writes at the end
// cannot change what they expect.

#include "clifixture.h"
#include "strictsuite.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

// All slots share one provider and run in the order they are declared. forums() and topics() count
// on the topics of the data file, so they must stay ahead of postTopic(), which adds one that is
// not taken away again. The achievement written at the end is deleted there, but the progress set
// on achievement 5 remains. The data-driven tests take their rows from the _data slot of the same
// name.
class CliCommunityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase() { QVERIFY(m_demo.start()); }
    void cleanupTestCase() { m_demo.stop(); }

    void help_data();
    void help();
    void forums();
    void topics_data();
    void topics();
    void events_data();
    void events();
    void oneEvent();
    void achievements();
    void badInput_data();
    void badInput();

    void postTopic();
    void achievementWrites();

private:
    DemoProvider m_demo;
    // The password travels in the environment and the account name on the command line. Writes
    // need both; reading somebody's progress needs only the name.
    const QStringList login = {u"SORVANE_PASSWORD="_s + demoPassword};
    const QStringList user = {u"--user"_s, demoUser};
};

// Each command serves both as the name of its row and as its value, so a failure in the output
// names the command.
void CliCommunityTest::help_data()
{
    QTest::addColumn<QString>("command");
    for (const char *command :
         {"forums", "topics", "post-topic", "events", "event", "achievements", "add-achievement",
          "edit-achievement", "delete-achievement", "progress", "reset-progress"}) {
        QTest::newRow(command) << QString::fromLatin1(command);
    }
}

void CliCommunityTest::help()
{
    QFETCH(QString, command);
    // Run without the demo provider, since help has to work with no provider given.
    const Run run = runSorvane({command, u"--help"_s});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(u"sorvane "_s + command), qPrintable(run.out));
    const Run listed = runSorvane({u"--help"_s});
    // In the general help a command stands after two spaces at the start of its line and is
    // followed by a space. The spaces matter: without the last one the line for events would also
    // satisfy the search for event, and without the first two reset-progress would do for
    // progress.
    QVERIFY(listed.out.contains(u"\n  "_s + command + u' '));
}

// Compares the forum tree in two forms: the table flattens it and indents the names, the JSON
// nests each forum's sub-forums under children.
void CliCommunityTest::forums()
{
    const Run table = m_demo.run({u"forums"_s});
    QCOMPARE(table.status, 0);
    const Table rows = Table::read(table.out);
    QVERIFY(rows.aligned);
    // Each forum is followed directly by its own sub-forums before the next one at its level. That
    // is why 4 and 5 stand between 2 and 3.
    QCOMPARE(rows.column(u"ID"_s),
             (QStringList{u"1"_s, u"2"_s, u"4"_s, u"5"_s, u"3"_s, u"6"_s, u"7"_s, u"8"_s}));
    // Sub-forums one step deeper than their forum.
    QVERIFY2(table.out.contains(u"\n4     \u21b3 Installing"_s), qPrintable(table.out));
    QCOMPARE(rows.column(u"Sub-forums"_s).first(), u"2"_s);
    // The topics of each forum, as the data file holds them.
    const auto topics = dataRecords(u"topics.xml"_s, u"topic"_s);
    // Counts the records whose forumId is this very forum, so topics in its sub-forums do not add
    // to it. The number is returned as text because table cells are text.
    const auto inForum = [&topics](const QString &forum) {
        return QString::number(std::count_if(topics.cbegin(), topics.cend(), [&](const auto &t) {
            return t.value(u"forumId"_s) == forum;
        }));
    };
    // Goes through every row, so a forum without topics must show 0 and not an empty cell.
    for (qsizetype i = 0; i < rows.rows.size(); ++i) {
        QCOMPARE(rows.column(u"Topics"_s).at(i), inForum(rows.column(u"ID"_s).at(i)));
    }

    const Run json = m_demo.run({u"--json"_s, u"forums"_s});
    QCOMPARE(json.status, 0);
    // The first child of the first forum is Help, which has two sub-forums itself, so the nesting
    // is checked two levels down.
    const QJsonArray help = json.data().at(0).toObject().value(u"children"_s).toArray();
    QCOMPARE(help.at(0).toObject().value(u"name"_s).toString(), u"Help"_s);
    QCOMPARE(help.at(0).toObject().value(u"children"_s).toArray().size(), 2);
}

// Each row gives the forum with its options and the ids expected, in order. The first row has no
// --sort, so it fixes the default order: topic 104 comes before the older 103.
void CliCommunityTest::topics_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("newest first") << QStringList{u"4"_s} << QStringList{u"104"_s, u"103"_s};
    QTest::newRow("by subject") << QStringList{u"8"_s, u"--sort"_s, u"alpha"_s}
                                << QStringList{u"109"_s, u"110"_s};
    QTest::newRow("searched") << QStringList{u"5"_s, u"--search"_s, u"cursor"_s}
                              << QStringList{u"105"_s};
    QTest::newRow("by description")
        << QStringList{u"7"_s, u"--description"_s, u"pointers"_s} << QStringList{u"108"_s};
    // One topic to a page, so a single id comes back, whatever else the forum holds.
    QTest::newRow("a page") << QStringList{u"3"_s, u"--pagesize"_s, u"1"_s, u"--page"_s, u"1"_s}
                            << QStringList{u"101"_s};
}

void CliCommunityTest::topics()
{
    QFETCH(QStringList, arguments);
    // This local list hides the fixture's function of the same name, which is why the last line
    // has to call it as ::ids.
    QFETCH(QStringList, ids);
    const Run run = m_demo.run(QStringList{u"topics"_s} + arguments);
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    QVERIFY(table.aligned);
    QCOMPARE(table.column(u"ID"_s), ids);
    // The same arguments again as JSON: both forms must give the same ids in the same order.
    const Run json = m_demo.run(QStringList{u"--json"_s, u"topics"_s} + arguments);
    QCOMPARE(::ids(json.data()), ids);
}

// Order counts here as well as content, since the whole ID column is compared. The first row gives
// no options and so fixes the default: every event, by its start date.
void CliCommunityTest::events_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("all, earliest first")
        << QStringList() << QStringList{u"5"_s, u"2"_s, u"1"_s, u"4"_s, u"3"_s, u"6"_s};
    // Both filters apply together: of the six events only 1 and 6 pass, and they keep the order
    // they have in the full list.
    QTest::newRow("in a country from a date")
        << QStringList{u"--country"_s, u"DE"_s, u"--from"_s, u"2024-05-01"_s}
        << QStringList{u"1"_s, u"6"_s};
    QTest::newRow("searched") << QStringList{u"--search"_s, u"typography"_s} << QStringList{u"3"_s};
    // Sorting comes before paging: with two to a page, the result is the first two names of the
    // alphabet and not two events picked by date and then sorted.
    QTest::newRow("alphabetical, one page")
        << QStringList{u"--sort"_s, u"alpha"_s, u"--pagesize"_s, u"2"_s}
        << QStringList{u"2"_s, u"1"_s};
}

void CliCommunityTest::events()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, ids);
    const Run run = m_demo.run(QStringList{u"events"_s} + arguments);
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    QVERIFY(table.aligned);
    QCOMPARE(table.column(u"ID"_s), ids);
}

void CliCommunityTest::oneEvent()
{
    const Run run = m_demo.run({u"event"_s, u"1"_s});
    QCOMPARE(run.status, 0);
    // The spaces are part of the check. Labels are padded so that each value starts after 14
    // characters: "Name:" takes 9 spaces, "End:" 10 and "venue:" 8.
    QVERIFY2(run.out.contains(u"Name:         Lantern Theme Sprint\n"_s), qPrintable(run.out));
    // The end date is read up to its offset; the other elements are shown under their names.
    QVERIFY2(run.out.contains(u"End:          2024-05-12\n"_s), qPrintable(run.out));
    QVERIFY2(run.out.contains(u"venue:        Old Mill, hall B\n"_s), qPrintable(run.out));

    const Run json = m_demo.run({u"--json"_s, u"event"_s, u"3"_s});
    QCOMPARE(json.status, 0);
    const QJsonObject event = json.json().value(u"data"_s).toObject();
    QCOMPARE(event.value(u"startDate"_s).toString(), u"2024-09-06"_s);
    QCOMPARE(event.value(u"country"_s).toString(), u"FR"_s);
    // Elements without a field of their own, shown under their names in the plain output, are
    // gathered in extendedAttributes in the JSON.
    QCOMPARE(event.value(u"extendedAttributes"_s).toObject().value(u"contact"_s).toString(),
             u"hello@quill-days.example.org"_s);
}

void CliCommunityTest::achievements()
{
    const Run run = m_demo.run({u"achievements"_s, u"1083"_s, u"--person"_s, u"demo"_s});
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    QVERIFY(table.aligned);
    QCOMPARE(table.column(u"ID"_s), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(table.column(u"Type"_s),
             (QStringList{u"flowing"_s, u"stepped"_s, u"namedsteps"_s, u"set"_s}));
    QCOMPARE(table.column(u"Progress"_s),
             (QStringList{u"1"_s, u"3"_s, u"adept"_s, u"short, walk"_s}));
    QCOMPARE(table.column(u"Depends on"_s).at(3), u"1, 2"_s);

    const Run json =
        m_demo.run({u"--json"_s, u"achievements"_s, u"1083"_s, u"4"_s, u"--person"_s, u"demo"_s});
    QCOMPARE(json.status, 0);
    QCOMPARE(json.data().size(), 1);
    const QJsonObject set = json.data().at(0).toObject();
    QCOMPARE(set.value(u"progress"_s).toArray(),
             QJsonArray::fromStringList({u"short"_s, u"walk"_s}));
    QCOMPARE(set.value(u"visibility"_s).toString(), u"secret"_s);

    // Without --person nobody's progress is asked for.
    const Run anonymous = m_demo.run({u"achievements"_s, u"1083"_s});
    QCOMPARE(Table::read(anonymous.out).column(u"Progress"_s),
             (QStringList{QString(), QString(), QString(), QString()}));
}

void CliCommunityTest::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("topics of an unknown forum")
        << QStringList{u"topics"_s, u"999"_s} << 4 << u"OCS status 101"_s;
    QTest::newRow("topics without a forum") << QStringList{u"topics"_s} << 2 << u"FORUM"_s;
    QTest::newRow("sort word topics do not know")
        << QStringList{u"topics"_s, u"4"_s, u"--sort"_s, u"high"_s} << 2 << u"new or alpha"_s;
    QTest::newRow("date in another form")
        << QStringList{u"events"_s, u"--from"_s, u"10.05.2024"_s} << 2 << u"2024-05-10"_s;
    QTest::newRow("unknown event") << QStringList{u"event"_s, u"99"_s} << 4 << u"OCS status 101"_s;
    QTest::newRow("event id ..") << QStringList{u"event"_s, u".."_s} << 2 << u"\"..\""_s;
    QTest::newRow("achievements of an unknown item")
        << QStringList{u"achievements"_s, u"4242"_s} << 4 << u"OCS status 101"_s;
    QTest::newRow("unknown type word")
        << QStringList{u"add-achievement"_s, u"1083"_s,   u"--name"_s, u"x"_s,
                       u"--type"_s,          u"Stepped"_s}
        << 2 << u"--type"_s;
    QTest::newRow("unknown visibility word")
        << QStringList{u"add-achievement"_s, u"1083"_s,  u"--name"_s, u"x"_s,
                       u"--visibility"_s,    u"hidden"_s}
        << 2 << u"--visibility"_s;
    QTest::newRow("progress without a value")
        << QStringList{u"progress"_s, u"3"_s} << 2 << u"VALUE"_s;
    QTest::newRow("post without a subject")
        << QStringList{u"post-topic"_s, u"8"_s, u"--message"_s, u"x"_s} << 2 << u"--subject"_s;
    QTest::newRow("write without an account")
        << QStringList{u"post-topic"_s, u"8"_s, u"--subject"_s, u"x"_s, u"--message"_s, u"y"_s} << 6
        << u"--user"_s;
}

void CliCommunityTest::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, error);
    const Run run = m_demo.run(arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY2(run.err.contains(error), qPrintable(run.err));
    // A failed command must leave the standard output empty, so that a script reading it does not
    // take an error for data.
    QVERIFY(run.out.isEmpty());
}

void CliCommunityTest::postTopic()
{
    const Run posted =
        m_demo.run(user + QStringList{u"post-topic"_s, u"7"_s, u"--subject"_s, u"Night palette"_s,
                                      u"--message"_s, u"Darker blues & greens?"_s},
                   login);
    QCOMPARE(posted.status, 0);
    QCOMPARE(posted.out, u"Posted the topic \"Night palette\" in forum 7.\n"_s);

    const Run json = m_demo.run({u"--json"_s, u"topics"_s, u"7"_s});
    const QJsonObject newest = json.data().at(0).toObject();
    QCOMPARE(newest.value(u"subject"_s).toString(), u"Night palette"_s);
    QCOMPARE(newest.value(u"content"_s).toString(), u"Darker blues & greens?"_s);
    QCOMPARE(newest.value(u"user"_s).toString(), demoUser);

    const Run refused = m_demo.run(user + QStringList{u"post-topic"_s, u"999"_s, u"--subject"_s,
                                                      u"x"_s, u"--message"_s, u"y"_s},
                                   login);
    QCOMPARE(refused.status, 4);
    QVERIFY(refused.err.contains(u"OCS status 101"_s));
}

void CliCommunityTest::achievementWrites()
{
    const Run added = m_demo.run(
        user + QStringList{u"--json"_s, u"add-achievement"_s, u"1001"_s, u"--name"_s,
                           u"Completist"_s, u"--type"_s, u"set"_s, u"--option"_s, u"dawn"_s,
                           u"--option"_s, u"dusk"_s, u"--depends"_s, u"5"_s, u"--points"_s, u"25"_s,
                           u"--image"_s, u"https://games.example.org/c.png"_s},
        login);
    QCOMPARE(added.status, 0);
    const QJsonObject record = added.json().value(u"data"_s).toObject();
    const QString id = record.value(u"id"_s).toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(record.value(u"options"_s).toArray(),
             QJsonArray::fromStringList({u"dawn"_s, u"dusk"_s}));
    // A web picture is kept as its address.
    QCOMPARE(record.value(u"image"_s).toString(), u"https://games.example.org/c.png"_s);

    // What the edit leaves out stays as it was.
    const Run edited = m_demo.run(
        user + QStringList{u"edit-achievement"_s, u"1001"_s, id, u"--points"_s, u"40"_s}, login);
    QCOMPARE(edited.status, 0);
    const Run shown = m_demo.run({u"--json"_s, u"achievements"_s, u"1001"_s, id});
    const QJsonObject after = shown.data().at(0).toObject();
    QCOMPARE(after.value(u"points"_s).toInt(), 40);
    QCOMPARE(after.value(u"name"_s).toString(), u"Completist"_s);
    QCOMPARE(after.value(u"options"_s).toArray().size(), 2);
    QCOMPARE(after.value(u"dependencies"_s).toArray(), QJsonArray::fromStringList({u"5"_s}));
    QCOMPARE(after.value(u"image"_s).toString(), u"https://games.example.org/c.png"_s);

    // The names reached of a set go as one field each.
    QCOMPARE(m_demo.run(user + QStringList{u"progress"_s, id, u"dusk"_s, u"dawn"_s}, login).status,
             0);
    const QStringList mine = {u"--person"_s, demoUser};
    const Run progress = m_demo.run(QStringList{u"achievements"_s, u"1001"_s, id} + mine);
    QCOMPARE(Table::read(progress.out).column(u"Progress"_s), QStringList{u"dusk, dawn"_s});
    QCOMPARE(m_demo.run(user + QStringList{u"progress"_s, id, u"--set"_s, u"dawn"_s}, login).status,
             0);
    const Run wrong = m_demo.run(user + QStringList{u"progress"_s, id, u"noon"_s}, login);
    QCOMPARE(wrong.status, 4);
    QVERIFY(wrong.err.contains(u"OCS status 103"_s));
    QCOMPARE(m_demo.run(user + QStringList{u"progress"_s, u"5"_s, u"6"_s}, login).status, 0);
    QCOMPARE(Table::read(m_demo.run(QStringList{u"achievements"_s, u"1001"_s, u"5"_s} + mine).out)
                 .column(u"Progress"_s),
             QStringList{u"6"_s});

    const Run reset = m_demo.run(user + QStringList{u"reset-progress"_s, id}, login);
    QCOMPARE(reset.status, 0);
    QCOMPARE(reset.out, u"Reset the progress of achievement %1.\n"_s.arg(id));
    const Run deleted =
        m_demo.run(user + QStringList{u"delete-achievement"_s, u"1001"_s, id}, login);
    QCOMPARE(deleted.status, 0);
    QCOMPARE(ids(m_demo.run({u"--json"_s, u"achievements"_s, u"1001"_s}).data()),
             QStringList{u"5"_s});
    const Run gone = m_demo.run(
        user + QStringList{u"edit-achievement"_s, u"1001"_s, id, u"--points"_s, u"1"_s}, login);
    QCOMPARE(gone.status, 4);
}

// No window system is needed, as a QCoreApplication is enough to start the program and read its
// output. The .moc file below holds the meta-object code of the class above, through which Qt Test
// finds the slots.
QTEST_GUILESS_MAIN(CliCommunityTest)
#include "tst_cli_community.moc"
