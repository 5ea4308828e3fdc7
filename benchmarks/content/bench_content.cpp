// Measures the content service against its targets, each as a ratio to a baseline measured in
// the same run:
// - reading a 10,000-item ListJob<Content> answer, against a bare QXmlStreamReader token walk
//   over the same text (at most 1.5);
// - the heap the read items hold, per item, against the item's XML bytes (at most 3.0);
// - the memory that building a 50 MB upload takes beyond the file itself, in copies of the file
//   (at most one).
// Exits with 1 when a target is missed.

#include "benchsupport.h"
#include "qtplatformdependent_p.h"
#include <Sorvane/content.h>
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
using namespace BenchSupport;

namespace {

constexpr int ItemCount = 10000;
constexpr int Rounds = 9;
constexpr qsizetype UploadSize = 50 * 1024 * 1024;

// The peak resident size since the last reset, in bytes; -1 when the system does not tell.
qint64 residentPeak() { return procStatus("VmHWM"); }

bool resetResidentPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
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
    warnIfNotOptimised();

    // First, while the process is small, so that the resident peak shows the upload alone.
    QtPlatformDependent platform;
    Provider provider(&platform, QUrl(QStringLiteral("http://127.0.0.1:1/ocs/v1/")),
                      QStringLiteral("bench"), QUrl(), {}, {}, {}, {}, {}, QStringLiteral("1.6"),
                      {}, {}, {}, {}, {});
    const double copies = uploadCopies(provider);

    qsizetype itemBytes = 0;
    const QString xml = QString::fromUtf8(contentAnswer(ItemCount, &itemBytes));
    const double bytesPerItem = double(itemBytes) / ItemCount;

    const auto [walkMs, parseMs, tokens, items] = timeParse<Content>(xml, Rounds);

    auto *job = new ListingJob<Content>;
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
