#ifndef SORVANE_BENCHSUPPORT_H
#define SORVANE_BENCHSUPPORT_H

// What every benchmark shares: clocks, medians, the heap and resident sizes, the generated
// answers (invented names only) and the timed token walk against a ListJob's read of the same
// text, so that each measure is taken the same way whichever benchmark prints it.

#include <Sorvane/listjob.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QXmlStreamReader>
#include <utility>
#include <vector>

namespace BenchSupport {

// --- clocks and statistics -------------------------------------------------------------------

inline qint64 wallNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double elapsedMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

/// The fastest of `rounds` rounds of each, the two taking turns, so that both meet the same
/// load. Each round returns the milliseconds of what it measures.
template<typename Baseline, typename Work>
std::pair<double, double> fastestMs(int rounds, Baseline &&baseline, Work &&work)
{
    double bestBaseline = 1e300;
    double bestWork = 1e300;
    for (int round = 0; round < rounds; ++round) {
        bestBaseline = std::min(bestBaseline, baseline());
        bestWork = std::min(bestWork, work());
    }
    return {bestBaseline, bestWork};
}

/// Says so when the build is not optimised: its ratios do not count then.
inline void warnIfNotOptimised()
{
#ifndef NDEBUG
    std::printf("This build is not optimised: the ratios are not meaningful.\n");
#endif
}

/// One line of a service benchmark's verdict: the measure, its ratio and today's target.
inline bool report(const char *what, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("%-44s %6.2f  (target <= %.2f) %s\n", what, ratio, target, met ? "met" : "MISSED");
    return met;
}

// --- memory ----------------------------------------------------------------------------------

inline size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

/// A field of /proc/self/status in bytes ("VmHWM", "VmRSS"); -1 when the system does not tell.
inline qint64 procStatus(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// --- generated answers -----------------------------------------------------------------------

// A date-time with an offset, as stores send them, a different one for most items.
inline QByteArray date(int n, int year)
{
    const QDate day(year + n % 6, 1 + n % 12, 1 + n % 28);
    const QTime time(n % 24, n * 7 % 60, n * 13 % 60);
    return (day.toString(Qt::ISODate) + u'T' + time.toString(Qt::ISODate)).toLatin1() +
           (n % 2 ? "+01:00" : "+02:00");
}

// One content item as a store sends it: some thirty children, most of them the same names item
// after item, about 2 KB of text.
inline QByteArray contentItem(int n)
{
    const QByteArray number = QByteArray::number(n);
    const QByteArray id = QByteArray::number(1200000 + n);
    const QByteArray user = "user" + QByteArray::number(n % 577);
    const QByteArray cdn = "https://cdn.store.example.org/img/" + id;
    QByteArray description;
    for (int i = 0; description.size() < 620; ++i) {
        description += "A dark theme with rounded corners, variant " + QByteArray::number(i + n) +
                       ", tested on several desktops. ";
    }
    const QList<std::pair<QByteArray, QByteArray>> children{
        {"id", id},
        {"name", "Midnight Glass " + number},
        {"version", "2." + QByteArray::number(n % 17)},
        {"typeid", QByteArray::number(400 + n % 30)},
        {"typename", "Window Themes"},
        {"language", "en"},
        {"personid", user},
        {"profilepage", "https://store.example.org/u/" + user},
        {"created", date(n, 2015)},
        {"changed", date(n * 7, 2019)},
        {"downloads", QByteArray::number(n * 7 % 100000)},
        {"score", QByteArray::number(n % 101)},
        {"summary", "A dark glass theme for the desktop, number " + number},
        {"description", description},
        {"changelog", "Fixed the panel colours; new icons for the tray; " +
                          QByteArray::number(n % 9) + " smaller fixes."},
        {"license", "Open Share 3"},
        {"licensetype", "3"},
        {"comments", QByteArray::number(n % 40)},
        {"fans", QByteArray::number(n % 25)},
        {"detailpage", "https://store.example.org/p/" + id},
        {"previewpic1", cdn + "/preview-1.png"},
        {"smallpreviewpic1", cdn + "/preview-1-small.png"},
        {"homepagetype1", "Homepage"},
        {"homepage1", "https://example.org/projects/" + id},
        {"downloadway1", "1"},
        {"downloadtype1", "Tarball"},
        {"downloadprice1", "0"},
        {"downloadlink1", "https://store.example.org/dl/" + id + "/midnight-glass.tar.gz"},
        {"downloadname1", "midnight-glass-" + id + ".tar.gz"},
        {"downloadsize1", QByteArray::number(1000 + n % 5000)},
        {"downloadmd5sum1",
         QByteArray::number(quint64(n) * 2654435761u, 16).rightJustified(32, '0')},
        {"tags", "window,theme,dark,glass"},
    };
    QByteArray xml = "<content details=\"full\">\n";
    for (const auto &[name, value] : children) {
        xml += " <" + name + '>' + value + "</" + name + ">\n";
    }
    xml += " <icon width=\"64\" height=\"64\">" + cdn + "/icon.png</icon>\n";
    return xml + "</content>\n";
}

/// A list answer of `count` records made by `item(n)`; `itemBytes` receives the bytes of the
/// records alone.
template<typename Item>
QByteArray listAnswer(int count, Item &&item, qsizetype *itemBytes = nullptr)
{
    const QByteArray first = item(0);
    QByteArray xml;
    xml.reserve(qsizetype(count) * (first.size() + 16) + 512);
    xml += "<?xml version=\"1.0\"?>\n<ocs><meta><status>ok</status>"
           "<statuscode>100</statuscode><totalitems>" +
           QByteArray::number(count) + "</totalitems><itemsperpage>" + QByteArray::number(count) +
           "</itemsperpage></meta><data>\n";
    qsizetype bytes = 0;
    for (int n = 0; n < count; ++n) {
        const QByteArray text = item(n);
        bytes += text.size();
        xml += text;
    }
    xml += "</data></ocs>\n";
    if (itemBytes) {
        *itemBytes = bytes;
    }
    return xml;
}

/// A list answer of `count` content items; `itemBytes` receives the bytes of the items alone.
inline QByteArray contentAnswer(int count, qsizetype *itemBytes = nullptr)
{
    return listAnswer(count, contentItem, itemBytes);
}

/// A categories answer laid out as OCS servers send it: indented, one child per line.
inline QByteArray categoriesAnswer(int count)
{
    QByteArray xml;
    xml.reserve(qsizetype(count) * 110 + 256);
    xml += "<?xml version=\"1.0\"?>\n<ocs>\n <meta>\n  <status>ok</status>\n"
           "  <statuscode>100</statuscode>\n  <message></message>\n  <totalitems>" +
           QByteArray::number(count) + "</totalitems>\n </meta>\n <data>\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "  <category>\n   <id>" + n + "</id>\n   <name>category-" + n +
               "</name>\n   <display_name>Category " + n + "</display_name>\n  </category>\n";
    }
    return xml + " </data>\n</ocs>\n";
}

// A provider file of `entries` entries as provider files list them: location, name, icon, pages
// and a few services.
inline QString providerFile(int entries)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<providers>\n");
    for (int i = 0; i < entries; ++i) {
        xml += QStringLiteral(R"( <provider>
  <id>provider-%1</id>
  <location>https://api%1.example.org/ocs/v1/</location>
  <name>Example Store %1</name>
  <icon>https://www%1.example.org/icon.png</icon>
  <termsofuse>https://www%1.example.org/terms</termsofuse>
  <register>https://www%1.example.org/register</register>
  <services>
   <person ocsversion="1.6"/>
   <friend ocsversion="1.6"/>
   <message ocsversion="1.6"/>
   <content ocsversion="1.6"/>
   <comment ocsversion="1.6"/>
  </services>
 </provider>
)")
                   .arg(i);
    }
    return xml + QStringLiteral("</providers>\n");
}

