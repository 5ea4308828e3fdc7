#include "allpagesjob_p.h"

#include <algorithm>

namespace Sorvane::Internal {

PagePlan::PagePlan(int pageSize, int maxRecords)
    : m_pageSize(std::max(1, pageSize)), m_maxRecords(std::max(0, maxRecords))
{}

void PagePlan::take(int page, int records, int totalItems, bool repeatsPrevious,
                    bool repeatedByNext)
{
    if (page < 0 || page >= m_expectedPages || records < 0) {
        return;
    }
    const qint64 through = qint64(page) * m_pageSize + records;
    if (records > 0 && qint64(totalItems) < through) {
        // The page holds records past the total it announces: a "totalitems" that did not read
        // as a number or did not fit an int reads as 0, and a server may simply be wrong. The
        // list cannot be trusted past this page.
        endAt(qint64(page) + 1,
              QStringLiteral("page %1 holds %2 records beside a \"totalitems\" of %3 (unreadable "
                             "or too small)")
                  .arg(page)
                  .arg(records)
                  .arg(totalItems));
        if (!m_totalKnown) {
            m_total = through;
        }
    } else if (!m_totalKnown || totalItems < m_total) {
        // The first answer says how long the list is; a later one may shorten it (records were
        // removed while it was read), never lengthen it, so a server cannot keep it going.
        m_total = std::max(0, totalItems);
    }
    m_totalKnown = true;
    if (records > 0 && repeatsPrevious && page > 0) {
        endAt(page, QStringLiteral("page %1 repeats page %2").arg(page).arg(page - 1));
    }
    if (records > 0 && repeatedByNext) {
        endAt(qint64(page) + 1, QStringLiteral("page %1 repeats page %2").arg(page + 1).arg(page));
    }
    // A short page is the last one. A longer page than asked for shows a server that pages its
    // own way: the offsets of later pages are unknown, so the list ends there too.
    if (records != m_pageSize) {
        endAt(qint64(page) + 1, QString());
    }
    update();
}

qint64 PagePlan::expectedRecords(qint64 read) const
{
    const qint64 wanted = m_maxRecords > 0 ? std::min<qint64>(m_total, m_maxRecords) : m_total;
    return std::max(wanted, read);
}

PagePlan::Verdict PagePlan::verdict(qint64 read) const
{
    if (!m_endReason.isEmpty()) {
        return Verdict::Incomplete;
    }
    const qint64 wanted = m_maxRecords > 0 ? std::min<qint64>(m_total, m_maxRecords) : m_total;
    if (read < wanted) {
        return Verdict::Incomplete;
    }
    if (m_maxRecords > 0 && std::max(m_total, read) > m_maxRecords) {
        return Verdict::Capped;
    }
    return Verdict::Complete;
}

QString PagePlan::incompleteMessage(qint64 read) const
{
    if (!m_endReason.isEmpty()) {
        return QStringLiteral("The list ended early: %1").arg(m_endReason);
    }
    return QStringLiteral("The list ended after %1 of the %2 records the server announced")
        .arg(read)
        .arg(m_total);
}

void PagePlan::endAt(qint64 page, const QString &reason)
{
    const int end = int(std::clamp<qint64>(page, 1, INT_MAX));
    if (end < m_endPage || (end == m_endPage && m_endReason.isEmpty())) {
        m_endPage = end;
        m_endReason = reason;
    }
}

void PagePlan::update()
{
    qint64 pages = (m_total + m_pageSize - 1) / m_pageSize;
    if (m_maxRecords > 0) {
        pages = std::min<qint64>(pages, (qint64(m_maxRecords) + m_pageSize - 1) / m_pageSize);
    }
    m_expectedPages = int(std::clamp<qint64>(pages, 1, m_endPage));
}

} // namespace Sorvane::Internal
