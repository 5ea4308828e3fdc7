// The reading of a content list, against a bare QXmlStreamReader token walk over the same answer
// bytes, in CPU time of the thread, medians of interleaved rounds:
//   speed_parse [items...]      (default: 10000 100000)
//   speed_parse --heap [items]  heap held per Content against its XML bytes (default 10000)
//   speed_parse --profile items one job, then one token walk, nothing else: for profilers
//                               (callgrind --toggle-collect='*runJob*' or '*walk*')
// The job runs its whole reading path (body, decoding, records) on an answer served from memory,
// so no network time counts. Exits with 1 when a target is missed.

#include "speedbench.h"
#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/listjob.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QXmlStreamReader>

using namespace Sorvane;
using namespace SpeedBench;

namespace {

// The built-in records are read on libxml2's push parser: a content listing at 0.40 of Qt's bare
// token walk, the other records at 0.50, a Content's heap at 1.6 of its XML bytes.
constexpr double ParseTarget = 0.40;
constexpr double OtherRecordTarget = 0.50;
constexpr double HeapTarget = 1.6;

// ListJob<Content> reads text in a protected member; this drives the reader alone.
class ListingJob : public ListJob<Content>
{
public:
    ListingJob() : ListJob<Content>(nullptr, QNetworkRequest()) {}
    using ListJob<Content>::parse;
};

// Runs one list job against the platform's answer; returns its items.
template<class T, class Start>
Q_NEVER_INLINE QList<T> runListJob(Start &&startJob, double *cpuNs = nullptr)
{
    QList<T> items;
    SpeedBench::runJob(
        startJob(), [&](ListJob<T> *job) { items = job->itemList(); }, cpuNs);
    return items;
}

QList<Content> runJob(Provider &provider, double *cpuNs = nullptr)
{
    return runListJob<Content>(
        [&] { return provider.searchContents({}, QString(), Provider::SortNewest, 0, 100000); },
        cpuNs);
}

bool parseRow(int count)
{
    MemoryPlatform platform;
    platform.body = contentAnswer(count);
    Provider provider = SpeedBench::provider(&platform, QUrl(QStringLiteral("http://bench.test/")));
    const QString text = QString::fromUtf8(platform.body);
    const int rounds = count >= 50000 ? 5 : 11;

    std::vector<double> walks, jobs, textWalks, readers;
    qsizetype tokens = 0;
    runJob(provider); // warm-up
    for (int round = 0; round < rounds; ++round) {
        qint64 start = threadCpuNs();
        tokens = tokenWalk(platform.body);
        walks.push_back(double(threadCpuNs() - start));

        double jobNs = 0;
        const QList<Content> items = runJob(provider, &jobNs);
        if (items.size() != count || items.constLast().downloadUrlDescriptions().size() != 1) {
            std::printf("the job read %lld items instead of %d\n",
                        static_cast<long long>(items.size()), count);
            return false;
        }
        jobs.push_back(jobNs);

        // For information: the record reader alone over the decoded text.
        start = threadCpuNs();
        tokenWalk(text);
        textWalks.push_back(double(threadCpuNs() - start));
        {
            ListingJob job;
            start = threadCpuNs();
            job.parse(text);
            readers.push_back(double(threadCpuNs() - start));
        }
    }
    std::printf("%d items, %lld bytes, %lld tokens, %d rounds (CPU ms, medians)\n", count,
                static_cast<long long>(platform.body.size()), static_cast<long long>(tokens),
                rounds);
    std::printf("  token walk over the bytes %9.1f   ListJob<Content> from the answer %9.1f\n",
                median(walks) / 1e6, median(jobs) / 1e6);
    std::printf("  token walk over the text  %9.1f   ListJob::parse(text) alone       %9.1f  "
                "(ratio %.3f, for information)\n",
                median(textWalks) / 1e6, median(readers) / 1e6,
                median(readers) / median(textWalks));
    const QByteArray what = "ListJob<Content> parse / token walk, " + countLabel(count) + " items";
    return row(what.constData(), median(jobs) / median(walks), ParseTarget);
}

QByteArray categoryAnswer(int count)
{
    QByteArray data;
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        data += "<category><id>" + n + "</id><name>Section " + n + "</name><display_name>Section " +
                n + " of the store</display_name></category>\n";
    }
    return "<?xml version=\"1.0\"?>\n<ocs><meta><status>ok</status><statuscode>100</statuscode>"
           "<message></message></meta><data>\n" +
           data + "</data></ocs>\n";
}

// Another record type than Content: the categories, read through their field table alone.
bool categoryRow(int count)
{
    MemoryPlatform platform;
    platform.body = categoryAnswer(count);
    Provider provider = SpeedBench::provider(&platform, QUrl(QStringLiteral("http://bench.test/")));
    const auto start = [&] { return provider.requestCategories(); };
    std::vector<double> walks, jobs;
    runListJob<Category>(start); // warm-up
    for (int round = 0; round < 11; ++round) {
        const qint64 begin = threadCpuNs();
        tokenWalk(platform.body);
        walks.push_back(double(threadCpuNs() - begin));
        double jobNs = 0;
        if (runListJob<Category>(start, &jobNs).size() != count) {
            std::printf("the job read the wrong number of categories\n");
            return false;
        }
        jobs.push_back(jobNs);
    }
    const QByteArray what = "ListJob<Category> parse / token walk, " + countLabel(count) + " items";
    return row(what.constData(), median(jobs) / median(walks), OtherRecordTarget);
}

bool heapRow(int count)
{
    MemoryPlatform platform;
    qsizetype itemBytes = 0;
    platform.body = contentAnswer(count, &itemBytes);
    Provider provider = SpeedBench::provider(&platform, QUrl(QStringLiteral("http://bench.test/")));
    runJob(provider); // warm-up: lazily created Qt and library state
    malloc_trim(0);
    const size_t before = heapInUse();
    const QList<Content> items = runJob(provider);
    const double held = double(heapInUse() - before);
    if (items.size() != count) {
        std::printf("the job read %lld items instead of %d\n", static_cast<long long>(items.size()),
                    count);
        return false;
    }
    const double perItem = held / count;
    const double bytesPerItem = double(itemBytes) / count;
    std::printf("%d items: %.0f XML bytes per item, %.0f heap bytes held per Content\n", count,
                bytesPerItem, perItem);
    return row("heap held per Content / its XML bytes", perItem / bytesPerItem, HeapTarget);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    warnIfNotOptimised();
    QStringList args = app.arguments().mid(1);
    const bool heap = args.removeAll(QStringLiteral("--heap")) > 0;
    if (args.removeAll(QStringLiteral("--profile")) > 0) {
        MemoryPlatform platform;
        platform.body = contentAnswer(args.value(0, QStringLiteral("1000")).toInt());
        Provider provider =
            SpeedBench::provider(&platform, QUrl(QStringLiteral("http://bench.test/")));
        const qsizetype items = runJob(provider).size();
        const qsizetype tokens = tokenWalk(platform.body);
        std::printf("%lld items, %lld tokens\n", static_cast<long long>(items),
                    static_cast<long long>(tokens));
        return 0;
    }
    QList<int> counts;
    for (const QString &arg : std::as_const(args)) {
        counts.append(arg.toInt());
    }
    if (counts.isEmpty()) {
        counts = heap ? QList<int>{10000} : QList<int>{10000, 100000};
    }
    bool met = true;
    for (const int count : std::as_const(counts)) {
        met = (heap ? heapRow(count) : parseRow(count)) && met;
    }
    if (!heap) {
        met = categoryRow(counts.constLast()) && met;
    }
    return met ? 0 : 1;
}
