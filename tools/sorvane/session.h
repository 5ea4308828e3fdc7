#ifndef SORVANE_CLI_SESSION_H
#define SORVANE_CLI_SESSION_H

#include "failure.h"

#include <Sorvane/allpagesjob.h>
#include <Sorvane/basejob.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/itempostjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/metadata.h>
#include <Sorvane/provider.h>
#include <Sorvane/providermanager.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace SorvaneCli {

/// A network error for people: "connection refused", "host not found".
QString networkErrorText(QNetworkReply::NetworkError error);

/// The OCS service that a command talks to; it decides which provider is chosen.
enum class Service {
    None,
    Content,
    Comment,
    KnowledgeBase,
    Forum,
    Event,
    Achievement,
    Person,
    Friend,
    Fan,
    Message,
    Activity,
    BuildService,
    AccountData
};

/// A nested event loop that runs until done() or a deadline. The program has no other event
/// loop: main() calls the commands directly, and they wait for each answer in turn.
class Waiter
{
public:
    void done();
    /// False when the deadline passed first.
    bool wait(const QDeadlineTimer &deadline);

private:
    QEventLoop m_loop;
    bool m_done = false;
};

/// An answer with the record or records it carried.
template<class T> struct Answer
{
    Sorvane::Metadata metadata;
    T value;
};

/// What a command works with: the provider manager and the providers it found, the chosen
/// provider with the credentials of --user, and the overall deadline of --timeout.
class Session
{
public:
    struct Settings
    {
        /// Provider files or their URLs; empty for the platform's default provider files.
        QStringList providerFiles;
        /// The base URL of the provider to talk to; empty for the first that fits.
        QString providerUrl;
        QString user;
        /// Zero for no limit beyond the transfer timeout of each request.
        std::chrono::seconds timeout{0};
        bool platformPlugin = false;
        /// --cache: answers through the HTTP cache of the built-in platform.
        bool cache = false;
        /// Whether the pair that `sorvane login` stored for the provider stands in for --user
        /// and its password (login and logout themselves ask afresh).
        bool storedLogin = true;
    };

    explicit Session(const Settings &settings);
    ~Session();

    /// Every provider that the provider files named, in the order they were announced.
    QList<Sorvane::Provider> providers();
    /// The provider of --provider, or the first one offering the service. The first call loads
    /// the provider files and puts the credentials of --user into the provider.
    Sorvane::Provider provider(Service service);
    /// Leaves the password of --user unasked until a request is refused for want of
    /// credentials (see wantCredentials()): for commands that only read.
    void setPasswordOnDemand(bool onDemand);
    /// After a refusal for want of credentials: true when --user was given but its password not
    /// yet asked; the next provider() asks for it, and the command is worth running again.
    bool wantCredentials();

    template<class T> Answer<QList<T>> fetch(Sorvane::ListJob<T> *job)
    {
        Answer<QList<T>> answer;
        answer.metadata = run(job, [job, &answer] { answer.value = job->itemList(); });
        return answer;
    }
    template<class T> Answer<T> fetch(Sorvane::ItemJob<T> *job)
    {
        Answer<T> answer;
        answer.metadata = run(job, [job, &answer] { answer.value = job->result(); });
        return answer;
    }
    template<class T> Answer<T> fetch(Sorvane::ItemPostJob<T> *job)
    {
        Answer<T> answer;
        answer.metadata = run(job, [job, &answer] { answer.value = job->result(); });
        return answer;
    }
    /// For jobs whose answer carries no record.
    Sorvane::Metadata fetch(Sorvane::BaseJob *job) { return run(job, {}); }
    /// Runs a job of every page (--all) as fetch() runs a job; `progress` hears of each page.
    Sorvane::Metadata runPages(Sorvane::AllPagesJobBase *job, const std::function<void()> &take,
                               const std::function<void(int, int)> &progress);

    /// Waits for the waiter up to the overall deadline; false when it passed.
    bool wait(Waiter &waiter) { return waiter.wait(m_deadline); }
    /// The failure of a wait that ran out of time while doing `what`.
    Failure timedOut(Exit exit, const QString &what) const;

private:
    /// Starts the job and waits for its finished(); `take` copies the results in the slot,
    /// before the job deletes itself. Throws a Failure for every outcome but success.
    Sorvane::Metadata run(Sorvane::BaseJob *job, const std::function<void()> &take);
    /// Starts `job` (a BaseJob or an AllPagesJobBase) and waits for its finished signal;
    /// `connect` may hook up more of its signals first.
    template<class Job>
    Sorvane::Metadata await(Job *job, const std::function<void()> &take,
                            const std::function<void(Job *, QObject *)> &connect);
    void check(const Sorvane::Metadata &metadata) const;
    void discover();
    /// Puts the pair that `sorvane login` stored into the provider, when it fits --user.
    bool useStoredLogin(Sorvane::Provider &provider);
    void addProviderFile(const QString &file);
    QString sources() const;

    Settings m_settings;
    QDeadlineTimer m_deadline;
    Sorvane::ProviderManager m_manager;
    QList<Sorvane::Provider> m_providers;
    /// The place in m_providers of each comparable base URL.
    QHash<QUrl, qsizetype> m_providerIndex;
    QStringList m_pendingFiles;
    QStringList m_failedFiles;
    Waiter *m_discovery = nullptr;
    bool m_discovered = false;
    bool m_credentialsSaved = false;
    bool m_storedLoginUsed = false;
    bool m_credentialsMissing = false;
    bool m_askPasswordFirst = true;
};

} // namespace SorvaneCli

#endif
