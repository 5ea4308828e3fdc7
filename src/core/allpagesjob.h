#ifndef SORVANE_ALLPAGESJOB_H
#define SORVANE_ALLPAGESJOB_H

#include "basejob.h"
#include "listjob.h"
#include "metadata.h"
#include "sorvane_global.h"

#include <functional>
#include <memory>
#include <QList>
#include <QMap>
#include <QObject>
#include <type_traits>
#include <utility>

namespace Sorvane {

class AllPagesJobBasePrivate;

/// Every page of one paged list as one job: reads the first page, asks for the others that its
/// "totalitems" and "itemsperpage" announce, a few at a time, and finishes once. The records
/// live in the typed AllPagesJob<T>; connect to finished(), call start().
class SORVANE_EXPORT AllPagesJobBase : public QObject
{
    Q_OBJECT

public:
    ~AllPagesJobBase() override;

    /// The outcome: the first failing page's metadata (in page order), or Success with the last
    /// answer's "totalitems" and the page size used. Final once finished() has been emitted.
    Metadata metadata() const;
    bool isAborted() const;

    /// How many page requests may be in flight at once (at least 1; 4 unless set).
    void setMaxInFlight(int count);
    int maxInFlight() const;
    /// Stops once this many records were read (0, the default: no bound); later pages are not
    /// requested.
    void setMaxRecords(int count);
    int maxRecords() const;

Q_SIGNALS:
    /// Emitted once, after the last page, a failure or abort(); the job deletes itself after.
    void finished(Sorvane::AllPagesJobBase *job);
    /// Records read so far and the number the server announced (bounded by maxRecords()).
    void progress(int read, int expected);

public Q_SLOTS:
    /// Sends the first page's request on the next pass of the event loop; later calls do nothing.
    void start();
    /// Cancels every page in flight. Once started, the job still emits finished(), with Success
    /// and the records of the leading pages that had arrived.
    void abort();

protected:
    AllPagesJobBase(BaseJob *firstPage, int pageSize);

    /// A new, unstarted job for one page, or null when none can be built.
    virtual BaseJob *requestPage(int page, int pageSize) = 0;
    /// Copies the records of a finished page job; returns how many it had.
    virtual int keepPage(int page, BaseJob *job) = 0;
    /// Forgets a page read earlier that the list no longer reaches.
    virtual void dropPage(int page) = 0;
    /// Builds the result from pages 0 .. pages - 1, at most `maxRecords` records (0: all).
    virtual void assemble(int pages, int maxRecords) = 0;

private:
    friend class AllPagesJobBasePrivate;
    std::unique_ptr<AllPagesJobBasePrivate> d;
};

/// The typed form: itemList() holds the records of every page in the server's order.
template<class T> class AllPagesJob : public AllPagesJobBase
{
public:
    /// The paged list operation: page number (from 0) and page size to a new, unstarted job.
    using PageOperation = std::function<ListJob<T> *(int page, int pageSize)>;

    AllPagesJob(PageOperation operation, ListJob<T> *firstPage, int pageSize)
        : AllPagesJobBase(firstPage, pageSize), m_operation(std::move(operation))
    {}

    /// Every record read; after a failure or an abort, those of the pages before it.
    QList<T> itemList() const { return m_itemList; }

protected:
    BaseJob *requestPage(int page, int pageSize) override { return m_operation(page, pageSize); }
    int keepPage(int page, BaseJob *job) override
    {
        const QList<T> items = static_cast<ListJob<T> *>(job)->itemList();
        m_pages.insert(page, items);
        return int(items.size());
    }
    void dropPage(int page) override { m_pages.remove(page); }
    void assemble(int pages, int maxRecords) override
    {
        m_itemList.clear();
        for (auto it = m_pages.cbegin(); it != m_pages.cend() && it.key() < pages; ++it) {
            m_itemList += it.value();
        }
        if (maxRecords > 0 && m_itemList.size() > maxRecords) {
            m_itemList.resize(maxRecords);
        }
        m_pages.clear();
    }

private:
    PageOperation m_operation;
    QMap<int, QList<T>> m_pages;
    QList<T> m_itemList;
};

namespace Internal {
template<class T> T listRecordOf(ListJob<T> *);
} // namespace Internal

/// One job for every page of a paged list operation, or null when the operation gives no job for
/// the first page. `operation` takes the page number and the page size and returns the list
/// operation's job, for example
///
///     auto *job = Sorvane::allPages([provider](int page, int size) {
///         return provider.requestComments(type, id, QString(), page, size);
///     }, 100);
///
/// The records are the pages' records one after another: a list that changes while it is read
/// may repeat or miss a record at a page boundary.
template<class Operation> auto allPages(Operation operation, int pageSize = 100)
{
    using Job = std::remove_pointer_t<std::invoke_result_t<Operation &, int, int>>;
    using T = decltype(Internal::listRecordOf(std::declval<Job *>()));
    typename AllPagesJob<T>::PageOperation pages(std::move(operation));
    ListJob<T> *first = pages(0, pageSize);
    return first ? new AllPagesJob<T>(std::move(pages), first, pageSize) : nullptr;
}

} // namespace Sorvane

#endif
