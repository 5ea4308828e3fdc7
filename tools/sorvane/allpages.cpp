/*
 * Reads every page of a list as one answer and keeps a count of the records on stderr meanwhile.
 * runAllPages() owns the progress line and hands the session a callback that redraws it.
 */
#include "allpages.h"

#include "failure.h"
#include "output.h"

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

int pageSizeFor(const Invocation &invocation, int pageSize)
{
    return invocation.isSet(u"all"_s) && !invocation.isSet(u"pagesize"_s) ? 100 : pageSize;
}

Sorvane::Metadata runAllPages(Invocation &invocation, Sorvane::AllPagesJobBase *job,
                              const std::function<void()> &take)
{
    // The line must outlive runPages(), whose callback refers to it; its destructor ends the drawn
    // line even when a Failure is thrown.
    PagesLine line;
    return invocation.session().runPages(
        job, take, [&line](int read, int expected) { line.update(read, expected); });
}

} // namespace SorvaneCli
