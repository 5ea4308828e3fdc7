#include "allpagesjob.h"

#include "allpagesjob_p.h"

#include <algorithm>
#include <climits>
#include <QMap>
#include <QPointer>
#include <QTimer>

namespace Sorvane {

namespace {

int clampedInt(qint64 value) { return int(std::clamp<qint64>(value, 0, INT_MAX)); }

} // namespace

class AllPagesJobBasePrivate
{
public:
    AllPagesJobBasePrivate(AllPagesJobBase *q, BaseJob *first, int pageSize)
        : q(q), first(first), pageSize(std::max(1, pageSize))
    {}

    void launch(int page, BaseJob *job);
    void pageFinished(int page, BaseJob *job);
    void schedule();
    void finishIfDone();
    void finish();
    void stop(BaseJob *job);
    /// Aborts the pages in flight from `page` on.
    void stopFrom(int page);
    /// Forgets what the list no longer reaches once the plan's end moved.
    void followPlan();
    bool failureCounts() const { return failedPage >= 0 && failedPage < plan.expectedPages(); }

    AllPagesJobBase *q;
    QPointer<BaseJob> first;
    /// The caller's page size: every request asks for it, whatever the server answers.
    int pageSize;
    int maxInFlight = 4;
    int maxRecords = AllPagesJobBase::DefaultMaxRecords;
    /// Made when the first page is sent, so that setMaxRecords() applies until then.
    Internal::PagePlan plan{pageSize, maxRecords};
    int nextPage = 1;
    /// The lowest failed page, or -1.
    int failedPage = -1;
    Metadata failure;
    /// The last page's answer, the base of the metadata of success.
    Metadata lastAnswer;
    QMap<int, QPointer<BaseJob>> inFlight;
    /// The number of records of each page read, and their sum.
    QMap<int, int> arrived;
    qint64 recordsRead = 0;
    Metadata metadata;
    AllPagesJobBase::Outcome outcome = AllPagesJobBase::Outcome::Complete;
    bool started = false;
    bool done = false;
    bool aborted = false;
};

AllPagesJobBase::AllPagesJobBase(BaseJob *firstPage, int pageSize)
    : QObject(nullptr), d(std::make_unique<AllPagesJobBasePrivate>(this, firstPage, pageSize))
{}

AllPagesJobBase::~AllPagesJobBase()
{
    // Jobs that are still out belong to nobody else: they end with this one.
    for (const QPointer<BaseJob> &job : std::as_const(d->inFlight)) {
        d->stop(job);
    }
    if (d->first) {
        d->stop(d->first);
    }
}

Metadata AllPagesJobBase::metadata() const { return d->metadata; }

AllPagesJobBase::Outcome AllPagesJobBase::outcome() const { return d->outcome; }

bool AllPagesJobBase::isAborted() const { return d->aborted; }

void AllPagesJobBase::setMaxInFlight(int count) { d->maxInFlight = std::max(1, count); }

int AllPagesJobBase::maxInFlight() const { return d->maxInFlight; }

void AllPagesJobBase::setMaxRecords(int count) { d->maxRecords = std::max(0, count); }

int AllPagesJobBase::maxRecords() const { return d->maxRecords; }

void AllPagesJobBase::start()
{
    if (d->started || d->aborted) {
        return;
    }
    d->started = true;
    QTimer::singleShot(0, this, [this] {
        if (!d->done && d->first) {
            d->plan = Internal::PagePlan(d->pageSize, d->maxRecords);
            BaseJob *job = d->first;
            d->first = nullptr;
            d->launch(0, job);
        }
    });
}

void AllPagesJobBase::abort()
{
    if (d->done) {
        return;
    }
    d->aborted = true;
    d->outcome = Outcome::Aborted;
    d->stopFrom(0);
    if (d->first) {
        d->stop(d->first);
        d->first = nullptr;
    }
    if (d->started) {
        // The leading pages that arrived stay readable.
        int pages = 0;
        while (d->arrived.contains(pages)) {
            ++pages;
        }
        d->done = true;
        assemble(pages, d->maxRecords);
        d->metadata = Metadata();
        Q_EMIT finished(this);
    }
    deleteLater();
}

void AllPagesJobBasePrivate::stop(BaseJob *job)
{
    if (job) {
        QObject::disconnect(job, nullptr, q, nullptr);
        job->abort();
    }
}

void AllPagesJobBasePrivate::stopFrom(int page)
{
    for (auto it = inFlight.begin(); it != inFlight.end();) {
        if (it.key() >= page) {
            stop(it.value());
            it = inFlight.erase(it);
        } else {
            ++it;
        }
    }
}

void AllPagesJobBasePrivate::launch(int page, BaseJob *job)
{
    inFlight.insert(page, job);
    QObject::connect(job, &BaseJob::finished, q, [this, page, job] { pageFinished(page, job); });
    job->start();
}

void AllPagesJobBasePrivate::pageFinished(int page, BaseJob *job)
{
    inFlight.remove(page);
    if (done) {
        return;
    }
    const Metadata answer = job->metadata();
    if (answer.error() != Metadata::Success) {
        if (failedPage < 0 || page < failedPage) {
            failedPage = page;
            failure = answer;
        }
        // What follows a failed page can no longer join the list; what precedes it still can.
        stopFrom(failedPage + 1);
        finishIfDone();
        return;
    }
    if ((failedPage >= 0 && page > failedPage) || page >= plan.expectedPages()) {
        return;
    }
    const int count = q->keepPage(page, job);
    arrived.insert(page, count);
    recordsRead += count;
    lastAnswer = answer;
    plan.take(page, count, answer.totalItems(),
              arrived.contains(page - 1) && q->samePages(page - 1, page),
              arrived.contains(page + 1) && q->samePages(page, page + 1));
    followPlan();
    const qint64 shown = maxRecords > 0 ? std::min<qint64>(recordsRead, maxRecords) : recordsRead;
    Q_EMIT q->progress(clampedInt(shown), clampedInt(plan.expectedRecords(shown)));
    schedule();
    finishIfDone();
}

void AllPagesJobBasePrivate::followPlan()
{
    const int pages = plan.expectedPages();
    stopFrom(pages);
    for (auto it = arrived.begin(); it != arrived.end();) {
        if (it.key() >= pages) {
            q->dropPage(it.key());
            recordsRead -= it.value();
            it = arrived.erase(it);
        } else {
            ++it;
        }
    }
    nextPage = std::min(nextPage, pages);
}

void AllPagesJobBasePrivate::schedule()
{
    while (failedPage < 0 && !done && inFlight.size() < maxInFlight &&
           nextPage < plan.expectedPages()) {
        const int page = nextPage++;
        if (arrived.contains(page)) {
            continue;
        }
        BaseJob *job = q->requestPage(page, pageSize);
        if (!job) {
            failedPage = page;
            failure = Metadata();
            failure.setError(Metadata::TransportError);
            failure.setStatusString(
                QStringLiteral("No request could be built for page %1").arg(page));
            stopFrom(page + 1);
            return;
        }
        launch(page, job);
    }
}

void AllPagesJobBasePrivate::finishIfDone()
{
    if (done) {
        return;
    }
    if (failureCounts()) {
        // The pages before the failed one still count; wait for them.
        if (std::none_of(inFlight.keyBegin(), inFlight.keyEnd(),
                         [this](int page) { return page < failedPage; })) {
            finish();
        }
        return;
    }
    if (inFlight.isEmpty() && nextPage >= plan.expectedPages()) {
        finish();
    }
}

void AllPagesJobBasePrivate::finish()
{
    done = true;
    stopFrom(0);
    if (failureCounts()) {
        q->assemble(failedPage, maxRecords);
        metadata = failure;
        outcome = AllPagesJobBase::Outcome::Failed;
    } else {
        // A failure past the end that a later answer set no longer belongs to the list.
        q->assemble(plan.expectedPages(), maxRecords);
        metadata = lastAnswer;
        metadata.setTotalItems(clampedInt(plan.total()));
        metadata.setItemsPerPage(pageSize);
        switch (plan.verdict(recordsRead)) {
        case Internal::PagePlan::Verdict::Complete:
            outcome = AllPagesJobBase::Outcome::Complete;
            break;
        case Internal::PagePlan::Verdict::Capped:
            outcome = AllPagesJobBase::Outcome::Capped;
            break;
        case Internal::PagePlan::Verdict::Incomplete:
            // A list cut short must not read as a whole one to a caller that checks error().
            outcome = AllPagesJobBase::Outcome::Incomplete;
            metadata.setError(Metadata::StatusError);
            metadata.setMessage(plan.incompleteMessage(recordsRead));
            break;
        }
    }
    Q_EMIT q->finished(q);
    q->deleteLater();
}

} // namespace Sorvane
