// The peak resident memory while a ListJob<Content> reads a large answer over HTTP from the
// local OCS server, against what the reading leaves behind: the body's bytes and the records.
//   speed_peak [items] [shots]   (default: 100000 items, 5 shots)
// Each shot runs in a process of its own (the same program with "--shot PORT ITEMS"), because a
// process that has once held a large answer keeps part of its heap; the server runs in another
// process ("--serve ITEMS"), so that its copy of the answer counts against neither. The row is
// the median of the shots. Exits with 1 when the target is missed.

#include "ocsserver.h"
#include "speedbench.h"
#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/listjob.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

using namespace Sorvane;
using namespace SpeedBench;

namespace {

constexpr double PeakTarget = 1.05;
const QByteArray ContentPath = "/ocs/v1/content/data";

// Serves the answer until its standard input closes; prints "PORT n" once it listens.
int serve(int count)
{
    LocalOcs::OcsServer server;
    LocalOcs::HttpResponse response;
    response.header("Content-Type", "text/xml; charset=UTF-8");
    response.body = contentAnswer(count);
    server.route(ContentPath, response);
    response = LocalOcs::HttpResponse(); // one copy only
    if (!server.listen()) {
        return 1;
    }
    std::printf("PORT %d\n", server.port());
    std::fflush(stdout);
    // The driver closes this process; the event loop serves until then.
    return QCoreApplication::exec();
}

// One shot: reads the answer through a job and prints "SHOT peak held body".
int shot(quint16 port, int count)
{
    QtPlatformDependent platform;
    Provider provider = SpeedBench::provider(
        &platform, QUrl(QStringLiteral("http://127.0.0.1:%1/ocs/v1/").arg(port)));
    // Everything the process needs besides the answer exists before the reference point: the
    // network access manager, a first connection and lazily created Qt and library state.
    {
        QEventLoop loop;
        QNetworkReply *reply = platform.get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/ocs/v1/warm").arg(port))));
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1) {
        std::printf("the resident peak cannot be reset here\n");
        return 1;
    }
    clearRefs.close();
    const qint64 residentBefore = procStatus("VmRSS");
    const size_t heapBefore = heapInUse();

    QEventLoop loop;
    QList<Content> items;
    Metadata metadata;
    ListJob<Content> *job =
        provider.searchContents({}, QString(), Provider::SortNewest, 0, quint32(count));
    QObject::connect(job, &BaseJob::finished, &loop, [&] {
        items = job->itemList();
        metadata = job->metadata();
        loop.quit();
    });
    job->start();
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 peak = procStatus("VmHWM") - residentBefore;
    const double held = double(heapInUse()) - double(heapBefore);
    if (metadata.error() != Metadata::Success || items.size() != count) {
        std::printf("the job read %lld items instead of %d (%s)\n",
                    static_cast<long long>(items.size()), count,
                    qPrintable(metadata.statusString()));
        return 1;
    }
    std::printf("SHOT %lld %.0f\n", static_cast<long long>(peak), held);
    return 0;
}

int drive(const QString &program, int count, int shots)
{
    QProcess server;
    server.start(program, {QStringLiteral("--serve"), QString::number(count)});
    if (!server.waitForStarted() || !server.waitForReadyRead(120000)) {
        std::printf("the server process did not start\n");
        return 1;
    }
    const QByteArray announced = server.readLine().trimmed();
    if (!announced.startsWith("PORT ")) {
        std::printf("the server process said \"%s\"\n", announced.constData());
        return 1;
    }
    const QString port = QString::fromLatin1(announced.mid(5));
    const qint64 body = contentAnswer(count).size();
    std::printf("%d items, an answer of %.1f MB, %d shots\n", count, double(body) / 1e6, shots);

    std::vector<double> ratios;
    for (int i = 0; i < shots; ++i) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(program, {QStringLiteral("--shot"), port, QString::number(count)});
        run.waitForFinished(600000);
        const QByteArray out = run.readAllStandardOutput().trimmed();
        const QList<QByteArray> fields = out.split(' ');
        if (run.exitCode() != 0 || fields.size() != 3 || fields.at(0) != "SHOT") {
            std::printf("shot %d failed: %s\n", i + 1, out.constData());
            server.kill();
            server.waitForFinished();
            return 1;
        }
        const double peak = fields.at(1).toDouble();
        const double held = fields.at(2).toDouble();
        ratios.push_back(peak / (double(body) + held));
        std::printf("  shot %d: peak growth %.0f MB, records held %.0f MB, body %.0f MB, "
                    "ratio %.3f\n",
                    i + 1, peak / 1e6, held / 1e6, double(body) / 1e6, ratios.back());
        std::fflush(stdout);
    }
    server.kill();
    server.waitForFinished();
    const QByteArray what = "peak resident while ListJob<Content> reads " + countLabel(count) +
                            " items / (body + records)";
    return row(what.constData(), median(ratios), PeakTarget) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--serve")) {
        return serve(args.value(2).toInt());
    }
    if (args.value(1) == QLatin1String("--shot")) {
        return shot(quint16(args.value(2).toUInt()), args.value(3).toInt());
    }
    warnIfNotOptimised();
    const int count = args.size() > 1 ? args.value(1).toInt() : 100000;
    const int shots = args.size() > 2 ? args.value(2).toInt() : 5;
    return drive(app.applicationFilePath(), count, shots);
}
