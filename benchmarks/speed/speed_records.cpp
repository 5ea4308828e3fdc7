// The reading of every record type but Content (which has its rows in speed_parse), against a bare
// QXmlStreamReader token walk over the same answer bytes, in CPU time of the thread, medians of
// interleaved rounds:
//   speed_records [megabytes] [record...]   (default: 10, every record)
//   speed_records --profile record [megabytes]   one job, then one token walk: for profilers
// Each answer is generated with all that its record reads (nested records, lists, open
// children), about `megabytes` large; a list job reads it, or an item job for a record that comes
// alone. The job runs its whole reading path on an answer served from memory. Exits with 1 when
// a target is missed.

#include "recordanswers.h"
#include "speedbench.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/achievement.h>
#include <Sorvane/activity.h>
#include <Sorvane/buildservice.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/buildservicejoboutput.h>
#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/config.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/event.h>
#include <Sorvane/folder.h>
#include <Sorvane/forum.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/listjob.h>
#include <Sorvane/message.h>
#include <Sorvane/person.h>
#include <Sorvane/privatedata.h>
#include <Sorvane/project.h>
#include <Sorvane/publisher.h>
#include <Sorvane/publisherfield.h>
#include <Sorvane/remoteaccount.h>
#include <Sorvane/topic.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QXmlStreamReader>

using namespace Sorvane;
using namespace SpeedBench;

namespace {

// The built-in records are read on libxml2's push parser at half the cost of Qt's bare walk.
constexpr double RecordTarget = 0.50;

// How many records the job read: the list's size, or the parts of a record that comes alone.
template<class T> qsizetype readCount(const QList<T> &items) { return items.size(); }
qsizetype readCount(const Config &config) { return config.isValid() ? 1 : 0; }
qsizetype readCount(const PrivateData &data) { return data.keys().size(); }
qsizetype readCount(const BuildServiceJobOutput &output) { return output.output().count(u'\n'); }

// Runs one list job (an item job for a record that comes alone) against the platform's answer;
// returns how many records it read.
template<class T, bool Alone>
Q_NEVER_INLINE qsizetype runJob(MemoryPlatform &platform, double *cpuNs = nullptr)
{
    using Job = std::conditional_t<Alone, ItemJob<T>, ListJob<T>>;
    qsizetype count = -1;
    SpeedBench::runJob(
        new Job(&platform, QNetworkRequest(QUrl(QStringLiteral("http://bench.test/r")))),
        [&](Job *job) {
            if constexpr (Alone) {
                count = readCount(job->result());
            } else {
                count = readCount(job->itemList());
            }
        },
        cpuNs);
    return count;
}

// An answer of the record about `bytes` large, and how many records (or parts) it holds.
std::pair<QByteArray, int> answerOf(const char *record, qsizetype bytes)
{
    constexpr int Sample = 200;
    const qsizetype perRecord = Test::recordAnswer(record, Sample).size() / Sample;
    const int count = int(std::max<qsizetype>(1, bytes / std::max<qsizetype>(1, perRecord)));
    return {Test::recordAnswer(record, count), count};
}

template<class T> bool recordRow(const char *record, qsizetype bytes)
{
    constexpr bool Alone = std::is_same_v<T, Config> || std::is_same_v<T, PrivateData> ||
                           std::is_same_v<T, BuildServiceJobOutput>;
    MemoryPlatform platform;
    int count = 0;
    std::tie(platform.body, count) = answerOf(record, bytes);
    const qsizetype expected = std::is_same_v<T, Config> ? 1 : count;
    std::vector<double> walks, jobs;
    runJob<T, Alone>(platform); // warm-up
    for (int round = 0; round < 7; ++round) {
        const qint64 start = threadCpuNs();
        tokenWalk(platform.body);
        walks.push_back(double(threadCpuNs() - start));
        double jobNs = 0;
        const qsizetype read = runJob<T, Alone>(platform, &jobNs);
        if (read != expected) {
            std::printf("%s: the job read %lld records instead of %lld\n", record,
                        static_cast<long long>(read), static_cast<long long>(expected));
            return false;
        }
        jobs.push_back(jobNs);
    }
    std::printf("%s: %d records, %lld bytes: token walk %.1f ms, job %.1f ms (CPU, medians)\n",
                record, count, static_cast<long long>(platform.body.size()), median(walks) / 1e6,
                median(jobs) / 1e6);
    QByteArray what = QByteArray(Alone ? "ItemJob<" : "ListJob<") +
                      QMetaType::fromType<T>().name() + "> parse / token walk, " +
                      QByteArray::number(double(platform.body.size()) / 1e6, 'f', 0) + " MB";
    return row(what.replace("Sorvane::", "").constData(), median(jobs) / median(walks),
               RecordTarget);
}

template<class T> void profile(const char *record, qsizetype bytes)
{
    constexpr bool Alone = std::is_same_v<T, Config> || std::is_same_v<T, PrivateData> ||
                           std::is_same_v<T, BuildServiceJobOutput>;
    MemoryPlatform platform;
    platform.body = answerOf(record, bytes).first;
    const qsizetype read = runJob<T, Alone>(platform);
    const qsizetype tokens = tokenWalk(platform.body);
    std::printf("%lld records, %lld tokens\n", static_cast<long long>(read),
                static_cast<long long>(tokens));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    warnIfNotOptimised();
    QStringList args = app.arguments().mid(1);
    const bool profiling = args.removeAll(QStringLiteral("--profile")) > 0;
    qsizetype megabytes = 10;
    QStringList names;
    for (const QString &arg : std::as_const(args)) {
        bool number = false;
        const int value = arg.toInt(&number);
        if (number) {
            megabytes = value;
        } else {
            names.append(arg);
        }
    }
    const qsizetype bytes = megabytes * 1000 * 1000;
    bool met = true;
    int rows = 0;
    // Content has its rows in speed_parse.
#define RECORD(name, Class)                                                                        \
    if (!std::is_same_v<Class, Content> &&                                                         \
        (names.isEmpty() || names.contains(QLatin1String(#name)))) {                               \
        ++rows;                                                                                    \
        if (profiling) {                                                                           \
            profile<Class>(#name, bytes);                                                          \
        } else {                                                                                   \
            met = recordRow<Class>(#name, bytes) && met;                                           \
        }                                                                                          \
    }
    SORVANE_TEST_RECORDS(RECORD)
#undef RECORD
    if (rows == 0) {
        std::printf("no record named %s\n", qPrintable(names.join(u' ')));
        return 2;
    }
    return met ? 0 : 1;
}
