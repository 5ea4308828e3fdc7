#ifndef SORVANE_CLI_ALLPAGES_H
#define SORVANE_CLI_ALLPAGES_H

#include "commandline.h"
#include "session.h"

#include <Sorvane/allpagesjob.h>
#include <Sorvane/listjob.h>

#include <QCommandLineOption>
#include <QList>

#include <functional>
#include <type_traits>
#include <utility>

namespace SorvaneCli {

/// --all: every page of a paged command's list instead of the one of --page.
QCommandLineOption allPagesOption();
/// --max: with --all, the most records read (the library's cap unless given; 0: no bound).
QCommandLineOption maxRecordsOption();
/// The record cap of --max, after checking that it goes with --all.
int maxRecordsFor(const Invocation &invocation);

/// Runs a job of every page, with a progress line on stderr when it is a terminal; throws a
/// Failure as Session::fetch() does.
Sorvane::Metadata runAllPages(Invocation &invocation, Sorvane::AllPagesJobBase *job,
                              const std::function<void()> &take);

/// The page size of --pagesize, or, with --all and no --pagesize, pages large enough to need few
/// requests.
int pageSizeFor(const Invocation &invocation, int pageSize);

/// The answer of a paged list operation (page, page size -> job): the page of --page and
/// --pagesize or, with --all, every page from the first on.
template<class Operation>
auto fetchPaged(Invocation &invocation, int page, int pageSize, Operation operation)
{
    using Job = std::remove_pointer_t<std::invoke_result_t<Operation &, int, int>>;
    using T = decltype(Sorvane::Internal::listRecordOf(std::declval<Job *>()));
    const int maxRecords = maxRecordsFor(invocation);
    if (!invocation.isSet(QStringLiteral("all"))) {
        return invocation.session().fetch(operation(page, pageSize));
    }
    if (invocation.isSet(QStringLiteral("page"))) {
        invocation.usageError(QStringLiteral("--all reads every page: leave out --page"));
    }
    Answer<QList<T>> answer;
    Sorvane::AllPagesJob<T> *job =
        Sorvane::allPages(std::move(operation), pageSizeFor(invocation, pageSize));
    job->setMaxRecords(maxRecords);
    answer.metadata =
        runAllPages(invocation, job, [job, &answer] { answer.value = job->itemList(); });
    return answer;
}

} // namespace SorvaneCli

#endif
