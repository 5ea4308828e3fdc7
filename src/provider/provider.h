#ifndef SORVANE_PROVIDER_H
#define SORVANE_PROVIDER_H

// Everything the operations name, in their parameters and as the records of their jobs, so
// that calling any of them needs this header only.
#include "accountbalance.h"
#include "achievement.h"
#include "activity.h"
#include "buildservice.h"
#include "buildservicejob.h"
#include "buildservicejoboutput.h"
#include "category.h"
#include "comment.h"
#include "config.h"
#include "content.h"
#include "distribution.h"
#include "downloaditem.h"
#include "event.h"
#include "folder.h"
#include "forum.h"
#include "homepagetype.h"
#include "itemdeletejob.h"
#include "itemjob.h"
#include "itempostjob.h"
#include "itemputjob.h"
#include "knowledgebaseentry.h"
#include "license.h"
#include "listjob.h"
#include "message.h"
#include "person.h"
#include "postjob.h"
#include "privatedata.h"
#include "project.h"
#include "publisher.h"
#include "publisherfield.h"
#include "remoteaccount.h"
#include "sorvane_global.h"
#include "topic.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace Sorvane {

class PlatformDependent;
class ProviderPrivate;

template<class T> class ListJob;
template<class T> class ItemJob;
template<class T> class ItemPostJob;
template<class T> class ItemPutJob;
template<class T> class ItemDeleteJob;
class PostJob;

// Content service.
class Category;
class Content;
class Distribution;
class DownloadItem;
class HomePageType;
class KnowledgeBaseEntry;
class License;

// Social services.
class Activity;
class Folder;
class Message;
class Person;

// Community services.
class Achievement;
class Event;
class Forum;
class Topic;

// Build service.
class BuildService;
class BuildServiceJob;
class BuildServiceJobOutput;
class Project;
class Publisher;
class PublisherField;
class RemoteAccount;

// Account data.
class AccountBalance;
class Config;
class PrivateData;

/// One OCS service endpoint. Copies share one record: a change made through one handle is seen
/// through all of them. Every request operation returns a new, unstarted job, or null when the
/// provider is not valid or the arguments cannot form a request.
class SORVANE_EXPORT Provider
{
public:
    /// The order of a search's results. Each search sends its own "sortmode" word for it; a value
    /// outside the four sends none. The type is int-sized, so that any number is a value of it.
    enum SortMode : int {
        SortNewest = 0,        ///< newest first ("new" in the content search)
        SortAlphabetical = 1,  ///< by name ("alpha" in the content search)
        SortHighestRated = 2,  ///< best rated first ("high" in the content search)
        SortMostDownloaded = 3 ///< most downloaded first ("down" in the content search)
    };

    /// An empty, invalid provider.
    Provider();
    /// Another handle on the same provider.
    Provider(const Provider &other);
    /// Makes this a handle on the other's provider; the one held before is not changed.
    Provider &operator=(const Provider &other);
    ~Provider();

