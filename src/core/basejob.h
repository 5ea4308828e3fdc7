#ifndef SORVANE_BASEJOB_H
#define SORVANE_BASEJOB_H

#include "metadata.h"
#include "sorvane_global.h"

#include <memory>
#include <QObject>

class QAuthenticator;
class QNetworkRequest;
class QNetworkReply;

namespace Sorvane {

class BaseJobPrivate;
class PlatformDependent;

/// One request to a provider and the reading of its answer. Connect to finished(), call start();
/// the job emits finished() once and then deletes itself. Copy what you need in the slot.
class SORVANE_EXPORT BaseJob : public QObject
{
    Q_OBJECT

public:
    ~BaseJob() override;

    /// The outcome of the request; final once finished() has been emitted.
    Metadata metadata() const;
    /// Whether abort() was called; an aborted job that still finishes reports Success with no
    /// records, so check this before taking an empty result for an empty list.
    bool isAborted() const;

Q_SIGNALS:
    /// Emitted once when the request has ended, whatever the outcome (see metadata()); the job
    /// deletes itself after the slots returned, so do not keep the pointer.
    void finished(Sorvane::BaseJob *job);
    /// The request's body as it goes out: bytes sent of the total (-1 while unknown), as
    /// QNetworkReply::uploadProgress() reports them; the last one has sent equal to total.
    void uploadProgress(qint64 sent, qint64 total);
    /// The answer as it arrives: bytes received of the total (-1 while unknown).
    void downloadProgress(qint64 received, qint64 total);

public Q_SLOTS:
    /// Sends the request on the next pass of the event loop; later calls do nothing.
    void start();
    /// Cancels the job. A job whose request is in flight still emits finished(), with Success. A
    /// job shared between callers (requestCategories()) goes on until every holder aborted.
    void abort();

protected Q_SLOTS:
    /// Reads the finished reply: follows a GET's redirection, retries or answers a challenge,
    /// otherwise sets the metadata, hands the body to parse() and emits finished().
    void dataFinished();

protected:
    /// A job that sends its request through `internals`, the provider's platform object (which
    /// outlives its jobs).
    explicit BaseJob(PlatformDependent *internals);

    /// Runs the work step that start() scheduled; a finished job's deferred deletion takes its
    /// reply along.
    bool event(QEvent *event) override;
    /// Forwards the reply's progress from the moment someone listens to it.
    void connectNotify(const QMetaMethod &signal) override;

    /// The platform object that sends the request, for executeRequest().
    PlatformDependent *internals();
    /// The request as it goes out: with its own pair as Basic credentials (or the pair offered
    /// to the server's challenge), and never with a pair Qt kept from another request.
    QNetworkRequest withCurrentCredentials(const QNetworkRequest &request);
    /// Replaces the outcome, for parse() as it reads the answer's "meta" section.
    void setMetadata(const Metadata &data) const;
    /// Reads the answer's bytes, cut at the first zero byte, in place of parse().
    using AnswerReader = void (*)(BaseJob *job, QByteArray &&body);
    /// For the library's typed jobs, which read the bytes without decoding them first. Without
    /// a reader the bytes are decoded as UTF-8, let go and the text handed to parse().
    void setAnswerReader(AnswerReader reader);

    /// Sends the request through the platform object and returns its reply.
    virtual QNetworkReply *executeRequest() = 0;
    /// Reads the answer's text.
    virtual void parse(const QString &xml) = 0;

private Q_SLOTS:
    void doWork();
    void authenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);

private:
    friend class BaseJobPrivate;
    void finishWithoutReply();
    void forwardProgress();
    void forwardUploadProgress();
    void forwardDownloadProgress();

    std::unique_ptr<BaseJobPrivate> d;
};

} // namespace Sorvane

#endif
