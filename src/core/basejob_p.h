#ifndef SORVANE_BASEJOB_P_H
#define SORVANE_BASEJOB_P_H

#include "basejob.h"
#include "credentialattributes_p.h"
#include "metadata.h"

#include <atomic>
#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <utility>

namespace Sorvane {

class BaseJob;
class PlatformDependent;

class BaseJobPrivate
{
public:
    /// Qt's own bound on the redirections it follows for one request.
    static constexpr int MaxRedirections = 50;

    explicit BaseJobPrivate(PlatformDependent *platform)
        : metadata(sharedMetadata(Metadata::Success)), platform(platform)
    {}

    /// A metadata object with only its error set, shared until someone writes to it: most jobs
    /// replace the outcome they start with before anyone reads it.
    static Metadata sharedMetadata(Metadata::Error error);

    /// One more caller holds the job (a request shared between callers): an abort() ends the
    /// request only when every holder has aborted.
    static void addHolder(BaseJob *job) { ++job->d->holders; }
    /// Runs the work step that start() queued.
    static void runStart(BaseJob *job);
    /// A registry of shared jobs forgets the job here: called once, right before the job's
    /// finished() or at its destruction, whichever comes first. Cheaper than a connection and a
    /// guarded pointer for a job that is made and dropped on every call.
    using Release = void (*)(BaseJob *job, void *registry);
    static void setRelease(BaseJob *job, Release release, void *registry)
    {
        job->d->release = release;
        job->d->releaseRegistry = registry;
    }
    /// The registry no longer exists (its thread ended): nothing is left to forget.
    static void clearRelease(BaseJob *job) { job->d->release = nullptr; }
    void released(BaseJob *job)
    {
        if (const Release call = std::exchange(release, nullptr)) {
            call(job, releaseRegistry);
        }
    }
    /// Sends a failed GET again later when the retry policy says so; false when it does not.
    bool retryLater(BaseJob *job, QNetworkReply *reply);
    /// Sends the request again with the pair offered to a challenge; false when there is none.
    bool answerChallenge(BaseJob *job, QNetworkReply *reply);
    /// Follows a redirection of a GET; false when the reply is none or is not followed, with
    /// `failure` set to why when it is a redirection.
    bool followRedirection(BaseJob *job, QNetworkReply *reply, QString &failure);
    /// Takes `next` as the job's reply, or finishes without one.
    void sendAgain(BaseJob *job, QNetworkReply *next);
    /// The outcome of a reply that failed: the transport's, or `failure` when given.
    void readFailure(BaseJob *job, QNetworkReply *reply, const QString &failure);
    /// The outcome of an answer: its reading decides.
    void readAnswer(BaseJob *job, QNetworkReply *reply);

    mutable Metadata metadata;
    PlatformDependent *platform;
    BaseJob::AnswerReader answerReader = nullptr;
    QPointer<QNetworkReply> reply;
    /// A pair the platform offered when the server challenged the request (a prompt), sent once
    /// in place of the request's own; and whether it has been.
    Internal::Identity offered;
    bool challengeAnswered = false;
    /// The server asked for credentials: the outcome is its 401 whatever ended the reply.
    bool challenged = false;
    int redirections = 0;
    int holders = 1;
    bool aborted = false;
    bool started = false;
    // In its thread's queue of jobs to start: start() called, the work step not run yet.
    bool startQueued = false;
    bool sent = false;
    bool done = false;
    /// Whether the job reports the progress of its current reply (not of a retried request),
    /// and which of its reports are connected: a report is connected only once someone listens
    /// to the job's signal.
    bool progressFromReply = false;
    QNetworkReply *progressReply() const { return progressFromReply ? reply.data() : nullptr; }
    /// Someone connected to a progress signal of the job at some point (from any thread): until
    /// then a reply's progress needs no look at the job's connections.
    std::atomic<bool> progressListened{false};
    bool uploadForwarded = false;
    bool downloadForwarded = false;
    /// Retries of a GET so far, and whether one is waiting for its turn.
    int retries = 0;
    bool retryPending = false;
    Release release = nullptr;
    void *releaseRegistry = nullptr;
};

} // namespace Sorvane

#endif
