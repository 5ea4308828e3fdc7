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
/// "totalitems" announces, a few at a time, in the caller's page size, and finishes once. The
/// records live in the typed AllPagesJob<T>; connect to finished(), call start().
class SORVANE_EXPORT AllPagesJobBase : public QObject
{
    Q_OBJECT

public:
    /// How the list ended.
    enum class Outcome {
        Complete,   ///< every record the first answer announced (or a later one lowered it to)
        Capped,     ///< maxRecords() records read of a longer list
        Incomplete, ///< the server's pages ended or contradicted themselves before its total
        Failed,     ///< a page failed, or no request could be built for it
        Aborted,    ///< abort() was called
    };
    Q_ENUM(Outcome)

    /// The record cap of a new job: a server that announces or sends more cannot make the job
    /// read without end.
    static constexpr int DefaultMaxRecords = 10000;

    ~AllPagesJobBase() override;

    /// Success with the last answer's status, the expected total and the caller's page size; for
    /// Incomplete a StatusError whose message says where the list broke off; for Failed the
    /// lowest failing page's metadata. Final once finished() has been emitted.
    Metadata metadata() const;
    /// How the list ended; read it with metadata() and itemList() once finished() was emitted.
    Outcome outcome() const;
    /// Whether abort() was called (outcome() is then Aborted).
    bool isAborted() const;

    /// How many page requests may be in flight at once (values below 1 count as 1; 4 unless set).
    ///@{
    void setMaxInFlight(int count);
    int maxInFlight() const;
    ///@}
    /// Stops once this many records were read (DefaultMaxRecords unless set; 0 or less: no
    /// bound, for a server that is trusted); later pages are not requested.
    ///@{
    void setMaxRecords(int count);
    int maxRecords() const;
    ///@}

Q_SIGNALS:
    /// Emitted once, after the last page, a failure or abort(); the job deletes itself after.
    void finished(Sorvane::AllPagesJobBase *job);
    /// Records read so far and the number expected: the first answer's total (or a lower later
    /// one), bounded by maxRecords().
    void progress(int read, int expected);

public Q_SLOTS:
    /// Sends the first page's request on the next pass of the event loop; later calls do nothing.
    void start();
    /// Cancels every page in flight. Once started, the job still emits finished(), with Success
    /// and the records of the leading pages that had arrived.
    void abort();

protected:
    /// Takes over `firstPage`, the unstarted job of page 0, and asks for the others in `pageSize`.
    AllPagesJobBase(BaseJob *firstPage, int pageSize);

    /// A new, unstarted job for one page, or null when none can be built.
    virtual BaseJob *requestPage(int page, int pageSize) = 0;
    /// Copies the records of a finished page job; returns how many it had.
    virtual int keepPage(int page, BaseJob *job) = 0;
    /// Whether two pages read hold the same records (a server that repeats a page).
    virtual bool samePages(int page, int other) const = 0;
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

    /// Takes over `firstPage` (the job `operation` gave for page 0); allPages() builds one.
    AllPagesJob(PageOperation operation, ListJob<T> *firstPage, int pageSize)
        : AllPagesJobBase(firstPage, pageSize), m_operation(std::move(operation))
    {}

    /// Every record read; after a failure or an abort, those of the pages before it; for an
    /// incomplete list, those of the pages up to where it broke off.
    QList<T> itemList() const { return m_itemList; }

protected:
    BaseJob *requestPage(int page, int pageSize) override { return m_operation(page, pageSize); }
    int keepPage(int page, BaseJob *job) override
    {
        const QList<T> items = static_cast<ListJob<T> *>(job)->itemList();
        m_pages.insert(page, items);
        return int(items.size());
    }
    bool samePages(int page, int other) const override
    {
        const auto one = m_pages.constFind(page);
        const auto two = m_pages.constFind(other);
        return one != m_pages.cend() && two != m_pages.cend() && *one == *two;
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
/// \code
/// auto *job = Sorvane::allPages(
///     [provider](int page, int size) {
///         return provider.requestComments(Sorvane::Comment::CommentType1,
///                                         QStringLiteral("1001"), QStringLiteral("0"), page,
///                                         size);
///     },
///     100);
/// if (!job) {
///     return; // the operation built no request for the first page
/// }
/// QObject::connect(job, &Sorvane::AllPagesJobBase::finished, [job] {
///     QTextStream(stdout) << job->itemList().size() << " comments\n";
/// });
/// job->start();
/// \endcode
/// The records are the pages' records one after another: a list that changes while it is read
/// may repeat or miss a record at a page boundary. A page size below 1 is taken as 1.
template<class Operation> auto allPages(Operation operation, int pageSize = 100)
{
    using Job = std::remove_pointer_t<std::invoke_result_t<Operation &, int, int>>;
    using T = decltype(Internal::listRecordOf(std::declval<Job *>()));
    pageSize = pageSize < 1 ? 1 : pageSize;
    typename AllPagesJob<T>::PageOperation pages(std::move(operation));
    ListJob<T> *first = pages(0, pageSize);
    return first ? new AllPagesJob<T>(std::move(pages), first, pageSize) : nullptr;
}

} // namespace Sorvane

#endif
