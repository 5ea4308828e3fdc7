#ifndef SORVANE_TEST_JOBFIXTURE_H
#define SORVANE_TEST_JOBFIXTURE_H

// What the job suites share: running a job to its end, platform objects that record what the
// jobs ask of them, and a message handler that keeps every line the library writes.

#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include <Sorvane/basejob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/metadata.h>
#include <Sorvane/platformdependent_v3.h>
#include <Sorvane/provider.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <QEventLoop>
#include <QIODevice>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <type_traits>
#include <utility>

namespace Sorvane::Test {

using LocalOcs::HttpRequest;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

/// How a job ended, as its finished() receivers saw it.
struct JobOutcome
{
    int finishedCount = 0;
    Metadata metadata;
    bool destroyed = false;

    /// finished() came exactly once and the job deleted itself afterwards.
    bool finishedOnce() const { return finishedCount == 1 && destroyed; }
    explicit operator bool() const { return finishedOnce(); }
};

/// Runs the event loop until `object` is destroyed or ten seconds have passed; whether it was.
inline bool waitForDestroyed(QObject *object)
{
    QPointer<QObject> guard(object);
    if (guard) {
        QEventLoop loop;
        QObject::connect(object, &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return guard.isNull();
}

/// Starts the job and runs the event loop until the job has deleted itself. `inSlot` runs in the
/// finished() slot, where the results of a typed job are still there to be copied; it takes the
/// job as a pointer or as a const reference.
template<class Job, class InSlot = std::nullptr_t>
JobOutcome runJob(Job *job, InSlot inSlot = nullptr)
{
    JobOutcome outcome;
    QObject::connect(job, &BaseJob::finished, job, [&outcome, job, &inSlot] {
        Q_UNUSED(inSlot) // without a slot (nullptr) nothing reads it
        ++outcome.finishedCount;
        outcome.metadata = job->metadata();
        if constexpr (std::is_invocable_v<InSlot &, Job *>) {
            inSlot(job);
        } else if constexpr (std::is_invocable_v<InSlot &, const Job &>) {
            inSlot(std::as_const(*job));
        }
    });
    job->start();
    outcome.destroyed = waitForDestroyed(job);
    return outcome;
}

/// Runs a GET job of type Job on `path` below the server (made with the platform and a bare
/// request) and hands the finished job to `inSlot`; true when it finished once and exactly that
/// GET was the last request to reach the server.
template<class Job, class InSlot>
bool fetch(OcsServer &server, PlatformDependent &platform, const char *path, InSlot inSlot)
{
    const QString relative = QString::fromLatin1(path);
    const JobOutcome outcome =
        runJob(new Job(&platform, QNetworkRequest(server.url(relative))), inSlot);
    const HttpRequest sent = server.lastRequest();
    return outcome.finishedOnce() && sent.method == "GET" && sent.path == "/" + relative.toUtf8();
}

/// The Authorization headers that reached the server, Basic ones decoded ("-" for none).
inline QList<QByteArray> credentialsSent(const OcsServer &server)
{
    QList<QByteArray> sent;
    const QList<HttpRequest> requests = server.requests();
    for (const HttpRequest &request : requests) {
        const QByteArray header = request.header("Authorization");
        sent << (header.isEmpty()              ? QByteArray("-")
                 : header.startsWith("Basic ") ? QByteArray::fromBase64(header.mid(6))
                                               : header);
    }
    return sent;
}

/// Runs a list job and keeps the records it delivered.
template<class T> JobOutcome runList(ListJob<T> *job, QList<T> &items)
{
    return runJob(job, [&items](ListJob<T> *done) { items = done->itemList(); });
}

/// The ids of records whose id is text, in order.
template<class T> QStringList idsOf(const QList<T> &items)
{
    QStringList result;
    for (const T &item : items) {
        result << item.id();
    }
    return result;
}

/// The document a server sends with these records in its data section.
inline QString ocsDocument(const QString &data)
{
    return QString::fromUtf8(HttpResponse::ocs(data.toUtf8()).body);
}

/// An answer that never comes: the server takes the request and says nothing.
inline HttpResponse silence()
{
    HttpResponse response;
    response.silent = true;
    return response;
}

/// An OCS answer with these records, sent in pieces slowly enough for Qt, which reports a
/// download's progress a few times a second at most.
inline HttpResponse slowOcsAnswer(const QByteArray &data)
{
    HttpResponse answer = HttpResponse::ocs(data);
    answer.pieceSize = 12 * 1024;
    answer.pieceDelayMs = 50;
    return answer;
}

/// Forwards the first revision to the default platform and writes down every call.
template<class Revision> class ForwardingPlatform : public Revision
{
public:
    QtPlatformDependent inner;
    mutable QStringList calls;
    /// Hand back no reply once this many replies were handed out (negative: never).
    int repliesBeforeNull = -1;
    /// Whether saveCredentials() stores the pair (and says so).
    bool saveResult = true;
    QList<QPointer<QNetworkReply>> replies;

    QList<QUrl> defaultProviderFiles() override
    {
        return record("defaultProviderFiles", QList<QUrl>());
    }
    void addToDefaultProviderFiles(const QUrl &) override { calls << QStringLiteral("add"); }
    void removeFromDefaultProviderFiles(const QUrl &) override { calls << QStringLiteral("rm"); }
    void setProviderEnabled(const QUrl &, bool) override { calls << QStringLiteral("enable"); }
    bool isProviderEnabled(const QUrl &) override
    {
        calls << QStringLiteral("isProviderEnabled");
        return true;
    }
    bool hasCredentials(const QUrl &baseUrl) override
    {
        calls << QStringLiteral("hasCredentials");
        return inner.hasCredentials(baseUrl);
    }
    bool loadCredentials(const QUrl &baseUrl, QString &user, QString &password) override
    {
        calls << QStringLiteral("loadCredentials");
        return inner.loadCredentials(baseUrl, user, password);
    }
    bool promptForCredentials(const QUrl &, QString &, QString &) override
    {
        return record("promptForCredentials", false);
    }
    bool saveCredentials(const QUrl &baseUrl, const QString &user, const QString &password) override
    {
        calls << QStringLiteral("saveCredentials");
        return saveResult && inner.saveCredentials(baseUrl, user, password);
    }
    QNetworkReply *get(const QNetworkRequest &request) override
    {
        return send("get", [&] { return inner.get(request); });
    }
    QNetworkReply *post(const QNetworkRequest &request, QIODevice *data) override
    {
        return send("post", [&] { return inner.post(request, data); });
    }
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &data) override
    {
        return send("post", [&] { return inner.post(request, data); });
    }
    QNetworkAccessManager *networkAccessManager() override { return inner.networkAccessManager(); }
    void setNetworkAccessManager(QNetworkAccessManager *manager) override
    {
        inner.setNetworkAccessManager(manager);
    }

    /// Requests handed to the network.
    int sentCount() const { return int(replies.size()); }

protected:
    template<class T> T record(const char *call, T result) const
    {
        calls << QString::fromLatin1(call);
        return result;
    }

    template<class Send> QNetworkReply *send(const char *call, Send &&sendRequest)
    {
        calls << QString::fromLatin1(call);
        const bool refuse = repliesBeforeNull >= 0 && replies.size() >= repliesBeforeNull;
        QNetworkReply *reply = refuse ? nullptr : sendRequest();
        if (reply) {
            replies.append(reply);
        }
        return reply;
    }
};

/// A platform of the first revision only: GET and POST, no PUT or DELETE, no readiness.
using FirstRevisionPlatform = ForwardingPlatform<PlatformDependent>;

/// A third-revision platform that can be held not ready.
class RecordingPlatform : public ForwardingPlatform<PlatformDependentV3>
{
public:
    bool ready = true;
    int readyQueries = 0;

    bool isReady() override
    {
        ++readyQueries;
        return ready;
    }
    QNetworkReply *deleteResource(const QNetworkRequest &request) override
    {
        return send("delete", [&] { return inner.deleteResource(request); });
    }
    QNetworkReply *put(const QNetworkRequest &request, QIODevice *data) override
    {
        return send("put", [&] { return inner.put(request, data); });
    }
    QNetworkReply *put(const QNetworkRequest &request, const QByteArray &data) override
    {
        return send("put", [&] { return inner.put(request, data); });
    }
};

/// A provider of the content service at `baseUrl`, without credentials.
inline Provider localProvider(PlatformDependent *platform, const QUrl &baseUrl)
{
    const QString none;
    return Provider(platform, baseUrl, QStringLiteral("Local"), QUrl(), none, none, none, none,
                    none, QStringLiteral("1.6"), none, none, none, none, none);
}

/// The local server with a fresh platform and provider for each test, so that no connection or
/// cached credential of an earlier test plays a part.
struct LocalService
{
    OcsServer server;
    std::unique_ptr<RecordingPlatform> platform;
    Provider provider;

    /// For initTestCase().
    bool listen() { return server.listen(); }
    /// For init().
    void reset()
    {
        server.clearRoutes();
        server.clearRequests();
        platform = std::make_unique<RecordingPlatform>();
        provider = localProvider(platform.get(), server.url(QStringLiteral("ocs/v1/")));
    }
    /// For cleanup().
    void release()
    {
        provider = Provider();
        platform.reset();
    }
    /// A request built by the provider for a path below "ocs/v1/".
    QNetworkRequest request(const char *path)
    {
        return provider.createRequest(QString::fromLatin1(path));
    }
};

/// Keeps every message written while it lives, from any thread, instead of printing it.
class MessageCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    MessageCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<Message> messages() const
    {
        QMutexLocker locker(&m_lock);
        return m_messages;
    }
    /// The texts of the messages of one type.
    QStringList texts(QtMsgType type) const
    {
        QStringList result;
        for (const Message &message : messages()) {
            if (message.type == type) {
                result << message.text;
            }
        }
        return result;
    }
    /// Whether any message of any type contains `text`.
    bool anyContains(const QString &text) const
    {
        for (const Message &message : messages()) {
            if (message.text.contains(text)) {
                return true;
            }
        }
        return false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QMutexLocker locker(&s_current->m_lock);
        s_current->m_messages.append({type, QString::fromLatin1(context.category), text});
    }

    static inline MessageCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QList<Message> m_messages;
};

/// A MessageCapture that also switches the library's debug lines on while it lives.
class DebugCapture : public MessageCapture
{
public:
    DebugCapture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("velk.sorvane.*.debug=true"));
    }
    ~DebugCapture() { QLoggingCategory::setFilterRules(QString()); }

    QStringList debugLines() const { return texts(QtDebugMsg); }
    /// Whether a debug line starts with `start`.
    bool traced(const QString &start) const
    {
        const QStringList lines = debugLines();
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&start](const QString &line) { return line.startsWith(start); });
    }
};

} // namespace Sorvane::Test

Q_DECLARE_METATYPE(Sorvane::Metadata::Error)

#endif
