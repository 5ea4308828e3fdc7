// The community operations of Provider as they reach the server (method, path, query, headers and
// body bytes of every operation), the cases in which they build no job, and what their answers
// give: forum trees, topic pages, filtered event lists, achievements of every kind.

#include "jobfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include "wirefixture.h"
#include <Sorvane/achievement.h>
#include <Sorvane/event.h>
#include <Sorvane/forum.h>
#include <Sorvane/itemdeletejob.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/itempostjob.h>
#include <Sorvane/itemputjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/topic.h>

#include <memory>
#include <QTest>
#include <QTimeZone>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Fixes the zone to UTC so that the expected text is the same on every machine: utc(10) is the
// moment that stamp spells out. The hour must lie within 0 to 23, as QTime is invalid outside that
// range.
QDateTime utc(int hour) { return QDateTime(QDate(2010, 5, 21), QTime(hour, 0), QTimeZone::utc()); }

// "2010-05-21T10:00:00+00:00", as a form value: ISO 8601 with the offset written out.
const QByteArray stamp = "2010-05-21T10%3A00%3A00%2B00%3A00";

// Sets every field that collectorBody lists, and also an id, a content id and a progress that it
// does not list. The add and edit rows thereby check that these three stay out of the body. A
// change to a listed field has to be made in both places.
Achievement collector()
{
    Achievement achievement;
    achievement.setId(QStringLiteral("5"));
    achievement.setContentId(QStringLiteral("12"));
    achievement.setName(QStringLiteral("Collector"));
    achievement.setDescription(QStringLiteral("Find the gems"));
    // The ampersand would end the form field if it went out bare, so the body must carry it as
    // %26.
    achievement.setExplanation(QStringLiteral("Look & see"));
    achievement.setPoints(10);
    achievement.setImage(QUrl(QStringLiteral("http://games.example.org/a/5.png")));
    achievement.setDependencies({QStringLiteral("7"), QStringLiteral("9")});
    achievement.setVisibility(Achievement::Secret);
    achievement.setType(Achievement::Set);
    achievement.setOptions({QStringLiteral("ruby"), QStringLiteral("opal")});
    achievement.setSteps(3);
    achievement.setProgress(QStringList{QStringLiteral("ruby")});
    return achievement;
}

// The fields are in alphabetical order of their names, whatever the order of the setters. Blanks
// are written as %20 and the brackets of indexed names as %5B and %5D. The two enum values appear
// as words, Set as "set" and Secret as "secret".
const QByteArray collectorBody =
    "dependencies%5B0%5D=7&dependencies%5B1%5D=9&description=Find%20the%20gems"
    "&explanation=Look%20%26%20see&image=http%3A%2F%2Fgames.example.org%2Fa%2F5.png"
    "&name=Collector&options%5B0%5D=ruby&options%5B1%5D=opal&points=10&steps=3&type=set"
    "&visibility=secret";

// Leaves all but the picture at its default, so that emptyFields() can supply the rest of the
// expected body.
Achievement withImage(const QUrl &image)
{
    Achievement achievement;
    achievement.setImage(image);
    return achievement;
}

// The body of an achievement in which at most the picture was set. The argument is spliced in as
// it stands, so it must already be percent-encoded. Empty lists give no indexed fields, hence no
// dependencies or options here, while empty texts and zero numbers keep their names.
QByteArray emptyFields(const QByteArray &image)
{
    return "description=&explanation=&image=" + image +
           "&name=&points=0&steps=0&type=flowing&visibility=visible";
}

// Has no numeric status code anywhere, which is why oldAnswerForm() expects statusCode() to be 0.
// The HTTP status is 200, so the success has to be read from the word "ok".
HttpResponse oldFormAnswer()
{
    return HttpResponse::text(200,
                              "<?xml version=\"1.0\"?>\n<ocs><status>ok</status>"
                              "<message></message></ocs>",
                              "text/xml");
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot that has a partner
// named with _data once for each row of that table, so the two names must change together. The
// service fixture comes from the base class and pairs a local server with a provider that talks to
// it.
class CommunityOperationsTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void requests_data();
    // Needs no body of its own: the columns come from addWireColumns(), the rows from wireRow(),
    // and checkWireRow() takes the service to run the current row against.
    void requests() { checkWireRow(service); }
    void queryValuesArriveUnchanged();
    void thousandDependencies();
    void noJob_data();
    void noJob();
    void emptyIds_data();
    void emptyIds();
    void putAndDeleteNeedTheSecondRevision();

    void forumTree();
    void topicPages();
    void eventsFiltered();
    void achievementsOfEveryType();
    void writesAnswered();
    void failuresKeepTheirReason_data();
    void failuresKeepTheirReason();
    void oldAnswerForm();
    void refusedCredentials();
    void listWithoutTotal();
};