    /// A provider at the base URL with the service versions of its provider file (an empty
    /// version for a service it does not list), requesting through the platform object.
    Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
             const QUrl &icon, const QString &person, const QString &friendV,
             const QString &message, const QString &achievement, const QString &activity,
             const QString &content, const QString &fan, const QString &forum,
             const QString &knowledgebase, const QString &event, const QString &comment);
    /// The same with the page on which the provider's users register.
    Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
             const QUrl &icon, const QString &person, const QString &friendV,
             const QString &message, const QString &achievement, const QString &activity,
             const QString &content, const QString &fan, const QString &forum,
             const QString &knowledgebase, const QString &event, const QString &comment,
             const QString &registerUrl);
    /// The same with the additional agent information of setAdditionalAgentInformation().
    Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
             const QUrl &icon, const QString &person, const QString &friendV,
             const QString &message, const QString &achievement, const QString &activity,
             const QString &content, const QString &fan, const QString &forum,
             const QString &knowledgebase, const QString &event, const QString &comment,
             const QString &registerUrl, const QString &additionalAgentInformation);

    /// The URL every request path is appended to.
    QUrl baseUrl() const;
    /// True when the base URL is valid: only a valid provider builds jobs.
    bool isValid() const;
    /// Whether the platform lets this provider be used (true when the platform does not say).
    bool isEnabled() const;
    /// Asks the platform to enable or disable the provider.
    void setEnabled(bool enabled);
    /// The provider's name as its provider file gives it.
    QString name() const;
    /// The provider's icon as its provider file gives it.
    QUrl icon() const;
    /// The page on which the provider's users register, as its provider file gives it.
    const QString &getRegisterAccountUrl() const;

    /// Appended to the user agent of every request built from now on, as "app/version (+info)".
    ///@{
    void setAdditionalAgentInformation(const QString &additionalInformation);
    QString additionalAgentInformation() const;
    ///@}

    /// Whether credentials are in use or the platform holds credentials for this provider.
    bool hasCredentials();
    /// The same, without asking the platform when none are in use.
    bool hasCredentials() const;
    /// Loads the stored credentials for this provider and uses them for later requests.
    bool loadCredentials(QString &user, QString &password);
    /// Uses the credentials for later requests and asks the platform to store them.
    bool saveCredentials(const QString &user, const QString &password);

    /// The version of each service the provider file lists; an empty string for a service it
    /// does not list.
    ///@{
    QString personServiceVersion() const;
    QString friendServiceVersion() const;
    QString messageServiceVersion() const;
    QString achievementServiceVersion() const;
    QString activityServiceVersion() const;
    QString contentServiceVersion() const;
    QString fanServiceVersion() const;
    QString forumServiceVersion() const;
    QString knowledgebaseServiceVersion() const;
    QString eventServiceVersion() const;
    QString commentServiceVersion() const;
    ///@}
    /// The build service with its projects, jobs, publishers and remote accounts.
    QString buildServiceVersion() const;
    /// The server configuration ("config").
    QString configServiceVersion() const;
    /// The private data of applications ("privatedata").
    QString privateDataServiceVersion() const;
    /// Whether the provider file lists each service: its version is not empty. Operations of a
    /// service that is not listed still build their jobs; the server decides.
    ///@{
    bool hasPersonService() const;
    bool hasFriendService() const;
    bool hasMessageService() const;
    bool hasAchievementService() const;
    bool hasActivityService() const;
    bool hasContentService() const;
    bool hasFanService() const;
    bool hasForumService() const;
    bool hasKnowledgebaseService() const;
    bool hasEventService() const;
    bool hasCommentService() const;
    bool hasBuildService() const;
    bool hasConfigService() const;
    bool hasPrivateDataService() const;
    ///@}

    /// The URL of a path relative to the base URL: the base URL's text with the path appended.
    QUrl createUrl(const QString &path) const;
    /// A request with the common headers and, when the provider has a user name, its credentials
    /// as request attributes (never sent; they answer authentication challenges).
    QNetworkRequest createRequest(const QUrl &url) const;
    /// The same for a path relative to the base URL.
    QNetworkRequest createRequest(const QString &path) const;

    // Typed jobs for complete URLs, built as the operations build theirs: for applications that
    // reach a record through a path of their own. Each returns a new, unstarted job.

    /// The server configuration at the URL.
    ItemJob<Config> *doRequestConfig(const QUrl &url) const;
    /// One person at the URL.
    ItemJob<Person> *doRequestPerson(const QUrl &url) const;
    /// The account balance at the URL.
    ItemJob<AccountBalance> *doRequestAccountBalance(const QUrl &url) const;
    /// The persons at the URL.
    ListJob<Person> *doRequestPersonList(const QUrl &url) const;
    /// The achievements at the URL.
    ListJob<Achievement> *doRequestAchievementList(const QUrl &url) const;
    /// The activities at the URL.
    ListJob<Activity> *doRequestActivityList(const QUrl &url) const;
    /// The message folders at the URL.
    ListJob<Folder> *doRequestFolderList(const QUrl &url) const;
    /// The messages at the URL.
    ListJob<Message> *doRequestMessageList(const QUrl &url) const;
    /// The forums at the URL.
    ListJob<Forum> *doRequestForumList(const QUrl &url) const;
    /// The topics at the URL.
    ListJob<Topic> *doRequestTopicList(const QUrl &url) const;

    // Content catalogue.

    /// The categories. While a categories job runs on this thread, every call on this thread
    /// returns that same job; one caller's abort() leaves it running for the others.
    ListJob<Category> *requestCategories() const;
    /// The licenses under which the provider's items are published.
    ListJob<License> *requestLicenses() const;
    /// The distributions the provider's items are built for.
    ListJob<Distribution> *requestDistributions() const;
    /// The kinds of home page that items link to.
    ListJob<HomePageType> *requestHomePageTypes() const;

    // Content items, downloads, publishing, comments and knowledge base.

    /// Content items matching every filter: any of the categories, the person (when not empty),
    /// any of the distributions and licenses (empty lists match all) and the search text.
    ListJob<Content> *searchContents(const QList<Category> &categories, const QString &person,
                                     const QList<Distribution> &distributions,
                                     const QList<License> &licenses, const QString &search,
                                     SortMode sortMode, uint page, uint pageSize) const;
    /// Content items in any of the categories matching the search text.
    ListJob<Content> *searchContents(const QList<Category> &categories, const QString &search,
                                     SortMode sortMode, uint page, uint pageSize) const;
    /// Content items of the person in any of the categories matching the search text.
    ListJob<Content> *searchContentsByPerson(const QList<Category> &categories,
                                             const QString &person, const QString &search,
                                             SortMode sortMode, uint page, uint pageSize) const;
    /// One item with all its attributes.
    ItemJob<Content> *requestContent(const QString &contentId) const;

    /// Where the download numbered itemId of the item can be fetched.
    ItemJob<DownloadItem> *downloadLink(const QString &contentId, const QString &itemId) const;

    /// Publishes the item in the category: its attributes and name are sent; null when the
    /// category has no id. The answer is the item as the provider stored it.
    ItemPostJob<Content> *addNewContent(const Category &category, const Content &content) const;
    /// Replaces the item's attributes, name and category as addNewContent() sends them.
    ItemPostJob<Content> *editContent(const Category &category, const QString &contentId,
                                      const Content &content) const;
    /// Removes the item. Sent as multipart form data, as the protocol's servers expect it.
    PostJob *deleteContent(const QString &contentId) const;
    /// Uploads the item's download file.
    PostJob *setDownloadFile(const QString &contentId, const QString &fileName,
                             const QByteArray &data) const;
    /// Uploads the download file from the caller's device (a file open for reading), read as the
    /// body goes out; the job does not own the device, which must outlive it. Null for a device
    /// that is not open for reading or cannot seek.
    PostJob *setDownloadFile(const QString &contentId, const QString &fileName,
                             QIODevice *file) const;
    /// Removes the item's download file.
    PostJob *deleteDownloadFile(const QString &contentId) const;
    /// Uploads the item's preview image of that number.
    PostJob *setPreviewImage(const QString &contentId, const QString &previewId,
                             const QString &fileName, const QByteArray &image) const;
    /// Uploads the preview image from the caller's device, as setDownloadFile() reads it.
    PostJob *setPreviewImage(const QString &contentId, const QString &previewId,
                             const QString &fileName, QIODevice *image) const;
    /// Removes the item's preview image of that number.
    PostJob *deletePreviewImage(const QString &contentId, const QString &previewId) const;
    /// Votes 0 to 100 on the item; a higher rating is sent as 100, with a warning.
    PostJob *voteForContent(const QString &contentId, uint rating) const;

    /// The comments on the object that the type and the two ids name; null for a type without a
    /// wire code.
    ListJob<Comment> *requestComments(Comment::Type type, const QString &id, const QString &id2,
                                      int page, int pageSize) const;
    /// Comments on the object, answering the comment parentId (empty for none); null for a type
    /// without a wire code.
    ItemPostJob<Comment> *addNewComment(Comment::Type type, const QString &id, const QString &id2,
                                        const QString &parentId, const QString &subject,
                                        const QString &message) const;
    /// Votes 0 to 100 on the comment; null for a higher rating.
    PostJob *voteForComment(const QString &id, uint rating) const;

    /// One question of the knowledge base with its answer.
    ItemJob<KnowledgeBaseEntry> *requestKnowledgeBaseEntry(const QString &id) const;
    /// Knowledge-base entries matching the search text, about the item when it is valid.
    ListJob<KnowledgeBaseEntry> *searchKnowledgeBase(const Content &content, const QString &search,
                                                     SortMode mode, int page, int pageSize) const;

    // Persons, friends and fans, messages and activities.

    /// The person of that id; null for an empty id.
    ItemJob<Person> *requestPerson(const QString &id) const;
    /// The account of the user whose credentials the provider holds.
    ItemJob<Person> *requestPersonSelf() const;
    /// Persons whose names match the text (sent also when empty).
    ListJob<Person> *requestPersonSearchByName(const QString &name) const;
    /// Persons near the position, within distance kilometres when it is above 0. Positions and
    /// distance are sent as the shortest text that reads back to the same number.
    ListJob<Person> *requestPersonSearchByLocation(double latitude, double longitude,
                                                   double distance, int page, int pageSize) const;
    /// Stores the user's position and home town.
    PostJob *postLocation(double latitude, double longitude, const QString &city,
                          const QString &country) const;
    /// Asks whether the login and password are valid; the answer's status tells.
    PostJob *checkLogin(const QString &login, const QString &password) const;
    /// Creates an account; the server's status says why it refused one.
    PostJob *registerAccount(const QString &login, const QString &password, const QString &mail,
                             const QString &firstName, const QString &lastName) const;

    /// The friends of the person; null for an empty id.
    ListJob<Person> *requestFriends(const QString &id, int page, int pageSize) const;
    /// The persons the user invited who have not answered yet.
    ListJob<Person> *requestSentInvitations(int page, int pageSize) const;
    /// The persons who invited the user.
    ListJob<Person> *requestReceivedInvitations(int page, int pageSize) const;
    /// Invites the person to be the user's friend, with the message (sent also when empty).
    PostJob *inviteFriend(const QString &to, const QString &message) const;
    /// Accepts the invitation received from the person.
    PostJob *approveFriendship(const QString &to) const;
    /// Declines the invitation received from the person.
    PostJob *declineFriendship(const QString &to) const;
    /// Ends the friendship with the person.
    PostJob *cancelFriendship(const QString &to) const;
    /// The fans of the content item.
    ListJob<Person> *requestFans(const QString &contentId, uint page, uint pageSize) const;
    /// Makes the user a fan of the content item. Sent as multipart form data, with the
    /// provider's credentials like the other multipart writes.
    PostJob *becomeFan(const QString &contentId) const;

    /// The user's message folders.
    ListJob<Folder> *requestFolders() const;
    /// The messages of the folder; null for a folder without an id.
    ListJob<Message> *requestMessages(const Folder &folder) const;
    /// The messages of the folder with that status number.
    ListJob<Message> *requestMessages(const Folder &folder, Message::Status status) const;
    /// One message of the folder; null when the folder or the id is empty.
    ItemJob<Message> *requestMessage(const Folder &folder, const QString &id) const;
    /// Sends the message's subject and body to its recipient; the server sets the rest.
    PostJob *postMessage(const Message &message) const;

    /// The activity feed of the user and the user's friends.
    ListJob<Activity> *requestActivities() const;
    /// Posts a text to the user's activity feed.
    PostJob *postActivity(const QString &message) const;

    // Forums and topics, events and achievements.

    /// The forums, each with its whole tree of sub-forums.
    ListJob<Forum> *requestForums(uint page, uint pageSize) const;
    /// The topics of the forum matching the search text and description; "new" and "alpha" are
    /// the orders topic lists know, any other mode sends none.
    ListJob<Topic> *requestTopics(const QString &forum, const QString &search,
                                  const QString &description, SortMode mode, int page,
                                  int pageSize) const;
    /// Posts a new topic in the forum; the three fields are sent also when empty.
    PostJob *postTopic(const QString &forumId, const QString &subject,
                       const QString &content) const;

    /// One event.
    ItemJob<Event> *requestEvent(const QString &id) const;
    /// Events from the start date on, in the country and matching the search text (either left
    /// out when empty); "new" and "alpha" are the orders event lists know.
    ListJob<Event> *requestEvent(const QString &country, const QString &search,
                                 const QDate &startAt, SortMode mode, int page, int pageSize) const;

    /// The achievements of the content item (the one of achievementId, when not empty) with the
    /// progress of the user.
    ListJob<Achievement> *requestAchievements(const QString &contentId,
                                              const QString &achievementId,
                                              const QString &userId) const;
    /// Defines a new achievement of the content item from the record's fields.
    ItemPostJob<Achievement> *addNewAchievement(const QString &contentId,
                                                const Achievement &achievement) const;
    /// Replaces the achievement's fields as addNewAchievement() sends them. Null for an empty
    /// achievement id and without a platform object that can send PUT requests.
    ItemPutJob<Achievement> *editAchievement(const QString &contentId, const QString &achievementId,
                                             const Achievement &achievement) const;
    /// Removes the achievement. Null for an empty achievement id and without a platform object
    /// that can send DELETE requests.
    ItemDeleteJob<Achievement> *deleteAchievement(const QString &contentId,
                                                  const QString &achievementId) const;
    /// Sets the user's progress towards the achievement: a number or a step's name as its text,
    /// the names reached of a set achievement (a string list) one field each.
    ItemPostJob<Achievement> *setAchievementProgress(const QString &id, const QVariant &progress,
                                                     const QDateTime &timestamp) const;
    /// Resets the user's progress. Null without a platform object that can send DELETE requests.
    ItemDeleteJob<Achievement> *resetAchievementProgress(const QString &id) const;

    // Build service: projects, build jobs, publishers and remote accounts.

    /// The user's projects on the build service.
    ListJob<Project> *requestProjects() const;
    /// One project with its fields.
    ItemJob<Project> *requestProject(const QString &id) const;
    /// Creates the project from its non-empty fields; the new id is the answer's resultingId().
    PostJob *createProject(const Project &project) const;
    /// Replaces the fields of the project that has the record's id.
    PostJob *editProject(const Project &project) const;
    /// Removes the project that has the record's id (the protocol sends its fields along).
    PostJob *deleteProject(const Project &project) const;

    /// The build services of the provider with their targets.
    ListJob<BuildService> *requestBuildServices() const;
    /// One build service with its targets.
    ItemJob<BuildService> *requestBuildService(const QString &id) const;
    /// The build jobs of the project.
    ListJob<BuildServiceJob> *requestBuildServiceJobs(const Project &project) const;
    /// One build job with its status and progress; ask again to follow a running build.
    ItemJob<BuildServiceJob> *requestBuildServiceJob(const QString &id) const;
    /// What the build job of that id wrote.
    ItemJob<BuildServiceJobOutput> *requestBuildServiceJobOutput(const QString &id) const;
    /// Starts a build of the job's project by its build service for its target; the new job's
    /// id is the answer's resultingId().
    PostJob *createBuildServiceJob(const BuildServiceJob &job) const;
    /// Stops the build job that has the record's id; only the id is read.
    PostJob *cancelBuildServiceJob(const BuildServiceJob &job) const;
    /// Uploads a source archive for the project, as a multipart body.
    PostJob *uploadTarballToBuildService(const QString &projectId, const QString &fileName,
                                         const QByteArray &payload) const;
    /// Uploads the source archive from the caller's device (open for reading, able to seek),
    /// read as the body goes out; the job does not own the device, which must outlive it.
    PostJob *uploadTarballToBuildService(const QString &projectId, const QString &fileName,
                                         QIODevice *payload) const;

    /// The publishers with the fields they ask for and their targets.
    ListJob<Publisher> *requestPublishers() const;
    /// One publisher with its fields and targets.
    ItemJob<Publisher> *requestPublisher(const QString &id) const;
    /// Saves the value of one publisher field for the project.
    PostJob *savePublisherField(const Project &project, const PublisherField &field) const;
    /// Publishes the result of the build job through the publisher.
    PostJob *publishBuildJob(const BuildServiceJob &job, const Publisher &publisher) const;

    /// The user's accounts on remote services.
    ListJob<RemoteAccount> *requestRemoteAccounts() const;
    /// One remote account of the user.
    ItemJob<RemoteAccount> *requestRemoteAccount(const QString &id) const;
    /// Adds the account from its login, password, type, remote service id and data, empty or
    /// not; the new id is the answer's resultingId().
    PostJob *createRemoteAccount(const RemoteAccount &account) const;
    /// Replaces the fields of the account that has the record's id.
    PostJob *editRemoteAccount(const RemoteAccount &account) const;
    /// Removes the account of that id.
    PostJob *deleteRemoteAccount(const QString &id) const;

    // Account data: configuration, private data and balance.

    /// The provider's description of itself.
    ItemJob<Config> *requestConfig() const;
    /// The value and time of one key of the application's private data.
    ItemJob<PrivateData> *requestPrivateData(const QString &app, const QString &key) const;
    /// Stores the value under the application's key, as a multipart body.
    PostJob *setPrivateData(const QString &app, const QString &key, const QString &value) const;
    /// The balance of the account whose credentials the request carries.
    ItemJob<AccountBalance> *requestAccountBalance() const;

private:
    friend class ProviderPrivate;
    explicit Provider(ProviderPrivate *dd);

    QExplicitlySharedDataPointer<ProviderPrivate> d;
};

} // namespace Sorvane

#endif
