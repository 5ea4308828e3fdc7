// The arithmetic of reading every page of a list, driven by a server that answers anything: any
// page size and cap, pages answered in any order with any record count and "totalitems". Whatever
// the answers, the pages stay within the cap, their count never grows after the first answer,
// and a list read whole is one that holds what was announced.

#include "allpagesjob_p.h"
#include "fuzzinput.h"
#include "fuzzsupport.h"

#include <algorithm>
#include <cstdlib>
#include <map>

using Sorvane::Internal::PagePlan;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Sorvane::Fuzz::Numbers input(data, size);
    const int pageSize = input.take<int32_t>();
    const int maxRecords = input.take<int32_t>();
    PagePlan plan(pageSize, maxRecords);
    if (plan.pageSize() < 1 || plan.maxRecords() < 0) {
        std::abort();
    }
    const qint64 capPages =
        plan.maxRecords() > 0
            ? std::max<qint64>(1,
                               (qint64(plan.maxRecords()) + plan.pageSize() - 1) / plan.pageSize())
            : qint64(INT_MAX);

    std::map<int, int> arrived;
    bool first = true;
    int pagesBefore = 1;
    // At most a few thousand answers: enough to walk any state, bounded for the fuzzer's speed.
    for (int round = 0; round < 4096 && !input.atEnd(); ++round) {
        // The page answered: page 0 first, then any page the plan still expects.
        const uint32_t pick = input.take<uint32_t>();
        const int page = first ? 0 : int(pick % uint32_t(plan.expectedPages()));
        if (arrived.count(page)) {
            continue;
        }
        const int records = int(input.take<uint16_t>() % 4096);
        const int total = input.take<int32_t>();
        const uint8_t flags = input.take<uint8_t>();
        plan.take(page, records, total, (flags & 1) && arrived.count(page - 1),
                  (flags & 2) && arrived.count(page + 1));
        arrived[page] = records;
        const int pages = plan.expectedPages();
        if (pages < 1 || pages > capPages) {
            std::abort();
        }
        if (!first && pages > pagesBefore) {
            std::abort(); // a later answer lengthened the list
        }
        if (plan.total() < 0) {
            std::abort();
        }
        first = false;
        pagesBefore = pages;
        arrived.erase(arrived.lower_bound(pages), arrived.end());

        qint64 read = 0;
        for (const auto &[number, count] : arrived) {
            read += count;
        }
        const qint64 expected = plan.expectedRecords(read);
        if (expected < read || expected < 0) {
            std::abort();
        }
        const PagePlan::Verdict verdict = plan.verdict(read);
        const qint64 wanted = plan.maxRecords() > 0
                                  ? std::min<qint64>(plan.total(), plan.maxRecords())
                                  : plan.total();
        if (verdict != PagePlan::Verdict::Incomplete && read < wanted) {
            std::abort(); // fewer records than announced, reported as whole
        }
        if (verdict == PagePlan::Verdict::Incomplete && plan.incompleteMessage(read).isEmpty()) {
            std::abort();
        }
    }
    return 0;
}