// Each row gives a name, the call, the HTTP method, the path, the query and the body. The last two
// may be left out, and {} stands for an empty query before a body. The expected texts are in
// encoded form, so the order of the fields and their escaping count as much as the values.
void CommunityOperationsTest::requests_data()
{
    // Qt Test needs the columns before the first row is added.
    addWireColumns();
    // Forums and topics.
    wireRow(
        "forums", [](Provider &p) { return p.requestForums(0, 10); }, "GET", "/ocs/v1/forum/list",
        "page=0&pagesize=10");
    // 4294967295 is the largest unsigned 32-bit number. Passed through a signed int on its way it
    // would arrive as -1.
    wireRow(
        "forums, largest page", [](Provider &p) { return p.requestForums(4294967295u, 1); }, "GET",
        "/ocs/v1/forum/list", "page=4294967295&pagesize=1");
    // Empty search texts are still sent as names without a value. The event list differs: there an
    // empty search or country is left out.
    wireRow(
        "topics, alphabetical",
        [](Provider &p) {
            return p.requestTopics(QStringLiteral("5"), QString(), QString(),
                                   Provider::SortAlphabetical, 0, 10);
        },
        "GET", "/ocs/v1/forum/topics/list",
        "forum=5&search=&description=&sortmode=alpha&page=0&pagesize=10");
    wireRow(
        "topics, newest, searched",
        [](Provider &p) {
            return p.requestTopics(QStringLiteral("5"), QStringLiteral("gems"),
                                   QStringLiteral("hidden"), Provider::SortNewest, 2, 25);
        },
        "GET", "/ocs/v1/forum/topics/list",
        "forum=5&search=gems&description=hidden&sortmode=new&page=2&pagesize=25");
    // Only the alphabetical and newest modes have a word on the wire. For the others the name
    // itself is missing, not just its value. The page of -1 and the size of 0 go out as given,
    // without being corrected.
    wireRow(
        "topics, highest rated sends no sortmode",
        [](Provider &p) {
            return p.requestTopics(QString(), QString(), QString(), Provider::SortHighestRated, -1,
                                   0);
        },
        "GET", "/ocs/v1/forum/topics/list", "forum=&search=&description=&page=-1&pagesize=0");
    wireRow(
        "topics, most downloaded sends no sortmode",
        [](Provider &p) {
            return p.requestTopics(QStringLiteral("5"), QString(), QString(),
                                   Provider::SortMostDownloaded, 0, 10);
        },
        "GET", "/ocs/v1/forum/topics/list", "forum=5&search=&description=&page=0&pagesize=10");
    // A number that matches no enumerator is treated like a mode without a word: the request is
    // still made, only without sortmode.
    wireRow(
        "topics, a mode outside the four",
        [](Provider &p) {
            return p.requestTopics(QStringLiteral("5"), QString(), QString(), Provider::SortMode(7),
                                   0, 10);
        },
        "GET", "/ocs/v1/forum/topics/list", "forum=5&search=&description=&page=0&pagesize=10");
    // The arguments come as forum, subject, content, but the body lists them by name: content,
    // forum, subject.
    wireRow(
        "post topic",
        [](Provider &p) {
            return p.postTopic(QStringLiteral("5"), QStringLiteral("hi"), QStringLiteral("text"));
        },
        "POST", "/ocs/v1/forum/topic/add", {}, "content=text&forum=5&subject=hi");
    // Empty texts do not stop the job, and each keeps its name in the body. This is unlike an
    // empty id that belongs in a path, which emptyIds_data() expects to be refused.
    wireRow(
        "post topic, every field empty",
        [](Provider &p) { return p.postTopic(QString(), QString(), QString()); }, "POST",
        "/ocs/v1/forum/topic/add", {}, "content=&forum=&subject=");
    // Events.
    wireRow(
        "event", [](Provider &p) { return p.requestEvent(QStringLiteral("31")); }, "GET",
        "/ocs/v1/event/data/31");
    // The slashes and the question mark are escaped, so the id can neither add path segments nor
    // begin a query. The dots stay as they are, since within a longer segment they mean nothing
    // special. An id that consists of dots alone is refused instead, see noJob_data().
    wireRow(
        "event id is one segment",
        [](Provider &p) { return p.requestEvent(QStringLiteral("31/../x?y")); }, "GET",
        "/ocs/v1/event/data/31%2F..%2Fx%3Fy");
    // With a single id requestEvent() asks for one event, with six arguments for a list. The empty
    // country and search and the mode without a word all vanish from the query, leaving only the
    // date and the paging.
    wireRow(
        "events from a date, most downloaded",
        [](Provider &p) {
            return p.requestEvent(QString(), QString(), QDate(2011, 8, 6),
                                  Provider::SortMostDownloaded, 0, 10);
        },
        "GET", "/ocs/v1/event/data", "startat=2011-08-06&page=0&pagesize=10");
    // An invalid QDate does not drop startat but sends it empty. The query has its own fixed
    // order, with search before country, although the call takes the country first.
    wireRow(
        "events in a country, alphabetical, no date",
        [](Provider &p) {
            return p.requestEvent(QStringLiteral("DE"), QStringLiteral("lantern"), QDate(),
                                  Provider::SortAlphabetical, 2, 5);
        },
        "GET", "/ocs/v1/event/data",
        "search=lantern&sortmode=alpha&country=DE&startat=&page=2&pagesize=5");
    // A negative page size is passed on unchanged.
    wireRow(
        "events, newest",
        [](Provider &p) {
            return p.requestEvent(QString(), QString(), QDate(2012, 1, 31), Provider::SortNewest, 0,
                                  -3);
        },
        "GET", "/ocs/v1/event/data", "sortmode=new&startat=2012-01-31&page=0&pagesize=-3");
    // Achievements.
    wireRow(
        "achievements of a content item",
        [](Provider &p) {
            return p.requestAchievements(QStringLiteral("12"), QString(),
                                         QStringLiteral("mara.quill"));
        },
        "GET", "/ocs/v1/achievements/content/12", "user_id=mara.quill");
    // The user id is sent even when it is empty, as "user_id=".
    wireRow(
        "one achievement: two ids, two segments",
        [](Provider &p) {
            return p.requestAchievements(QStringLiteral("12"), QStringLiteral("5"), QString());
        },
        "GET", "/ocs/v1/achievements/content/12/5", "user_id=");
    wireRow(
        "add achievement",
        [](Provider &p) { return p.addNewAchievement(QStringLiteral("12"), collector()); }, "POST",
        "/ocs/v1/achievements/content/12", {}, collectorBody);
    wireRow(
        "add achievement, every field empty",
        [](Provider &p) { return p.addNewAchievement(QStringLiteral("12"), Achievement()); },
        "POST", "/ocs/v1/achievements/content/12", {}, emptyFields(""));
    // A file URL is reduced to its local path, here /tmp/a.png, and its slashes are then escaped
    // as in any form value.
    wireRow(
        "add achievement, local picture as its path",
        [](Provider &p) {
            return p.addNewAchievement(QStringLiteral("12"),
                                       withImage(QUrl(QStringLiteral("file:///tmp/a.png"))));
        },
        "POST", "/ocs/v1/achievements/content/12", {}, emptyFields("%2Ftmp%2Fa.png"));
    // Enum values without a word keep their names in the body with nothing after the equals sign,
    // whereas an unknown sort mode loses its name too. The body is written out here because
    // emptyFields() always says flowing and visible.
    wireRow(
        "add achievement, value outside the words",
        [](Provider &p) {
            Achievement achievement;
            achievement.setType(Achievement::Type(9));
            achievement.setVisibility(Achievement::Visibility(-1));
            return p.addNewAchievement(QStringLiteral("12"), achievement);
        },
        "POST", "/ocs/v1/achievements/content/12", {},
        "description=&explanation=&image=&name=&points=0&steps=0&type=&visibility=");
    // The path for editing has "achievement" in the singular, while adding and listing use
    // "achievements". The body is the same as for adding.
    wireRow(
        "edit achievement",
        [](Provider &p) {
            return p.editAchievement(QStringLiteral("12"), QStringLiteral("5"), collector());
        },
        "PUT", "/ocs/v1/achievement/content/12/5", {}, collectorBody);
    // The blank is escaped twice: the URL writes it as %20, and the form value then turns the
    // percent sign into %25, which gives %2520. Decoded once by the server, the value is again the
    // URL with a%20b.png.
    wireRow(
        "edit achievement, web picture kept as its URL",
        [](Provider &p) {
            return p.editAchievement(
                QStringLiteral("12"), QStringLiteral("5"),
                withImage(QUrl(QStringLiteral("https://games.example.org/a b.png"))));
        },
        "PUT", "/ocs/v1/achievement/content/12/5", {},
        emptyFields("https%3A%2F%2Fgames.example.org%2Fa%2520b.png"));
    // Both lists need more than ten entries for this check. Sorted as text, index 10 would come
    // between 1 and 2. The field names themselves still follow the alphabet, so all dependencies
    // precede the description.
    wireRow(
        "edit achievement, twelve options in numeric order",
        [](Provider &p) {
            Achievement achievement;
            QStringList options;
            for (int i = 0; i < 12; ++i) {
                options.append(QStringLiteral("o%1").arg(i));
            }
            achievement.setOptions(options);
            achievement.setDependencies(
                {QStringLiteral("d0"), QStringLiteral("d1"), QStringLiteral("d2"),
                 QStringLiteral("d3"), QStringLiteral("d4"), QStringLiteral("d5"),
                 QStringLiteral("d6"), QStringLiteral("d7"), QStringLiteral("d8"),
                 QStringLiteral("d9"), QStringLiteral("d10")});
            return p.editAchievement(QStringLiteral("12"), QStringLiteral("5"), achievement);
        },
        "PUT", "/ocs/v1/achievement/content/12/5", {},
        "dependencies%5B0%5D=d0&dependencies%5B1%5D=d1&dependencies%5B2%5D=d2"
        "&dependencies%5B3%5D=d3&dependencies%5B4%5D=d4&dependencies%5B5%5D=d5"
        "&dependencies%5B6%5D=d6&dependencies%5B7%5D=d7&dependencies%5B8%5D=d8"
        "&dependencies%5B9%5D=d9&dependencies%5B10%5D=d10"
        "&description=&explanation=&image=&name="
        "&options%5B0%5D=o0&options%5B1%5D=o1&options%5B2%5D=o2&options%5B3%5D=o3"
        "&options%5B4%5D=o4&options%5B5%5D=o5&options%5B6%5D=o6&options%5B7%5D=o7"
        "&options%5B8%5D=o8&options%5B9%5D=o9&options%5B10%5D=o10&options%5B11%5D=o11"
        "&points=0&steps=0&type=flowing&visibility=visible");
    // Deleting goes through the progress path with two ids, and resetting a progress uses the same
    // path with one. Losing a segment would therefore turn one operation into the other.
    wireRow(
        "delete achievement",
        [](Provider &p) { return p.deleteAchievement(QStringLiteral("12"), QStringLiteral("5")); },
        "DELETE", "/ocs/v1/achievements/progress/12/5");
    // The progress is passed as a QVariant, and the type it holds decides how it is written. This
    // row and the next three go through whole number, float, text and list.
    wireRow(
        "progress, steps",
        [](Provider &p) { return p.setAchievementProgress(QStringLiteral("5"), 3, utc(10)); },
        "POST", "/ocs/v1/achievements/progress/5", {}, "progress=3&timestamp=" + stamp);
    // 0.75 has an exact binary form, so the float prints without stray digits.
    wireRow(
        "progress, flowing",
        [](Provider &p) { return p.setAchievementProgress(QStringLiteral("5"), 0.75f, utc(10)); },
        "POST", "/ocs/v1/achievements/progress/5", {}, "progress=0.75&timestamp=" + stamp);
    wireRow(
        "progress, named step",
        [](Provider &p) {
            return p.setAchievementProgress(QStringLiteral("5"), QStringLiteral("level two"),
                                            utc(10));
        },
        "POST", "/ocs/v1/achievements/progress/5", {}, "progress=level%20two&timestamp=" + stamp);
    // A list gives one indexed field per name and no plain progress field.
    wireRow(
        "progress, set reached as indexed fields",
        [](Provider &p) {
            return p.setAchievementProgress(
                QStringLiteral("5"), QStringList{QStringLiteral("ruby"), QStringLiteral("opal")},
                utc(10));
        },
        "POST", "/ocs/v1/achievements/progress/5", {},
        "progress%5B0%5D=ruby&progress%5B1%5D=opal&timestamp=" + stamp);
    // Eleven names reach index 10, which has to follow 9 and not 1.
    wireRow(
        "progress, eleven names reached in numeric order",
        [](Provider &p) {
            QStringList reached;
            for (int i = 0; i < 11; ++i) {
                reached.append(QStringLiteral("s%1").arg(i));
            }
            return p.setAchievementProgress(QStringLiteral("5"), reached, utc(10));
        },
        "POST", "/ocs/v1/achievements/progress/5", {},
        "progress%5B0%5D=s0&progress%5B1%5D=s1&progress%5B2%5D=s2&progress%5B3%5D=s3"
        "&progress%5B4%5D=s4&progress%5B5%5D=s5&progress%5B6%5D=s6&progress%5B7%5D=s7"
        "&progress%5B8%5D=s8&progress%5B9%5D=s9&progress%5B10%5D=s10&timestamp=" +
            stamp);
    // An offset of 3600 seconds is written as +01:00 beside the unchanged local time 11:28:46,
    // with no conversion to UTC. The plus sign must go out as %2B, because a bare plus in a form
    // value stands for a blank.
    wireRow(
        "progress, time with its offset",
        [](Provider &p) {
            return p.setAchievementProgress(
                QStringLiteral("5"), 1,
                QDateTime(QDate(2027, 1, 3), QTime(11, 28, 46), Qt::OffsetFromUTC, 3600));
        },
        "POST", "/ocs/v1/achievements/progress/5", {},
        "progress=1&timestamp=2027-01-03T11%3A28%3A46%2B01%3A00");
    // The offset is -5 * 3600 - 1800 = -19800 seconds, which is -05:30: the half hour has to count
    // in the same direction as the hours. The minus sign needs no escaping.
    wireRow(
        "progress, time in a zone west of UTC",
        [](Provider &p) {
            return p.setAchievementProgress(
                QStringLiteral("5"), 1,
                QDateTime(QDate(2027, 7, 3), QTime(8, 5), QTimeZone(-5 * 3600 - 1800)));
        },
        "POST", "/ocs/v1/achievements/progress/5", {},
        "progress=1&timestamp=2027-07-03T08%3A05%3A00-05%3A30");
    // An empty list has no entry to index, so no progress field is sent at all and the time stands
    // alone.
    wireRow(
        "progress, set reached nothing",
        [](Provider &p) {
            return p.setAchievementProgress(QStringLiteral("5"), QStringList(), utc(10));
        },
        "POST", "/ocs/v1/achievements/progress/5", {}, "timestamp=" + stamp);
    // An invalid QVariant is not the same as an empty list: it sends the progress field without a
    // value. An invalid time likewise leaves the timestamp empty.
    wireRow(
        "progress, none and no time",
        [](Provider &p) {
            return p.setAchievementProgress(QStringLiteral("5"), QVariant(), QDateTime());
        },
        "POST", "/ocs/v1/achievements/progress/5", {}, "progress=&timestamp=");
    // The path is that of setting a progress. Only the HTTP method tells the two apart.
    wireRow(
        "reset progress",
        [](Provider &p) { return p.resetAchievementProgress(QStringLiteral("5")); }, "DELETE",
        "/ocs/v1/achievements/progress/5");
}

