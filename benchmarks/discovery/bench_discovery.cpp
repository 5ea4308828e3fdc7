// Measures the reading of provider files against its targets, on generated files whose entries
// look like real ones (location, name, icon, registration page, a few services):
// - addProviderFromXml with 10,000 entries, against a bare QXmlStreamReader token walk over the
//   same text (at most 2.0); the provider constructor's credential lookup is part of the cost;
// - the cost per entry growing linearly from 1,000 to 100,000 entries: per entry, the largest
//   file costs at most 1.5 times what the smallest does, each measured against its own walk.
// Exits with 1 when a target is missed.

#include "benchsupport.h"
#include <Sorvane/providermanager.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <vector>

using namespace Sorvane;
using BenchSupport::providerFile;
using BenchSupport::threadCpuNs;

namespace {

constexpr int TargetEntries = 10000;
constexpr double ReadTarget = 2.0;
constexpr double GrowthTarget = 1.5;
constexpr int Sizes[] = {1000, 10000, 100000};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU time of one run of `work`, the median over the rounds, in nanoseconds.
double measure(int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const qint64 start = threadCpuNs();
        work();
        times.push_back(double(threadCpuNs() - start));
    }
    return median(times);
}

struct Result
{
    int entries;
    double walk;
    double read;
};

Result run(int entries)
{
    const QString xml = providerFile(entries);
    const int rounds = std::max(5, 200000 / entries);
    const double walk = measure(rounds, [&] {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
        }
    });
    std::vector<double> reads;
    for (int round = 0; round < rounds; ++round) {
        // A fresh manager each round, made and destroyed outside the measurement.
        ProviderManager manager(ProviderManager::DefaultPlatformOnly);
        int added = 0;
        QObject::connect(&manager, &ProviderManager::providerAdded, [&] { ++added; });
        const qint64 start = threadCpuNs();
        manager.addProviderFromXml(xml);
        reads.push_back(double(threadCpuNs() - start));
        if (added != entries || manager.providers().size() != entries) {
            std::printf("  read %d providers instead of %d\n", added, entries);
            std::exit(1);
        }
    }
    return {entries, walk, median(reads)};
}

bool report(const char *what, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("  %-52s %6.3f  (target <= %.2f: %s)\n", what, ratio, target,
                met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    std::printf("addProviderFromXml against a bare token walk, CPU time, median of the rounds\n");
    std::vector<Result> results;
    for (const int entries : Sizes) {
        const Result result = run(entries);
        std::printf("  %6d entries: walk %8.2f ms, read %8.2f ms, ratio %.3f, read per entry "
                    "%.2f us\n",
                    entries, result.walk / 1e6, result.read / 1e6, result.read / result.walk,
                    result.read / entries / 1e3);
        results.push_back(result);
    }

    const auto at = [&](int entries) {
        return *std::find_if(results.begin(), results.end(),
                             [&](const Result &result) { return result.entries == entries; });
    };
    const Result target = at(TargetEntries);
    const Result smallest = results.front();
    const Result largest = results.back();
    // Per entry and relative to each file's own walk, so that the cache effects of a larger text
    // that the walk suffers as well do not count against the reader.
    const double growth = (largest.read / largest.walk) / (smallest.read / smallest.walk);
    const double perEntryGrowth =
        (largest.read / largest.entries) / (smallest.read / smallest.entries);

    std::printf("\n");
    bool met = report("addProviderFromXml / token walk, 10,000 entries", target.read / target.walk,
                      ReadTarget);
    met = report("per entry, 100,000 against 1,000 entries (to walk)", growth, GrowthTarget) && met;
    std::printf("  %-52s %6.3f  (for information)\n", "per entry, 100,000 against 1,000 entries",
                perEntryGrowth);
    return met ? 0 : 1;
}
