// Measures the content service against its targets, each as a ratio to a baseline measured in
// the same run:
// - reading a 10,000-item ListJob<Content> answer, against a bare QXmlStreamReader token walk
//   over the same text (at most 1.5);
// - the heap the read items hold, per item, against the item's XML bytes (at most 3.0);
// - the memory that building a 50 MB upload takes beyond the file itself, in copies of the file
//   (at most one).
// Exits with 1 when a target is missed.

#include "qtplatformdependent_p.h"
#include <Sorvane/content.h>
#include <Sorvane/listjob.h>
#include <Sorvane/postjob.h>
#include <Sorvane/provider.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>

using namespace Sorvane;

namespace {

constexpr int ItemCount = 10000;
constexpr int Rounds = 9;
constexpr qsizetype UploadSize = 50 * 1024 * 1024;

// A date-time with an offset, as stores send them, a different one for most items.
QByteArray date(int n, int year)
{
    const QDate day(year + n % 6, 1 + n % 12, 1 + n % 28);
    const QTime time(n % 24, n * 7 % 60, n * 13 % 60);
    return (day.toString(Qt::ISODate) + u'T' + time.toString(Qt::ISODate)).toLatin1() +
           (n % 2 ? "+01:00" : "+02:00");
}

// One item as a store sends it: some thirty children, most of them the same names item after
// item, about 2 KB of text.
QByteArray item(int n)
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

// ListJob<Content> reads its answer in a protected member; the benchmark drives it directly.
class ListingJob : public ListJob<Content>
{
public:
    ListingJob() : ListJob<Content>(nullptr, QNetworkRequest()) {}
    using ListJob<Content>::parse;
};

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The peak resident size since the last reset, in bytes; -1 when the system does not tell.
qint64 residentPeak()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

bool resetResidentPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// The fastest of several rounds of each, the two taking turns, so that both meet the same load.
// Each round returns the milliseconds of what it measures.
template<typename Baseline, typename Work>
std::pair<double, double> fastestMs(Baseline &&baseline, Work &&work)
{
    double bestBaseline = 1e300;
    double bestWork = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        bestBaseline = std::min(bestBaseline, baseline());
        bestWork = std::min(bestWork, work());
    }
    return {bestBaseline, bestWork};
}

double elapsedMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

bool report(const char *what, double ratio, double target)
{
    const bool met = ratio <= target;
    std::printf("%-44s %6.2f  (target <= %.2f) %s\n", what, ratio, target, met ? "met" : "MISSED");
    return met;
}

// Builds the upload job and returns how many copies of the file building it took beyond the
// file itself, measured as the growth of the resident peak.
double uploadCopies(Provider &provider)
{
    QByteArray file(UploadSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < file.size(); ++i) {
        file[i] = char(i * 131);
    }
    const bool peakKnown = resetResidentPeak() && residentPeak() > 0;
    const qint64 peakBefore = residentPeak();
    const size_t heapBefore = heapInUse();
    PostJob *job =
        provider.setDownloadFile(QStringLiteral("1234"), QStringLiteral("theme.tar.gz"), file);
    const double grown =
        peakKnown ? double(residentPeak() - peakBefore) : double(heapInUse() - heapBefore);
    job->abort();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!peakKnown) {
        std::printf("(no resident peak from /proc; counting the heap held after building)\n");
    }
    return grown / double(UploadSize);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#ifndef NDEBUG
    std::printf("This build is not optimised: the ratios are not meaningful.\n");
#endif

    // First, while the process is small, so that the resident peak shows the upload alone.
    QtPlatformDependent platform;
    Provider provider(&platform, QUrl(QStringLiteral("http://127.0.0.1:1/ocs/v1/")),
                      QStringLiteral("bench"), QUrl(), {}, {}, {}, {}, {}, QStringLiteral("1.6"),
                      {}, {}, {}, {}, {});
    const double copies = uploadCopies(provider);

    QByteArray document = "<?xml version=\"1.0\"?>\n<ocs><meta><status>ok</status>"
                          "<statuscode>100</statuscode><totalitems>10000</totalitems>"
                          "<itemsperpage>10000</itemsperpage></meta><data>\n";
    qsizetype itemBytes = 0;
    for (int n = 0; n < ItemCount; ++n) {
        const QByteArray text = item(n);
        itemBytes += text.size();
        document += text;
    }
    document += "</data></ocs>\n";
    const QString xml = QString::fromUtf8(document);
    const double bytesPerItem = double(itemBytes) / ItemCount;

    int tokens = 0;
    qsizetype items = 0;
    const auto [walkMs, parseMs] = fastestMs(
        [&] {
            QElapsedTimer timer;
            timer.start();
            QXmlStreamReader reader(xml);
            tokens = 0;
            while (!reader.atEnd()) {
                reader.readNext();
                ++tokens;
            }
            return elapsedMs(timer);
        },
        [&] {
            // Reading only: the job is made before and destroyed after the measurement.
            ListingJob job;
            QElapsedTimer timer;
            timer.start();
            job.parse(xml);
            const double ms = elapsedMs(timer);
            items = job.itemList().size();
            return ms;
        });

    auto *job = new ListingJob;
    const size_t heapBefore = heapInUse();
    job->parse(xml);
    const double heldPerItem = double(heapInUse() - heapBefore) / ItemCount;
    const bool complete = job->itemList().size() == ItemCount &&
                          job->itemList().constLast().downloadUrlDescriptions().size() == 1;
    delete job;

    std::printf("%d items of %.0f XML bytes each, %d tokens\n", ItemCount, bytesPerItem, tokens);
    std::printf("token walk %.1f ms, ListJob<Content> parse %.1f ms (%lld items)\n", walkMs,
                parseMs, static_cast<long long>(items));
    std::printf("heap held per item %.0f bytes\n", heldPerItem);
    bool met = complete;
    met &= report("parse time / token walk time", parseMs / walkMs, 1.5);
    met &= report("heap per item / XML bytes per item", heldPerItem / bytesPerItem, 3.0);
    // One copy, and a little for what the resident size counts besides the body.
    met &= report("copies of the file to build a 50 MB upload", copies, 1.05);
    if (!complete) {
        std::printf("the answer was not read completely\n");
    }
    return met ? 0 : 1;
}