// Sends one text full of characters with a meaning in a query through each text parameter, and
// compares what the server decodes. An unescaped ampersand would cut the value short, a percent
// sign would begin an escape, and a plus could be read as a blank.
void CommunityOperationsTest::queryValuesArriveUnchanged()
{
    const QString text = QStringLiteral("c++ & 100% = wins?");
    const HttpRequest topics =
        send(service, service.provider.requestTopics(text, text, text, Provider::SortNewest, 0, 1));
    QCOMPARE(topics.queryValue(QStringLiteral("forum")), text);
    QCOMPARE(topics.queryValue(QStringLiteral("search")), text);
    QCOMPARE(topics.queryValue(QStringLiteral("description")), text);
    // The server keeps the requests it has received, so they are dropped before the next operation
    // is sent.
    service.server.clearRequests();
    const HttpRequest events = send(
        service, service.provider.requestEvent(text, text, QDate(), Provider::SortNewest, 0, 1));
    QCOMPARE(events.queryValue(QStringLiteral("search")), text);
    QCOMPARE(events.queryValue(QStringLiteral("country")), text);
    service.server.clearRequests();
    const HttpRequest achievements =
        send(service, service.provider.requestAchievements(QStringLiteral("12"), QString(), text));
    QCOMPARE(achievements.queryValue(QStringLiteral("user_id")), text);
}

