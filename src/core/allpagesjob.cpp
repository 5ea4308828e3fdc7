#include "allpagesjob.h"

#include <algorithm>
#include <climits>
#include <QMap>
#include <QPointer>
#include <QTimer>

namespace Sorvane {

class AllPagesJobBasePrivate
{
public:
    AllPagesJobBasePrivate(AllPagesJobBase *q, BaseJob *first, int pageSize)
        : q(q), first(first), pageSize(pageSize)
    {}

    void launch(int page, BaseJob *job);
    void pageFinished(int page, BaseJob *job);
    void schedule();
    void finishIfDone();
    void finish();
    void stop(BaseJob *job);
    /// Aborts the pages in flight from `page` on.
    void stopFrom(int page);
    void updateExpected();
    int recordsRead() const;

    AllPagesJobBase *q;
    QPointer<BaseJob> first;
    int pageSize;
    int perPage = 0;
    int maxInFlight = 4;
    int maxRecords = 0;
    /// The last answer's "totalitems".
    int total = 0;
    /// Pages the list is known to have: from the totals, a short page and maxRecords.
    int expectedPages = 1;
    /// The first page after a page that came short or empty: the list ends before it.
    int endPage = INT_MAX;
    int nextPage = 1;
    /// The lowest failed page, or -1.
    int failedPage = -1;
    Metadata failure;
    /// The last page's answer, the base of the metadata of success.
    Metadata lastAnswer;
    QMap<int, QPointer<BaseJob>> inFlight;
    /// The number of records of each page read.
    QMap<int, int> arrived;
    Metadata metadata;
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
    if (failedPage >= 0 && page > failedPage) {
        return;
    }
    const int count = q->keepPage(page, job);
    arrived.insert(page, count);
    if (page == 0) {
        perPage = answer.itemsPerPage() > 0 ? answer.itemsPerPage() : pageSize;
    }
    total = answer.totalItems();
    lastAnswer = answer;
    if (perPage <= 0 || count < perPage) {
        endPage = std::min(endPage, page + 1);
    }
    updateExpected();
    Q_EMIT q->progress(std::min(recordsRead(), maxRecords > 0 ? maxRecords : INT_MAX),
                       maxRecords > 0 ? std::min(total, maxRecords) : total);
    schedule();
    finishIfDone();
}

void AllPagesJobBasePrivate::updateExpected()
{
    qint64 pages = perPage > 0 ? (qint64(total) + perPage - 1) / perPage : 1;
    if (maxRecords > 0 && perPage > 0) {
        pages = std::min<qint64>(pages, (qint64(maxRecords) + perPage - 1) / perPage);
    }
    pages = std::clamp<qint64>(pages, 1, endPage);
    expectedPages = int(pages);
    // A list that shrank: the pages past its new end are no longer part of it.
    stopFrom(expectedPages);
    for (auto it = arrived.begin(); it != arrived.end();) {
        if (it.key() >= expectedPages) {
            q->dropPage(it.key());
            it = arrived.erase(it);
        } else {
            ++it;
        }
    }
    nextPage = std::min(nextPage, expectedPages);
}

void AllPagesJobBasePrivate::schedule()
{
    while (failedPage < 0 && !done && inFlight.size() < maxInFlight && nextPage < expectedPages) {
        const int page = nextPage++;
        if (arrived.contains(page)) {
            continue;
        }
        BaseJob *job = q->requestPage(page, perPage);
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
    if (failedPage >= 0) {
        // The pages before the failed one still count; wait for them.
        if (std::none_of(inFlight.keyBegin(), inFlight.keyEnd(),
                         [this](int page) { return page < failedPage; })) {
            finish();
        }
        return;
    }
    if (inFlight.isEmpty() && nextPage >= expectedPages) {
        finish();
    }
}

void AllPagesJobBasePrivate::finish()
{
    done = true;
    stopFrom(0);
    q->assemble(failedPage >= 0 ? failedPage : expectedPages, maxRecords);
    if (failedPage >= 0) {
        metadata = failure;
    } else {
        metadata = lastAnswer;
        metadata.setTotalItems(total);
        metadata.setItemsPerPage(perPage);
    }
    Q_EMIT q->finished(q);
    q->deleteLater();
}

int AllPagesJobBasePrivate::recordsRead() const
{
    int records = 0;
    for (const int count : arrived) {
        records += count;
    }
    return records;
}

} // namespace Sorvane
