// Reading a provider file through ProviderManager::addProviderFromXml, against a bare
// QXmlStreamReader token walk over the same text, in CPU time of the thread, medians of
// interleaved rounds:
//   speed_discovery [entries...]   (default: 1000 10000)
//   speed_discovery --profile walk|read [entries]   one loop only, once, nothing else: for
//   profilers (perf stat, callgrind; count only the loop with --toggle-collect='*walk*' or
//   --toggle-collect='*addProviderFromXml*')
// A fresh manager each round, made and destroyed outside the measurement. Exits with 1 when a
// target is missed.

#include "speedbench.h"
#include <Sorvane/providermanager.h>

#include <QCoreApplication>
#include <QXmlStreamReader>

using namespace Sorvane;
using namespace SpeedBench;

namespace {

constexpr double Target = 1.0;

bool discoveryRow(int entries)
{
    const QString xml = providerFile(entries);
    const int rounds = std::max(7, 100000 / entries);
    std::vector<double> walks, reads;
    for (int round = 0; round < rounds; ++round) {
        qint64 start = threadCpuNs();
        tokenWalk(xml);
        walks.push_back(double(threadCpuNs() - start));

        ProviderManager manager(ProviderManager::DefaultPlatformOnly);
        int added = 0;
        QObject::connect(&manager, &ProviderManager::providerAdded, [&] { ++added; });
        start = threadCpuNs();
        manager.addProviderFromXml(xml);
        reads.push_back(double(threadCpuNs() - start));
        if (added != entries || manager.providers().size() != entries) {
            std::printf("read %d providers instead of %d\n", added, entries);
            return false;
        }
    }
    std::printf("%d entries, %d rounds: walk %.2f ms, addProviderFromXml %.2f ms (CPU, "
                "medians)\n",
                entries, rounds, median(walks) / 1e6, median(reads) / 1e6);
    const QByteArray what = "addProviderFromXml / token walk, " + countLabel(entries) + " entries";
    return row(what.constData(), median(reads) / median(walks), Target);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    warnIfNotOptimised();
    QStringList args = app.arguments().mid(1);
    QString profile;
    if (!takeOption(args, QStringLiteral("--profile"),
                    {QStringLiteral("walk"), QStringLiteral("read")}, profile)) {
        return 2;
    }
    if (!profile.isEmpty()) {
        const int entries = args.isEmpty() ? 10000 : args.at(0).toInt();
        const QString xml = providerFile(entries);
        ProviderManager manager(ProviderManager::DefaultPlatformOnly);
        const qint64 start = threadCpuNs();
        if (profile == QLatin1String("walk")) {
            tokenWalk(xml);
        } else {
            manager.addProviderFromXml(xml);
        }
        std::printf("%s: %d entries, %.2f ms CPU\n", profile.toUtf8().constData(), entries,
                    double(threadCpuNs() - start) / 1e6);
        return profile == QLatin1String("read") && manager.providers().size() != entries ? 1 : 0;
    }
    QList<int> counts;
    for (const QString &arg : std::as_const(args)) {
        counts.append(arg.toInt());
    }
    if (counts.isEmpty()) {
        counts = {1000, 10000};
    }
    bool met = true;
    for (const int entries : std::as_const(counts)) {
        met = discoveryRow(entries) && met;
    }
    return met ? 0 : 1;
}