// The indexed fields go in numeric order, dependencies[2] before dependencies[10]; none is lost.
void CommunityOperationsTest::thousandDependencies()
{
    Achievement achievement;
    // Each value equals its index, so the loop at the end can derive both the expected name and
    // the expected value from one counter.
    for (int i = 0; i < 1000; ++i) {
        achievement.addDependency(QString::number(i));
    }
    const HttpRequest request =
        send(service, service.provider.addNewAchievement(QStringLiteral("12"), achievement));
    QList<std::pair<QString, QString>> dependencies;
    // Walks the fields in the order the request gives them and keeps that order, so the comparison
    // by position below also checks the sequence.
    for (const auto &field : request.formFields()) {
        if (field.first.startsWith(QLatin1String("dependencies["))) {
            dependencies.append(field);
        }
    }
    // A failed QCOMPARE leaves the function, so the loop below runs only over a complete list.
    QCOMPARE(dependencies.size(), 1000);
    for (qsizetype i = 0; i < dependencies.size(); ++i) {
        QCOMPARE(dependencies.at(i).first, QStringLiteral("dependencies[%1]").arg(i));
        QCOMPARE(dependencies.at(i).second, QString::number(i));
    }
}

// Ids that are a lone "." or ".." cannot be carried in a path. Software that resolves the path
// removes them as dot segments, so event/data/.. would end up at event/. Escaping does not help,
// as an escaped dot counts as the same character. Such calls are expected to give no job.
void CommunityOperationsTest::noJob_data()
{
    QTest::addColumn<Operation>("operation");
    const QString dots = QStringLiteral("..");
    // The lambdas copy their texts because they run only after this function has returned. The
    // conversion to Operation is written out since the data must have exactly the type of the
    // column.
    QTest::newRow("event ..") << Operation([dots](Provider &p) { return p.requestEvent(dots); });
    QTest::newRow("achievements of content .") << Operation([](Provider &p) {
        return p.requestAchievements(QStringLiteral("."), QString(), QString());
    });
    QTest::newRow("achievement ..") << Operation([dots](Provider &p) {
        return p.requestAchievements(QStringLiteral("12"), dots, QString());
    });
    QTest::newRow("add to content ..")
        << Operation([dots](Provider &p) { return p.addNewAchievement(dots, Achievement()); });
    QTest::newRow("edit achievement ..") << Operation([dots](Provider &p) {
        return p.editAchievement(QStringLiteral("12"), dots, Achievement());
    });
    // Without an achievement id the path names the content item's set: the edit would replace
    // it, the delete would reset a progress.
    QTest::newRow("edit achievement without its id") << Operation([](Provider &p) {
        return p.editAchievement(QStringLiteral("12"), QString(), Achievement());
    });
    QTest::newRow("delete achievement without its id") << Operation(
        [](Provider &p) { return p.deleteAchievement(QStringLiteral("12"), QString()); });
    QTest::newRow("delete achievement of content ..") << Operation(
        [dots](Provider &p) { return p.deleteAchievement(dots, QStringLiteral("5")); });
    QTest::newRow("progress of ..") << Operation(
        [dots](Provider &p) { return p.setAchievementProgress(dots, 1, QDateTime()); });
    QTest::newRow("reset ..") << Operation(
        [dots](Provider &p) { return p.resetAchievementProgress(dots); });
}

