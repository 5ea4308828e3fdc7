#include "jobfixture.h"
#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include "recordreader_p.h"
#include "strictsuite.h"
#include <Sorvane/achievement.h>
#include <Sorvane/forum.h>
#include <Sorvane/listjob.h>
#include <Sorvane/topic.h>

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace Sorvane;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;
using Sorvane::Test::fetch;
using Sorvane::Test::ocsDocument;

namespace {

QDateTime utc(int hour, int minute = 0)
{
    return QDateTime(QDate(2010, 5, 21), QTime(hour, minute), QTimeZone::utc());
}

// The number of levels of the tree, following the first child.
int depth(const Forum &forum)
{
    int levels = 1;
    for (Forum level = forum; !level.children().isEmpty(); level = level.children().first()) {
        ++levels;
    }
    return levels;
}

// A forum nested `levels` deep, followed by a second top-level forum.
QString nestedForums(int levels)
{
    const QString open = QStringLiteral("<forum><id>f</id><children>");
    const QString close = QStringLiteral("</children></forum>");
    return ocsDocument(open.repeated(levels) % close.repeated(levels) %
                       QStringLiteral("<forum><id>next</id></forum>"));
}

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

} // namespace

class TestCommunityRecords : public QObject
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

    void forumTreeFromServer()
    {
        server.route("/ocs/v1/forum/list", HttpResponse::ocs(R"(
<forum>
  <id>1</id>
  <name>General</name>
  <description>Everything else</description>
  <date>2010-05-21T10:00:00+02:00</date>
  <icon>http://www.example.org/forum/icons/general.png</icon>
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
        QVERIFY(fetch<ListJob<Forum>>(server, platform, "ocs/v1/forum/list",
                                      [&](const ListJob<Forum> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);

        const Forum general = list.at(0);
        QVERIFY(general.isValid());
        QCOMPARE(general.id(), QStringLiteral("1"));
        QCOMPARE(general.name(), QStringLiteral("General"));
        QCOMPARE(general.description(), QStringLiteral("Everything else"));
        QCOMPARE(general.date(), utc(8));
        QCOMPARE(general.date().timeZone(), QTimeZone::utc());
        QCOMPARE(general.icon(),
                 QUrl(QStringLiteral("http://www.example.org/forum/icons/general.png")));
        // What the server counts, not the length of the list.
        QCOMPARE(general.childCount(), 3);
        // Read after the children.
        QCOMPARE(general.topics(), 57);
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

        QCOMPARE(list.at(1).id(), QStringLiteral("5"));
        QCOMPARE(list.at(1).childCount(), 0);
        QVERIFY(list.at(1).date().isNull());
    }

    void subForumsGoThroughTheVirtualReader()
    {
        CountingForumParser parser;
        const QList<Forum> list = parser.parseList(ocsDocument(QStringLiteral(
            "<forum><id>1</id><children><forum><id>2</id><children><forum><id>3</id></forum>"
            "</children></forum><forum><id>4</id></forum></children></forum>")));
        QCOMPARE(list.size(), 1);
        QCOMPARE(parser.calls, 4);
    }

    void forumNesting_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("readLevels");
        QTest::addColumn<bool>("error");

        QTest::newRow("at the bound") << Xml::MaxNesting << Xml::MaxNesting << false;
        QTest::newRow("one past the bound") << Xml::MaxNesting + 1 << Xml::MaxNesting << true;
        QTest::newRow("far past the bound") << 20000 << Xml::MaxNesting << true;
    }

    // A hostile answer nested without end must stop reading instead of exhausting the stack.
    void forumNesting()
    {
        QFETCH(int, levels);
        QFETCH(int, readLevels);
        QFETCH(bool, error);

        if (error) {
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^parseList\\(\\):: XML Error: ")));
        }
        const QList<Forum> list = Forum::Parser().parseList(nestedForums(levels));
        QCOMPARE(list.size(), error ? 1 : 2);
        QCOMPARE(depth(list.first()), readLevels);
    }

    void topicListFromServer()
    {
        server.route("/ocs/v1/forum/topics/list", HttpResponse::ocs(R"(
<topic>
  <id>77</id>
  <forumId>5</forumId>
  <user>frank</user>
  <date>2010-05-21T10:00:00-03:00</date>
  <subject>Release plans</subject>
  <content>When is the next release &lt;due&gt;?</content>
  <comments>4</comments>
</topic>
<topic><id>78</id><forumid>5</forumid><comments>lots</comments><date>soon</date></topic>)",
                                                                    100, "", 2, 10));
        QList<Topic> list;
        QVERIFY(fetch<ListJob<Topic>>(server, platform, "ocs/v1/forum/topics/list",
                                      [&](const ListJob<Topic> &job) { list = job.itemList(); }));
        QCOMPARE(list.size(), 2);

        const Topic topic = list.at(0);
        QVERIFY(topic.isValid());
        QCOMPARE(topic.id(), QStringLiteral("77"));
        QCOMPARE(topic.forumId(), QStringLiteral("5"));
        QCOMPARE(topic.user(), QStringLiteral("frank"));
        QCOMPARE(topic.date(), utc(13));
        QCOMPARE(topic.date().timeZone(), QTimeZone::utc());
        QCOMPARE(topic.subject(), QStringLiteral("Release plans"));
        QCOMPARE(topic.content(), QStringLiteral("When is the next release <due>?"));
        QCOMPARE(topic.comments(), 4);

        // The element name has a capital I; the lower-case spelling is not the field.
        QVERIFY(list.at(1).forumId().isEmpty());
        QCOMPARE(list.at(1).comments(), 0);
        QVERIFY(!list.at(1).date().isValid());
    }

    void achievementListFromServer()
    {
        server.route("/ocs/v1/achievements/content/12", HttpResponse::ocs(R"(
<achievement>
  <id>5</id>
  <content_id>12</content_id>
  <name>Collector</name>
  <description>Find all three gems</description>
  <explanation>They are hidden in the first level</explanation>
  <points>10</points>
  <image>http://www.example.org/achievements/5.png</image>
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
            server, platform, "ocs/v1/achievements/content/12",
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
                 QUrl(QStringLiteral("http://www.example.org/achievements/5.png")));
        QCOMPARE(achievement.dependencies(),
                 (QList<QString>{QStringLiteral("3"), QStringLiteral("4")}));
        QCOMPARE(achievement.visibility(), Achievement::Secret);
        QCOMPARE(achievement.type(), Achievement::Set);
        QCOMPARE(achievement.options(),
                 (QList<QString>{QStringLiteral("ruby"), QStringLiteral("jade"),
                                 QStringLiteral("opal")}));
        QCOMPARE(achievement.steps(), 3);
        QCOMPARE(achievement.progress(),
                 QVariant(QStringList{QStringLiteral("ruby"), QStringLiteral("opal")}));

        const Achievement unknownWords = list.at(1);
        QCOMPARE(unknownWords.points(), 0);
        QCOMPARE(unknownWords.visibility(), Achievement::Visible);
        QCOMPARE(unknownWords.type(), Achievement::Flowing);
        QVERIFY(!unknownWords.progress().isValid());
    }

    void achievementProgress_data()
    {
        QTest::addColumn<QString>("children");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("flowing") << "<type>flowing</type><progress>0.75</progress>"
                                 << QVariant(0.75f);
        QTest::newRow("no type is flowing") << "<progress>0.5</progress>" << QVariant(0.5f);
        QTest::newRow("flowing not a number")
            << "<type>flowing</type><progress>half</progress>" << QVariant(0.0f);
        QTest::newRow("stepped") << "<type>stepped</type><progress>3</progress>" << QVariant(3);
        QTest::newRow("stepped not a number")
            << "<type>stepped</type><progress>3.5</progress>" << QVariant(0);
        QTest::newRow("named steps") << "<type>namedsteps</type><progress>level two</progress>"
                                     << QVariant(QStringLiteral("level two"));
        QTest::newRow("progress before type")
            << "<progress>level two</progress><type>namedsteps</type>" << QVariant(0.0f);
        QTest::newRow("set") << "<type>set</type><progress><reached>a</reached><other>x</other>"
                                "<reached>b</reached><reached>c</reached></progress>"
                             << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                     QStringLiteral("c")});
        QTest::newRow("set reached nothing")
            << "<type>set</type><progress/>" << QVariant(QStringList());
        QTest::newRow("repeated progress")
            << "<type>stepped</type><progress>1</progress><progress>2</progress>" << QVariant(2);
    }

    void achievementProgress()
    {
        QFETCH(QString, children);
        QFETCH(QVariant, expected);

        const QList<Achievement> list = Achievement::Parser().parseList(ocsDocument(
            QStringLiteral("<achievement>") % children % QStringLiteral("</achievement>")));
        QCOMPARE(list.size(), 1);
        const QVariant progress = list.first().progress();
        QCOMPARE(progress.metaType(), expected.metaType());
        QCOMPARE(progress, expected);
    }

    void achievementTypeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("type");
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
        achievement.removeOption(QStringLiteral("a"));
        QCOMPARE(achievement.options(), (QList<QString>{QStringLiteral("b"), QStringLiteral("a")}));
        achievement.removeOption(QStringLiteral("A"));
        QCOMPARE(achievement.options().size(), 2);

        achievement.addDependency(QStringLiteral("7"));
        achievement.addDependency(QStringLiteral("7"));
        achievement.removeDependency(QStringLiteral("9"));
        QCOMPARE(achievement.dependencies(),
                 (QList<QString>{QStringLiteral("7"), QStringLiteral("7")}));

        // A copy keeps its lists when the original changes.
        const Achievement copy = achievement;
        achievement.removeDependency(QStringLiteral("7"));
        QCOMPARE(copy.dependencies().size(), 2);
        QCOMPARE(achievement.dependencies().size(), 1);
    }

    void repeatedAchievementListReplaces()
    {
        const QList<Achievement> list = Achievement::Parser().parseList(ocsDocument(QStringLiteral(
            "<achievement><options><option>a</option></options><options><option>b</option>"
            "</options><achievement_id>9</achievement_id></achievement>")));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().options(), QList<QString>{QStringLiteral("b")});
        QVERIFY(list.first().dependencies().isEmpty());
    }

private:
    OcsServer server;
    QtPlatformDependent platform;
};

QTEST_GUILESS_MAIN(TestCommunityRecords)
#include "tst_communityrecords.moc"
