#include "allpages.h"

#include "failure.h"
#include "output.h"

#include <climits>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

// "Reading every page: 120 of 570 records", redrawn in place on a terminal; nothing at all on a
// pipe or a log.
class PagesLine
{
public:
    PagesLine() : m_columns(terminalColumns(STDERR_FILENO)) {}
    ~PagesLine()
    {
        if (m_drawn) {
            std::fputs("\n", stderr);
            std::fflush(stderr);
        }
    }
    PagesLine(const PagesLine &) = delete;
    PagesLine &operator=(const PagesLine &) = delete;

    void update(int read, int expected)
    {
        if (m_columns <= 0) {
            return;
        }
        QString line = u"Reading every page: %1 of %2 records"_s.arg(read).arg(expected);
        // One column stays free, so 80 columns keep 79 characters: a line that wrapped could not
        // be redrawn with a carriage return.
        line.truncate(m_columns - 1);
        std::fputs("\r\033[K", stderr);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        m_drawn = true;
    }

private:
    int m_columns;
    bool m_drawn = false;
};

} // namespace

QCommandLineOption allPagesOption()
{
    return {u"all"_s,
            u"Read every page of the list (four requests at a time) and show them as one; "
            u"without --pagesize the pages hold 100 records."_s};
}

QCommandLineOption maxRecordsOption()
{
    return {u"max"_s,
            u"With --all: read at most N records (%1 unless given; 0: every record the provider "
            u"announces)."_s.arg(Sorvane::AllPagesJobBase::DefaultMaxRecords),
            u"N"_s};
}

int maxRecordsFor(const Invocation &invocation)
{
    if (!invocation.isSet(u"max"_s)) {
        return Sorvane::AllPagesJobBase::DefaultMaxRecords;
    }
    if (!invocation.isSet(u"all"_s)) {
        invocation.usageError(u"--max goes with --all"_s);
    }
    return int(invocation.number(u"max"_s, INT_MAX));
}

int pageSizeFor(const Invocation &invocation, int pageSize)
{
    return invocation.isSet(u"all"_s) && !invocation.isSet(u"pagesize"_s) ? 100 : pageSize;
}

Sorvane::Metadata runAllPages(Invocation &invocation, Sorvane::AllPagesJobBase *job,
                              const std::function<void()> &take)
{
    PagesLine line;
    const int cap = job->maxRecords();
    const Sorvane::Metadata metadata = invocation.session().runPages(
        job, take, [&line](int read, int expected) { line.update(read, expected); });
    // A list that the cap cut is what was asked for, but not the whole list: say so on stderr, so
    // that a script's output is still the records alone.
    if (cap > 0 && metadata.totalItems() > cap) {
        std::fputs(u"sorvane: read the first %1 of %2 records (--max)\n"_s.arg(cap)
                       .arg(metadata.totalItems())
                       .toLocal8Bit()
                       .constData(),
                   stderr);
    }
    return metadata;
}

} // namespace SorvaneCli
