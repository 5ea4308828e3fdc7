#ifndef SORVANE_JOBFUTURE_H
#define SORVANE_JOBFUTURE_H

#include "allpagesjob.h"
#include "basejob.h"
#include "itemresultjob.h"
#include "listjob.h"
#include "metadata.h"
#include "sorvane_global.h"

#include <memory>
#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QPromise>
#include <utility>

namespace Sorvane {

/// The exception a future of toFuture() fails with when its job did not succeed: catch it in
/// onFailed() and read the outcome from metadata().
class SORVANE_EXPORT JobFailure : public QException
{
public:
    /// The failure of a job that ended with `metadata`.
    explicit JobFailure(const Metadata &metadata);
    ~JobFailure() override;
    /// Copies, as QFuture copies the exception it holds to every catch.
    ///@{
    JobFailure(const JobFailure &other);
    JobFailure &operator=(const JobFailure &other);
    ///@}

    /// The job's outcome: TransportError or StatusError with the status code and texts.
    Metadata metadata() const;
    /// The status text or the server's message, for a log line.
    const char *what() const noexcept override;

    /// Throws a copy, for QFuture, which carries the exception across threads.
    void raise() const override;
    /// A copy on the heap, which the future owns.
    JobFailure *clone() const override;

private:
    Metadata m_metadata;
    QByteArray m_what;
};

namespace Internal {

/// The metadata of a request operation that built no job: nothing was sent.
SORVANE_EXPORT Metadata noJobMetadata();

/// Ties a promise to a job: the job's success fulfils it with what `take` reads from the job, a
/// failure fails it with JobFailure, an abort or a job that goes away silently cancels it, and
/// cancelling the future aborts the job.
template<class Result, class Job, class Take> QFuture<Result> bindFuture(Job *job, Take take)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    if (!job) {
        promise->setException(JobFailure(noJobMetadata()));
        promise->finish();
        return future;
    }
    auto *watcher = new QFutureWatcher<Result>(job);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, job, [job] { job->abort(); });
    watcher->setFuture(future);
    // The connection holds the promise: a job deleted without finishing takes it along, and a
    // promise destroyed unfinished leaves its future cancelled rather than waiting forever.
    QObject::connect(job, &std::remove_pointer_t<decltype(job)>::finished, job,
                     [job, promise, take] {
                         if (promise->isCanceled()) {
                             promise->finish();
                             return;
                         }
                         if (job->isAborted()) {
                             promise->future().cancel();
                             promise->finish();
                             return;
                         }
                         const Metadata metadata = job->metadata();
                         if (metadata.error() == Metadata::Success) {
                             promise->addResult(take(job));
                         } else {
                             promise->setException(JobFailure(metadata));
                         }
                         promise->finish();
                     });
    job->start();
    return future;
}

} // namespace Internal

/// Starts the job and returns a future of its records, usable with then() and onFailed():
/// \code
/// void searchDark(const Sorvane::Provider &provider, QObject *window)
/// {
///     Sorvane::toFuture(provider.searchContents({}, QStringLiteral("dark"),
///                                               Sorvane::Provider::SortNewest, 0, 20))
///         .then(window,
///               [](const QList<Sorvane::Content> &items) {
///                   QTextStream(stdout) << items.size() << " items\n";
///               })
///         .onFailed(window, [](const Sorvane::JobFailure &failure) {
///             QTextStream(stderr) << failure.metadata().errorString() << '\n';
///         });
/// }
/// \endcode
/// A job that fails makes the future fail with JobFailure; a null job (the operation could not
/// build the request) gives a future that has already failed; an aborted job cancels the future,
/// and cancelling the future aborts the job. The job is still the one that deletes itself.
template<class T> QFuture<QList<T>> toFuture(ListJob<T> *job)
{
    return Internal::bindFuture<QList<T>>(job, [](ListJob<T> *done) { return done->itemList(); });
}

/// The same for a job whose answer is one record: ItemJob, ItemPostJob, ItemPutJob, ItemDeleteJob.
template<class T, class Base> QFuture<T> toFuture(Internal::ItemResultJob<T, Base> *job)
{
    return Internal::bindFuture<T>(
        job, [](Internal::ItemResultJob<T, Base> *done) { return done->result(); });
}

/// The same for every page of a list (allPages()).
template<class T> QFuture<QList<T>> toFuture(AllPagesJob<T> *job)
{
    return Internal::bindFuture<QList<T>>(job,
                                          [](AllPagesJob<T> *done) { return done->itemList(); });
}

/// The same for a job without records (a vote, a deletion): the future holds its metadata.
SORVANE_EXPORT QFuture<Metadata> toFuture(BaseJob *job);

} // namespace Sorvane

#endif
