#ifndef SORVANE_ALLPAGESJOB_P_H
#define SORVANE_ALLPAGESJOB_P_H

#include "sorvane_global.h"

#include <climits>
#include <QString>
#include <QtGlobal>

namespace Sorvane::Internal {

/// The arithmetic of reading a paged list, apart from the network: which pages the list has, and
/// whether the pages read make the whole list. The page size is the caller's and stays so: a
/// server's "itemsperpage" never makes more requests. The first answer's "totalitems" fixes how
/// many records are expected; a later answer may only lower it. Whatever a server sends, the
/// pages are bounded by the record cap (and by a total that fits an int).
class SORVANE_AUTOTEST_EXPORT PagePlan
{
public:
    /// `pageSize` below 1 is taken as 1; `maxRecords` 0 or below is no bound.
    PagePlan(int pageSize, int maxRecords);

    /// Takes a page's answer: the records it held, its "totalitems", and whether it holds the same
    /// records as the page before it or the page after it (both when neither was read yet:
    /// false). Page 0 is always the first answer taken.
    void take(int page, int records, int totalItems, bool repeatsPrevious, bool repeatedByNext);

    int pageSize() const { return m_pageSize; }
    int maxRecords() const { return m_maxRecords; }
    /// Pages 0 .. expectedPages() - 1 make the list as known now; at least 1.
    int expectedPages() const { return m_expectedPages; }
    /// The number of records the list is expected to hold (the cap not applied).
    qint64 total() const { return m_total; }
    /// What the progress reports as expected: the total, bounded by the cap, never below `read`.
    qint64 expectedRecords(qint64 read) const;
    /// Why the list ended before its announced end (a repeated page, a page that contradicts its
    /// own total); empty when only a short page or nothing ended it.
    QString endReason() const { return m_endReason; }

    enum class Verdict { Complete, Capped, Incomplete };
    /// The outcome once every expected page was read and `read` records are held in them.
    Verdict verdict(qint64 read) const;
    /// The message of an Incomplete verdict.
    QString incompleteMessage(qint64 read) const;

private:
    void endAt(qint64 page, const QString &reason);
    void update();

    int m_pageSize;
    int m_maxRecords;
    qint64 m_total = 0;
    bool m_totalKnown = false;
    int m_endPage = INT_MAX;
    QString m_endReason;
    int m_expectedPages = 1;
};

} // namespace Sorvane::Internal

#endif