// The provider is handed over apart from the service, which lets
// putAndDeleteNeedTheSecondRevision() use the same check with a provider of its own.
void CommunityOperationsTest::noJob()
{
    QFETCH(Operation, operation);
    QVERIFY(refuses(service, operation, service.provider));
}

// A required id that is empty would name the whole listing (event/data/) or another resource;
// an empty optional achievement id only leaves its segment out (see the wire table).
void CommunityOperationsTest::emptyIds_data()
{
    QTest::addColumn<Operation>("operation");
    const QString none;
    const QString id = QStringLiteral("5");
    QTest::newRow("event") << Operation([none](Provider &p) { return p.requestEvent(none); });
    QTest::newRow("achievements") << Operation(
        [none](Provider &p) { return p.requestAchievements(none, none, QStringLiteral("u")); });
    // The gap matters even though a second id follows: with the empty segment dropped, the path
    // achievements/content/5 would name content item 5 instead of achievement 5.
    QTest::newRow("achievements, only the second id")
        << Operation([none, id](Provider &p) { return p.requestAchievements(none, id, none); });
    QTest::newRow("add") << Operation(
        [none](Provider &p) { return p.addNewAchievement(none, Achievement()); });
    QTest::newRow("edit") << Operation(
        [none, id](Provider &p) { return p.editAchievement(none, id, Achievement()); });
    QTest::newRow("delete") << Operation(
        [none, id](Provider &p) { return p.deleteAchievement(none, id); });
    QTest::newRow("progress") << Operation(
        [none](Provider &p) { return p.setAchievementProgress(none, 1, QDateTime()); });
    QTest::newRow("reset") << Operation(
        [none](Provider &p) { return p.resetAchievementProgress(none); });
}

void CommunityOperationsTest::emptyIds()
{
    QFETCH(Operation, operation);
    // Held, so that a job built all the same is deleted unstarted and the check stays clean.
    const std::unique_ptr<BaseJob> job(operation(service.provider));
    QVERIFY(!job);
    // A null job alone would not show that nothing was sent on the way, so the server's count is
    // checked too.
    QCOMPARE(service.server.requestCount(), 0);
}

// Runs the operations over a platform of the first revision against the same local server. Those
// that need PUT or DELETE must be refused, while the same provider still carries out a POST and a
// GET.
void CommunityOperationsTest::putAndDeleteNeedTheSecondRevision()
{
    // Declared before the provider, which receives its address. Locals are destroyed in reverse
    // order, so the platform outlives the provider.
    FirstRevisionPlatform first;
    Provider provider = localProvider(&first, service.server.url(QStringLiteral("ocs/v1/")));
    const QString content = QStringLiteral("12");
    const QString id = QStringLiteral("5");
    // The local provider has to be passed here, since the one in the service does build these
    // jobs, as the wire table shows.
    QVERIFY(refuses(
        service, [&](Provider &p) { return p.editAchievement(content, id, collector()); },
        provider));
    QVERIFY(refuses(
        service, [&](Provider &p) { return p.deleteAchievement(content, id); }, provider));
    QVERIFY(refuses(
        service, [&](Provider &p) { return p.resetAchievementProgress(id); }, provider));
    // Counted at the platform itself, after all three refusals and before the first call that is
    // meant to go out.
    QCOMPARE(first.sentCount(), 0);
    // GET and POST need no more than the first revision.
    QCOMPARE(send(service, provider.addNewAchievement(content, collector())).method,
             QByteArray("POST"));
    service.server.clearRequests();
    QCOMPARE(send(service, provider.requestAchievements(content, id, QString())).method,
             QByteArray("GET"));
}

