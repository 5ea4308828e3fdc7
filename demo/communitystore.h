#ifndef SORVANE_DEMO_COMMUNITYSTORE_H
#define SORVANE_DEMO_COMMUNITYSTORE_H

#include "record.h"
#include "router.h"
#include "service.h"

#include <functional>
#include <optional>

namespace SorvaneDemo {

class Form;

/// The community services: forums with their sub-forums and topics (forums.xml, topics.xml),
/// events (events.xml) and the achievements that content items define, with each user's
/// progress (achievements.xml). Lists are searched, sorted and paged; topics, achievements and
/// progress are written behind the account.
class CommunityStore
{
public:
    using Lookup = std::function<bool(const QString &id)>;

    /// Achievements belong to content items, which `exists` knows.
    void setContentLookup(Lookup exists) { m_contentExists = std::move(exists); }

    /// Reads and checks the four data files; the content items must be loaded.
    bool load(const QString &dataDir, QString &error);
    void addRoutes(Router &api, const Account &account);

private:
    HttpResponse forums(const HttpRequest &request) const;
    HttpResponse topics(const HttpRequest &request) const;
    HttpResponse addTopic(const HttpRequest &request);
    HttpResponse events(const HttpRequest &request) const;
    HttpResponse event(const QString &id) const;
    HttpResponse achievements(const HttpRequest &request, const QString &contentId,
                              const QString &achievementId) const;
    HttpResponse addAchievement(const HttpRequest &request, const QString &contentId);
    HttpResponse editAchievement(const HttpRequest &request, const QString &contentId,
                                 const QString &achievementId);
    HttpResponse deleteAchievement(const QString &contentId, const QString &achievementId);
    HttpResponse setProgress(const HttpRequest &request, const QString &achievementId);
    HttpResponse resetProgress(const QString &achievementId);

    Record presentForum(const Record &forum) const;
    /// The achievement with the progress of `user` (none for an empty user).
    Record presentAchievement(const Record &achievement, const QString &user) const;
    /// Applies the form's achievement fields; a failure answer, or none when all were taken.
    std::optional<HttpResponse> applyAchievementFields(Record &achievement, const Form &form,
                                                       bool creating) const;
    const Record *findForum(const QString &id) const;
    Record *findAchievement(const QString &id);
    /// Takes the account's own progress entry off an achievement.
    void dropOwnProgress(Record &achievement) const;
    std::optional<HttpResponse> checkContent(const QString &contentId) const;

    Lookup m_contentExists;
    QList<Record> m_forums;
    QList<Record> m_topics;
    QList<Record> m_events;
    QList<Record> m_achievements;
    const Account *m_account = nullptr;
};

} // namespace SorvaneDemo

#endif
