// The community services' operations of Provider: forums and topics, events, achievements.

#include "achievement.h"
#include "event.h"
#include "forum.h"
#include "itemdeletejob.h"
#include "itemjob.h"
#include "itempostjob.h"
#include "itemputjob.h"
#include "listjob.h"
#include "postjob.h"
#include "provider_p.h"
#include "topic.h"

#include <QStringList>

namespace Sorvane {

namespace {

// Topic and event lists know two orders; any other mode sends no "sortmode".
QString communitySortWord(Provider::SortMode mode)
{
    switch (mode) {
    case Provider::SortNewest:
        return QStringLiteral("new");
    case Provider::SortAlphabetical:
        return QStringLiteral("alpha");
    case Provider::SortHighestRated:
    case Provider::SortMostDownloaded:
        break;
    }
    return QString();
}

// An achievement is named by its content item and its own id, each a path segment of its own;
// an empty achievement id names the content item's achievements and sends no segment for it.
OcsPath achievementPath(const char *pattern, const char *contentPattern, const QString &contentId,
                        const QString &achievementId)
{
    return achievementId.isEmpty() ? OcsPath(contentPattern, {contentId})
                                   : OcsPath(pattern, {contentId, achievementId});
}

// A list as indexed fields ("dependencies[0]", "dependencies[1]", ...); an empty one sends none.
void insertIndexed(QMap<QString, QString> &fields, const QString &key, const QStringList &values)
{
    for (qsizetype index = 0; index < values.size(); ++index) {
        fields.insert(QStringLiteral("%1[%2]").arg(key).arg(index), values.at(index));
    }
}

// A local picture is sent as its file path, any other as its URL: sending a web picture as an
// empty text would clear it on the server at every edit.
QString imageText(const QUrl &image)
{
    return image.isLocalFile() ? image.toLocalFile() : image.toString(QUrl::FullyEncoded);
}

// What add and edit send: every field also when empty, the lists one field per entry. The id,
// the content item and the progress are not the definition's to change.
QMap<QString, QString> achievementFields(const Achievement &achievement)
{
    QMap<QString, QString> fields{
        {QStringLiteral("name"), achievement.name()},
        {QStringLiteral("description"), achievement.description()},
        {QStringLiteral("explanation"), achievement.explanation()},
        {QStringLiteral("points"), QString::number(achievement.points())},
        {QStringLiteral("image"), imageText(achievement.image())},
        {QStringLiteral("type"), Achievement::achievementTypeToString(achievement.type())},
        {QStringLiteral("steps"), QString::number(achievement.steps())},
        {QStringLiteral("visibility"),
         Achievement::achievementVisibilityToString(achievement.visibility())},
    };
    insertIndexed(fields, QStringLiteral("dependencies"), achievement.dependencies());
    insertIndexed(fields, QStringLiteral("options"), achievement.options());
    return fields;
}

// ISO 8601 with the offset written out ("2027-01-03T11:28:46+01:00", "+00:00" for UTC): Qt's
// text-date form carries no zone, and servers read it as their own local time.
QString isoTimestamp(const QDateTime &timestamp)
{
    if (!timestamp.isValid()) {
        return QString();
    }
    const QDateTime fixed = timestamp.toOffsetFromUtc(timestamp.offsetFromUtc());
    QString text = fixed.toString(Qt::ISODate);
    if (text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        text += QLatin1String("+00:00");
    }
    return text;
}

// The names reached of a set achievement go as indexed fields, like the other lists: as one
// text a string list would be sent empty and the progress lost.
QMap<QString, QString> progressFields(const QVariant &progress, const QDateTime &timestamp)
{
    QMap<QString, QString> fields{{QStringLiteral("timestamp"), isoTimestamp(timestamp)}};
    if (progress.metaType() == QMetaType::fromType<QStringList>()) {
        insertIndexed(fields, QStringLiteral("progress"), progress.toStringList());
    } else {
        fields.insert(QStringLiteral("progress"), progress.toString());
    }
    return fields;
}

} // namespace

// --- forums and topics --------------------------------------------------------------------

ListJob<Forum> *Provider::requestForums(uint page, uint pageSize) const
{
    return d->get<ListJob<Forum>>("forum/list", pagingItems(page, pageSize));
}

ListJob<Topic> *Provider::requestTopics(const QString &forum, const QString &search,
                                        const QString &description, SortMode mode, int page,
                                        int pageSize) const
{
    QueryItems query{
        {QStringLiteral("forum"), forum},
        {QStringLiteral("search"), search},
        {QStringLiteral("description"), description},
    };
    appendSortMode(query, communitySortWord(mode));
    query += pagingItems(page, pageSize);
    return d->get<ListJob<Topic>>("forum/topics/list", query);
}

PostJob *Provider::postTopic(const QString &forumId, const QString &subject,
                             const QString &content) const
{
    return d->post<PostJob>("forum/topic/add", {{QStringLiteral("subject"), subject},
                                                {QStringLiteral("content"), content},
                                                {QStringLiteral("forum"), forumId}});
}

// --- events -------------------------------------------------------------------------------

ItemJob<Event> *Provider::requestEvent(const QString &id) const
{
    return d->get<ItemJob<Event>>(OcsPath("event/data/%1", {id}));
}

ListJob<Event> *Provider::requestEvent(const QString &country, const QString &search,
                                       const QDate &startAt, SortMode mode, int page,
                                       int pageSize) const
{
    QueryItems query;
    if (!search.isEmpty()) {
        query.append({QStringLiteral("search"), search});
    }
    appendSortMode(query, communitySortWord(mode));
    if (!country.isEmpty()) {
        query.append({QStringLiteral("country"), country});
    }
    // Sent also for a null date, as the empty value.
    query.append({QStringLiteral("startat"), startAt.toString(Qt::ISODate)});
    query += pagingItems(page, pageSize);
    return d->get<ListJob<Event>>("event/data", query);
}

// --- achievements -------------------------------------------------------------------------

ListJob<Achievement> *Provider::requestAchievements(const QString &contentId,
                                                    const QString &achievementId,
                                                    const QString &userId) const
{
    return d->get<ListJob<Achievement>>(achievementPath("achievements/content/%1/%2",
                                                        "achievements/content/%1", contentId,
                                                        achievementId),
                                        {{QStringLiteral("user_id"), userId}});
}

ItemPostJob<Achievement> *Provider::addNewAchievement(const QString &contentId,
                                                      const Achievement &achievement) const
{
    return d->post<ItemPostJob<Achievement>>(OcsPath("achievements/content/%1", {contentId}),
                                             achievementFields(achievement));
}

ItemPutJob<Achievement> *Provider::editAchievement(const QString &contentId,
                                                   const QString &achievementId,
                                                   const Achievement &achievement) const
{
    // Edit and delete name one achievement: without its id the path would name the content
    // item's whole set (and "achievements/progress/12" is the reset of progress 12), so an empty
    // id gives no job.
    return d->put<ItemPutJob<Achievement>>(
        OcsPath("achievement/content/%1/%2", {contentId, achievementId}),
        achievementFields(achievement));
}

ItemDeleteJob<Achievement> *Provider::deleteAchievement(const QString &contentId,
                                                        const QString &achievementId) const
{
    return d->deleteResource<ItemDeleteJob<Achievement>>(
        OcsPath("achievements/progress/%1/%2", {contentId, achievementId}));
}

ItemPostJob<Achievement> *Provider::setAchievementProgress(const QString &id,
                                                           const QVariant &progress,
                                                           const QDateTime &timestamp) const
{
    return d->post<ItemPostJob<Achievement>>(OcsPath("achievements/progress/%1", {id}),
                                             progressFields(progress, timestamp));
}

ItemDeleteJob<Achievement> *Provider::resetAchievementProgress(const QString &id) const
{
    return d->deleteResource<ItemDeleteJob<Achievement>>(OcsPath("achievements/progress/%1", {id}));
}

} // namespace Sorvane