// Reads forums nested three levels deep. The result list holds only the top level, 1 and 5, and
// the others are reached through children().
void CommunityOperationsTest::forumTree()
{
    // The arguments after the data are the status code, the message, the total and the page size.
    // The total of 12 differs on purpose from the two records, so a count of what was read could
    // not pass for it.
    service.server.route("/ocs/v1/forum/list", HttpResponse::ocs(R"(
<forum><id>1</id><name>Games</name><childcount>1</childcount><topics>3</topics>
  <children>
    <forum><id>2</id><name>Puzzles</name><childcount>2</childcount><topics>2</topics>
      <children>
        <forum><id>3</id><name>Sliding</name><childcount>0</childcount><topics>1</topics></forum>
        <forum><id>4</id><name>Logic</name><childcount>0</childcount><topics>0</topics></forum>
      </children>
    </forum>
  </children>
</forum>
<forum><id>5</id><name>Art</name><childcount>0</childcount><topics>4</topics></forum>)",
                                                                 100, "", 12, 2));
    QList<Forum> forums;
    const JobOutcome outcome = runList(service.provider.requestForums(0, 2), forums);
    QVERIFY(outcome);
    // A true outcome does not mean success, as failuresKeepTheirReason() gets one along with a
    // StatusError. The error is therefore compared separately.
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    QCOMPARE(outcome.metadata.totalItems(), 12);
    QCOMPARE(outcome.metadata.itemsPerPage(), 2);
    QCOMPARE(idsOf(forums), (QStringList{QStringLiteral("1"), QStringLiteral("5")}));
    // value(0) gives an empty Forum when there are no children, so a lost level shows up as a
    // wrong name and not as an access out of range.
    const Forum puzzles = forums.at(0).children().value(0);
    QCOMPARE(puzzles.name(), QStringLiteral("Puzzles"));
    QCOMPARE(idsOf(puzzles.children()), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
    QCOMPARE(puzzles.children().at(0).topics(), 1);
}

// Fetches the pages one after another and joins them, to see that the page number reaches the
// server and that no topic is lost or read twice at the seams.
void CommunityOperationsTest::topicPages()
{
    // The server pages through 23 topics, ten at a time.
    service.server.route("GET", "/ocs/v1/forum/topics/list", [](const HttpRequest &request) {
        const int page = request.queryValue(QStringLiteral("page")).toInt();
        QByteArray data;
        // For page 2 this runs from 20 up to qMin(23, 30) = 23, which makes three topics. The
        // pages before it have ten each.
        for (int i = page * 10; i < qMin(23, page * 10 + 10); ++i) {
            data += "<topic><id>" + QByteArray::number(100 + i) +
                    "</id><forumId>2</forumId><subject>Topic " + QByteArray::number(i) +
                    "</subject><comments>" + QByteArray::number(i % 4) + "</comments></topic>";
        }
        // The total is that of all pages, not of the page sent, so it stays at 23 for the short
        // last page too.
        return HttpResponse::ocs(data, 100, "", 23, 10);
    });
    QStringList all;
    for (int page = 0; page < 3; ++page) {
        QList<Topic> topics;
        const JobOutcome outcome =
            runList(service.provider.requestTopics(QStringLiteral("2"), QString(), QString(),
                                                   Provider::SortNewest, page, 10),
                    topics);
        QVERIFY(outcome);
        QCOMPARE(outcome.metadata.totalItems(), 23);
        QCOMPARE(topics.size(), page < 2 ? 10 : 3);
        all += idsOf(topics);
    }
    // 10 + 10 + 3 topics. The ids are 100 + i, so the joined list has to run from 100 to 122.
    QCOMPARE(all.size(), 23);
    QCOMPARE(all.first(), QStringLiteral("100"));
    QCOMPARE(all.last(), QStringLiteral("122"));
}

