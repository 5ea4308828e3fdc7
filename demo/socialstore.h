#ifndef SORVANE_DEMO_SOCIALSTORE_H
#define SORVANE_DEMO_SOCIALSTORE_H

#include "record.h"
#include "router.h"
#include "service.h"

#include <functional>
#include <optional>

namespace SorvaneDemo {

class FileStore;

/// The social services: the persons of persons.xml with their avatars and positions, the
/// friendships and pending invitations of friends.xml, the fans of content items of fans.xml,
/// the account's message folders of messages.xml and the activity feed of activities.xml.
///
/// The data files name the account's own person "demo"; when the store runs with another
/// account, that person (with its friendships, invitations, messages and activities) takes the
/// account's name. Reads of other persons are open to everyone; what belongs to the account
/// (its own person, invitations, messages) and every write need the account's credentials.
class SocialStore
{
public:
    using Lookup = std::function<bool(const QString &id)>;

    /// `contentExists` checks the content ids of fans.
    SocialStore(FileStore &files, Lookup contentExists);

    bool load(const QString &dataDir, const QString &accountUser, QString &error);
    void addRoutes(Router &api, const Account &account);

private:
    struct Invitation
    {
        QString from;
        QString to;
        QString message;
    };
    struct MessageFolder
    {
        QString id;
        QString name;
        QString type;
        QList<Record> messages;
    };

    bool loadPersons(const QString &dataDir, QString &error);
    bool loadFriends(const QString &dataDir, QString &error);
    bool loadFans(const QString &dataDir, QString &error);
    bool loadMessages(const QString &dataDir, QString &error);
    bool loadActivities(const QString &dataDir, QString &error);

    // Persons and accounts.
    HttpResponse person(const HttpRequest &request, const QStringList &args) const;
    HttpResponse self(const HttpRequest &request, const QStringList &args) const;
    HttpResponse searchPersons(const HttpRequest &request, const QStringList &args) const;
    HttpResponse postLocation(const HttpRequest &request, const QStringList &args);
    HttpResponse checkLogin(const HttpRequest &request, const QStringList &args) const;
    HttpResponse registerAccount(const HttpRequest &request, const QStringList &args);
    // Friends and fans.
    HttpResponse friends(const HttpRequest &request, const QStringList &args) const;
    HttpResponse sentInvitations(const HttpRequest &request, const QStringList &args) const;
    HttpResponse receivedInvitations(const HttpRequest &request, const QStringList &args) const;
    HttpResponse invite(const HttpRequest &request, const QStringList &args);
    HttpResponse approve(const HttpRequest &request, const QStringList &args);
    HttpResponse decline(const HttpRequest &request, const QStringList &args);
    HttpResponse cancel(const HttpRequest &request, const QStringList &args);
    HttpResponse fans(const HttpRequest &request, const QStringList &args) const;
    HttpResponse becomeFan(const HttpRequest &request, const QStringList &args);
    // Messages.
    HttpResponse folders(const HttpRequest &request, const QStringList &args) const;
    HttpResponse messages(const HttpRequest &request, const QStringList &args) const;
    HttpResponse message(const HttpRequest &request, const QStringList &args);
    HttpResponse send(const HttpRequest &request, const QStringList &args);
    // Activities.
    HttpResponse activities(const HttpRequest &request, const QStringList &args) const;
    HttpResponse postActivity(const HttpRequest &request, const QStringList &args);

    /// The person as answers show it: the avatar link made absolute.
    Record present(const Record &person) const;
    /// The activity as answers show it: the names and avatar of its person added.
    Record presentActivity(const Record &activity) const;
    /// The persons of these ids that the store knows, in the order given.
    QList<Record> personsOf(const QStringList &ids) const;
    /// Answers the invitation that `from` sent to the account; removes it.
    HttpResponse answerInvitation(const QString &from, bool approved);
    /// A failure when `id` names no person, null otherwise.
    std::optional<HttpResponse> checkPerson(const QString &id) const;
    void addActivity(const QString &person, const QString &text, const QString &link);

    const Record *findPerson(const QString &id) const;
    Record *findPerson(const QString &id);
    bool areFriends(const QString &a, const QString &b) const;
    const Invitation *findInvitation(const QString &from, const QString &to) const;
    const MessageFolder *findFolder(const QString &id) const;
    MessageFolder *findFolder(const QString &id);
    MessageFolder *folderOfType(const QString &type);

    FileStore &m_files;
    Lookup m_contentExists;
    const Account *m_account = nullptr;
    QString m_user;
    QList<Record> m_persons;
    QList<std::pair<QString, QString>> m_friendships;
    QList<Invitation> m_invitations;
    QList<std::pair<QString, QString>> m_fans; ///< content id, person id
    QList<MessageFolder> m_folders;
    QList<Record> m_activities; ///< newest first
};

} // namespace SorvaneDemo

#endif
