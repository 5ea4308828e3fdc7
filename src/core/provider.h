#ifndef SORVANE_PROVIDER_H
#define SORVANE_PROVIDER_H

#include "sorvane_global.h"

#include <QExplicitlySharedDataPointer>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace Sorvane {

class PlatformDependent;
class ProviderPrivate;

template<class T>
class ListJob;
template<class T>
class ItemJob;
template<class T>
class ItemPostJob;
template<class T>
class ItemPutJob;
template<class T>
class ItemDeleteJob;
class PostJob;

class AccountBalance;
class Achievement;
class Activity;
class Category;
class Config;
class Distribution;
class Folder;
class Forum;
class HomePageType;
class License;
class Message;
class Person;
class Topic;

/// One OCS service endpoint. Copies share one record: a change made through one handle is seen
/// through all of them. Every request operation returns a new, unstarted job, or null when the
/// provider is not valid or the arguments cannot form a request.
class SORVANE_EXPORT Provider
{
public:
    /// An empty, invalid provider.
    Provider();
    Provider(const Provider &other);
    Provider &operator=(const Provider &other);
    ~Provider();

    Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
             const QUrl &icon, const QString &person, const QString &friendV,
             const QString &message, const QString &achievement, const QString &activity,
             const QString &content, const QString &fan, const QString &forum,
             const QString &knowledgebase, const QString &event, const QString &comment);
    Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
             const QUrl &icon, const QString &person, const QString &friendV,
             const QString &message, const QString &achievement, const QString &activity,
             const QString &content, const QString &fan, const QString &forum,
             const QString &knowledgebase, const QString &event, const QString &comment,
             const QString &registerUrl);
    Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
             const QUrl &icon, const QString &person, const QString &friendV,
             const QString &message, const QString &achievement, const QString &activity,
             const QString &content, const QString &fan, const QString &forum,
             const QString &knowledgebase, const QString &event, const QString &comment,
             const QString &registerUrl, const QString &additionalAgentInformation);

    QUrl baseUrl() const;
    bool isValid() const;
    bool isEnabled() const;
    void setEnabled(bool enabled);
    QString name() const;
    QUrl icon() const;
    const QString &getRegisterAccountUrl() const;

    /// Appended to the user agent of every request built from now on, as "app/version (+info)".
    void setAdditionalAgentInformation(const QString &additionalInformation);
    QString additionalAgentInformation() const;

    bool hasCredentials();
    bool hasCredentials() const;
    /// Loads the stored credentials for this provider and uses them for later requests.
    bool loadCredentials(QString &user, QString &password);
    /// Uses the credentials for later requests and asks the platform to store them.
    bool saveCredentials(const QString &user, const QString &password);

    QString personServiceVersion() const;
    QString friendServiceVersion() const;
    QString messageServiceVersion() const;
    QString achievementServiceVersion() const;
    QString activityServiceVersion() const;
    QString contentServiceVersion() const;
    QString fanServiceVersion() const;
    QString forumServiceVersion() const;
    QString knowledgebaseServiceVersion() const;
    QString commentServiceVersion() const;
    bool hasPersonService() const;
    bool hasFriendService() const;
    bool hasMessageService() const;
    bool hasAchievementService() const;
    bool hasActivityService() const;
    bool hasContentService() const;
    bool hasFanService() const;
    bool hasForumService() const;
    bool hasKnowledgebaseService() const;
    bool hasCommentService() const;

    /// The URL of a path relative to the base URL: the base URL's text with the path appended.
    QUrl createUrl(const QString &path);
    /// A request with the common headers and, when the provider has a user name, its credentials
    /// as request attributes (never sent; they answer authentication challenges).
    QNetworkRequest createRequest(const QUrl &url);
    QNetworkRequest createRequest(const QString &path);

    // Typed jobs for complete URLs.
    ItemJob<Config> *doRequestConfig(const QUrl &url);
    ItemJob<Person> *doRequestPerson(const QUrl &url);
    ItemJob<AccountBalance> *doRequestAccountBalance(const QUrl &url);
    ListJob<Person> *doRequestPersonList(const QUrl &url);
    ListJob<Achievement> *doRequestAchievementList(const QUrl &url);
    ListJob<Activity> *doRequestActivityList(const QUrl &url);
    ListJob<Folder> *doRequestFolderList(const QUrl &url);
    ListJob<Message> *doRequestMessageList(const QUrl &url);
    ListJob<Forum> *doRequestForumList(const QUrl &url);
    ListJob<Topic> *doRequestTopicList(const QUrl &url);

    // Content catalogue.

    /// The categories. While a categories job runs on this thread, every call on this thread
    /// returns that same job.
    ListJob<Category> *requestCategories();
    ListJob<License> *requestLicenses();
    ListJob<Distribution> *requestDistributions();
    ListJob<HomePageType> *requestHomePageTypes();

    // Content items, downloads, publishing, comments and knowledge base.

private:
    QExplicitlySharedDataPointer<ProviderPrivate> d;
};

} // namespace Sorvane

#endif