// The route filters by what it finds in the query, so a wrong or missing parameter changes the
// events that come back.
void CommunityOperationsTest::eventsFiltered()
{
    struct Sample
    {
        const char *id, *name, *country, *start;
    };
    // Static, so that the handler can use the table without capturing it and the data outlives
    // this function.
    static const Sample samples[] = {
        {"1", "Lantern Meetup", "DE", "2011-08-06"},
        {"2", "Lantern Winter", "DE", "2011-12-01+01:00"},
        {"3", "Quill Days", "FR", "2011-09-10"},
        {"4", "Lantern Spring", "DE", "2011-03-02"},
    };
    service.server.route("GET", "/ocs/v1/event/data", [](const HttpRequest &request) {
        const QString country = request.queryValue(QStringLiteral("country"));
        const QString search = request.queryValue(QStringLiteral("search"));
        const QDate from =
            QDate::fromString(request.queryValue(QStringLiteral("startat")), Qt::ISODate);
        QByteArray data;
        for (const Sample &sample : samples) {
            // Only the first ten characters are compared, which cuts "2011-12-01+01:00" down to
            // its date. The answer below still carries the full text, leaving the offset for the
            // library to deal with.
            const QDate start =
                QDate::fromString(QString::fromLatin1(sample.start).left(10), Qt::ISODate);
            // An empty filter lets everything through: an empty text is contained in every name,
            // and an empty startat gives an invalid date, which sets no lower limit.
            if ((country.isEmpty() || country == QLatin1String(sample.country)) &&
                QString::fromLatin1(sample.name).contains(search) &&
                (!from.isValid() || start >= from)) {
                data += QByteArray("<event><id>") + sample.id + "</id><name>" + sample.name +
                        "</name><country>" + sample.country + "</country><startdate>" +
                        sample.start + "</startdate></event>";
            }
        }
        return HttpResponse::ocs(data);
    });
    QList<Event> events;
    QVERIFY(runList(service.provider.requestEvent(QStringLiteral("DE"), QStringLiteral("Lantern"),
                                                  QDate(2011, 6, 1), Provider::SortNewest, 0, 10),
                    events));
    // Event 3 fails on both country and name. Event 4 fits these but starts on 2 March, before the
    // limit of 1 June.
    QCOMPARE(idsOf(events), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The day is kept as written. Converted to UTC, midnight at +01:00 would fall on 30 November.
    QCOMPARE(events.at(1).startDate(), QDate(2011, 12, 1));
    QCOMPARE(events.at(1).country(), QStringLiteral("DE"));

    QVERIFY(runList(service.provider.requestEvent(QString(), QString(), QDate(),
                                                  Provider::SortAlphabetical, 0, 10),
                    events));
    // All four samples, and not six: the second run replaces the two events left in the list from
    // the first.
    QCOMPARE(events.size(), 4);

    // The job can be created before its route exists because nothing is sent until runJob() starts
    // it.
    ItemJob<Event> *job = service.provider.requestEvent(QStringLiteral("3"));
    service.server.route("/ocs/v1/event/data/3",
                         HttpResponse::ocs("<event><id>3</id><name>Quill Days</name>"
                                           "<enddate>2011-09-12+02:00</enddate></event>"));
    Event one;
    QVERIFY(runJob(job, [&one](const ItemJob<Event> &done) { one = done.result(); }));
    QCOMPARE(one.name(), QStringLiteral("Quill Days"));
    QCOMPARE(one.endDate(), QDate(2011, 9, 12));
}

// The type of an achievement decides what its progress holds: a float for flowing, an int for
// stepped, a text for namedsteps and a list of texts for set.
void CommunityOperationsTest::achievementsOfEveryType()
{
    service.server.route("/ocs/v1/achievements/content/12", HttpResponse::ocs(R"(
<achievement><id>1</id><content_id>12</content_id><name>Runner</name><type>flowing</type>
  <progress>0.25</progress></achievement>
<achievement><id>2</id><content_id>12</content_id><name>Climber</name><type>stepped</type>
  <steps>5</steps><progress>3</progress></achievement>
<achievement><id>3</id><content_id>12</content_id><name>Scholar</name><type>namedsteps</type>
  <options><option>novice</option><option>adept</option></options><progress>adept</progress>
</achievement>
<achievement><id>4</id><content_id>12</content_id><name>Collector</name><type>set</type>
  <visibility>dependents</visibility><dependencies><achievement_id>1</achievement_id></dependencies>
  <options><option>ruby</option><option>jade</option></options>
  <progress><reached>jade</reached></progress></achievement>)",
                                                                              100, "", 4, 10));
    QList<Achievement> achievements;
    const JobOutcome outcome =
        runList(service.provider.requestAchievements(QStringLiteral("12"), QString(),
                                                     QStringLiteral("mara.quill")),
                achievements);
    QVERIFY(outcome);
    QCOMPARE(service.server.lastRequest().query, QByteArray("user_id=mara.quill"));
    QCOMPARE(achievements.size(), 4);
    // 0.25 is exact in binary, so the comparison needs no tolerance. The expected value is a
    // float, as is the one stored.
    QCOMPARE(achievements.at(0).progress(), QVariant(0.25f));
    QCOMPARE(achievements.at(1).progress(), QVariant(3));
    QCOMPARE(achievements.at(1).steps(), 5);
    QCOMPARE(achievements.at(2).progress(), QVariant(QStringLiteral("adept")));
    // Only the names under "reached" belong to the progress. Ruby is merely an option and must not
    // appear.
    QCOMPARE(achievements.at(3).progress(), QVariant(QStringList{QStringLiteral("jade")}));
    QCOMPARE(achievements.at(3).visibility(), Achievement::Dependents);
    QCOMPARE(achievements.at(3).dependencies(), QList<QString>{QStringLiteral("1")});
}