// --- reading a list answer -------------------------------------------------------------------

/// ListJob<T> reads its answer in a protected member; the benchmarks drive it directly.
template<typename T> class ListingJob : public Sorvane::ListJob<T>
{
public:
    ListingJob() : Sorvane::ListJob<T>(nullptr, QNetworkRequest()) {}
    using Sorvane::ListJob<T>::parse;
};

/// The fastest token walk and the fastest ListJob<T> read of `xml`, the two taking turns.
struct ParseTiming
{
    double walkMs = 0;
    double parseMs = 0;
    int tokens = 0;
    qsizetype records = 0;
};

template<typename T> ParseTiming timeParse(const QString &xml, int rounds)
{
    ParseTiming timing;
    const auto [walkMs, parseMs] = fastestMs(
        rounds,
        [&] {
            QElapsedTimer timer;
            timer.start();
            QXmlStreamReader reader(xml);
            timing.tokens = 0;
            while (!reader.atEnd()) {
                reader.readNext();
                ++timing.tokens;
            }
            return elapsedMs(timer);
        },
        [&] {
            // Reading only: the job is made before and destroyed after the measurement.
            ListingJob<T> job;
            QElapsedTimer timer;
            timer.start();
            job.parse(xml);
            const double ms = elapsedMs(timer);
            timing.records = job.itemList().size();
            return ms;
        });
    timing.walkMs = walkMs;
    timing.parseMs = parseMs;
    return timing;
}

} // namespace BenchSupport

#endif
