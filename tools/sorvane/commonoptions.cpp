/*
 * Supplies what the paged lists and the writes without a record have in common: the paging
 * options, sort words whose position in the list is cast to the library's enum, and the line that
 * closes a listing.
 */
#include "commonoptions.h"

#include "commandline.h"
#include "output.h"
#include "session.h"

#include <Sorvane/basejob.h>
#include <Sorvane/metadata.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

QList<QCommandLineOption> pagingOptions()
{
    return {
        {u"page"_s, u"The page of results, counting from 0."_s, u"N"_s, u"0"_s},
        {u"pagesize"_s, u"Results per page."_s, u"N"_s, u"10"_s},
    };
}

QStringList sortWords(qsizetype count)
{
    return QStringList{u"new"_s, u"alpha"_s, u"high"_s, u"down"_s}.mid(0, count);
}

Sorvane::Provider::SortMode sortMode(const Invocation &invocation)
{
    const QString word = invocation.choice(u"sort"_s);
    return Sorvane::Provider::SortMode(word.isEmpty() ? -1 : sortWords().indexOf(word));
}

QString pagingLine(const Sorvane::Metadata &metadata, uint page, uint pageSize, qsizetype shown,
                   const QString &what, const QString &none, qsizetype rows)
{
    // Pages count from 0, so page 2 at 10 per page starts at result 21, and with 5 shown the line
    // reads 21-25. Widening to 64 bits first keeps the product from wrapping.
    const qint64 first = qint64(page) * pageSize + 1;
    // The total does not fall below the results shown, so a metadata count of 0 with 3 results on
    // page 0 still gives "1-3 of 3".
    const qint64 total = std::max<qint64>(metadata.totalItems(), shown);
    if (shown == 0) {
        return u"%1 on page %2 (%3 in all)."_s.arg(none).arg(page).arg(total);
    }
    QString text = u"%1 %2-%3 of %4 (page %5)"_s.arg(what.at(0).toUpper() + what.mid(1))
                       .arg(first)
                       .arg(first + shown - 1)
                       .arg(total)
                       .arg(page);
    if (first + shown - 1 < total) {
        text += u", next: --page %1"_s.arg(page + 1);
    }
    // A threaded list counts its top-level records, as the provider pages them; the rows above
    // hold their answers too.
    if (rows > shown) {
        text += u"; %1 rows with their answers"_s.arg(rows);
    }
    return text + u'.';
}

void confirm(Invocation &invocation, Sorvane::BaseJob *job, const QJsonObject &data,
             const QString &done)
{
    invocation.print(Report(data, invocation.session().fetch(job)).line(done));
}

} // namespace SorvaneCli