// Checks that the result of a write is taken from the answer and not from the object that was
// sent.
void CommunityOperationsTest::writesAnswered()
{
    service.server.route("POST", "/ocs/v1/achievements/content/12", [](const HttpRequest &) {
        return HttpResponse::ocs("<achievement><id>8</id><content_id>12</content_id>"
                                 "<name>Collector</name></achievement>");
    });
    Achievement added;
    QVERIFY(runJob(service.provider.addNewAchievement(QStringLiteral("12"), collector()),
                   [&added](const ItemPostJob<Achievement> &job) { added = job.result(); }));
    // The collector that was sent has id 5, so 8 can only come from the server.
    QCOMPARE(added.id(), QStringLiteral("8"));
    QCOMPARE(added.name(), QStringLiteral("Collector"));

    service.server.route("PUT", "/ocs/v1/achievement/content/12/8", [](const HttpRequest &) {
        return HttpResponse::ocs("<achievement><id>8</id><points>20</points></achievement>");
    });
    Achievement edited;
    QVERIFY(runJob(
        service.provider.editAchievement(QStringLiteral("12"), QStringLiteral("8"), collector()),
        [&edited](const ItemPutJob<Achievement> &job) { edited = job.result(); }));
    // The answer says 20 points, where the request said 10.
    QCOMPARE(edited.points(), 20);

    // The answer has no record in it. A reset is judged by its status alone, and 100 is what the
    // response carries when no code is given.
    service.server.route("DELETE", "/ocs/v1/achievements/progress/8",
                         [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    const JobOutcome reset = runJob(service.provider.resetAchievementProgress(QStringLiteral("8")));
    QVERIFY(reset);
    QCOMPARE(reset.metadata.error(), Metadata::Success);
    QCOMPARE(reset.metadata.statusCode(), 100);
}

// Mixes writes and reads, single records and a list, so that the status is checked for several
// kinds of job. The codes are those inside the answer, not HTTP ones.
void CommunityOperationsTest::failuresKeepTheirReason_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("code");
    QTest::newRow("post topic, 102") << Operation([](Provider &p) {
        return p.postTopic(QStringLiteral("5"), QStringLiteral("hi"), QStringLiteral("text"));
    }) << 102;
    QTest::newRow("event, 101") << Operation([](Provider &p) {
        // Here 404 is just an event id. The code expected for this row is 101.
        return p.requestEvent(QStringLiteral("404"));
    }) << 101;
    QTest::newRow("edit achievement, 103") << Operation([](Provider &p) {
        return p.editAchievement(QStringLiteral("12"), QStringLiteral("5"), collector());
    }) << 103;
    QTest::newRow("progress, 199") << Operation([](Provider &p) {
        return p.setAchievementProgress(QStringLiteral("5"), 3, utc(10));
    }) << 199;
    QTest::newRow("forums, 300") << Operation([](Provider &p) { return p.requestForums(0, 1); })
                                 << 300;
}

// Only status code 100 is a success; the others keep their code, status text and message.
void CommunityOperationsTest::failuresKeepTheirReason()
{
    QFETCH(Operation, operation);
    QFETCH(int, code);
    // The prefix "/" catches whatever path the row's operation uses, so one handler serves all
    // rows.
    service.server.routePrefix("/", [code](const HttpRequest &) {
        HttpResponse response = HttpResponse::ocs(QByteArray(), code, "not allowed here");
        return response;
    });
    const JobOutcome outcome = runJob(operation(service.provider));
    // The job has run to its end and has metadata to read, although the server reported a failure.
    // The reason is in the values below.
    QVERIFY(outcome);
    QCOMPARE(outcome.metadata.error(), Metadata::StatusError);
    QCOMPARE(outcome.metadata.statusCode(), code);
    QCOMPARE(outcome.metadata.message(), QStringLiteral("not allowed here"));
}

// The older answer form of writes: no meta section, a top-level status.
void CommunityOperationsTest::oldAnswerForm()
{
    service.server.routePrefix("/", [](const HttpRequest &) { return oldFormAnswer(); });
    const JobOutcome posted = runJob(service.provider.postTopic(
        QStringLiteral("5"), QStringLiteral("hi"), QStringLiteral("text")));
    QVERIFY(posted);
    QCOMPARE(posted.metadata.error(), Metadata::Success);
    // The answer has no code to report, so the value stays at 0 even though the write succeeded.
    // An answer with a meta section gives 100.
    QCOMPARE(posted.metadata.statusCode(), 0);
    const JobOutcome deleted =
        runJob(service.provider.deleteAchievement(QStringLiteral("12"), QStringLiteral("5")));
    QVERIFY(deleted);
    QCOMPARE(deleted.metadata.error(), Metadata::Success);
}

// The server asks for an account that the provider of the service does not present, so the request
// is turned down at the HTTP level, before any status in a body counts.
void CommunityOperationsTest::refusedCredentials()
{
    service.server.requireBasicAuth("/ocs/v1/", "mara.quill", "lantern");
    // Without the demand for credentials this route would answer with success, so the error below
    // can only come from the refusal.
    service.server.routePrefix("/", [](const HttpRequest &) { return HttpResponse::ocs({}); });
    // What the library writes about it is the core's matter.
    const MessageCapture messages;
    const JobOutcome outcome = runJob(service.provider.postTopic(
        QStringLiteral("5"), QStringLiteral("hi"), QStringLiteral("text")));
    QVERIFY(outcome);
    QCOMPARE(outcome.metadata.error(), Metadata::TransportError);
    // For a transport error statusCode() carries the HTTP status. Elsewhere in these tests it is
    // the number from the body of the answer.
    QCOMPARE(outcome.metadata.statusCode(), 401);
}

// A list answer without "totalitems" counts the records it read.
void CommunityOperationsTest::listWithoutTotal()
{
    service.server.route("/ocs/v1/achievements/content/12",
                         HttpResponse::ocs("<achievement><id>1</id></achievement>"
                                           "<achievement><id>2</id></achievement>"
                                           "<achievement><id>3</id></achievement>"));
    QList<Achievement> achievements;
    const JobOutcome outcome =
        runList(service.provider.requestAchievements(QStringLiteral("12"), QString(), QString()),
                achievements);
    QVERIFY(outcome);
    QCOMPARE(achievements.size(), 3);
    // Compare forumTree(), where a stated total of 12 wins over the two records read.
    QCOMPARE(outcome.metadata.totalItems(), 3);
}

// Creates a QCoreApplication, so the test runs without a display and still has the event handling
// that the jobs need. The class with Q_OBJECT is defined in this .cpp, so its moc output has to be
// included after it.
QTEST_GUILESS_MAIN(CommunityOperationsTest)
#include "tst_communityoperations.moc"
