// Sequential GETs of a small categories answer through ListJob<Category>, against a bare
// QNetworkAccessManager loop that sends the same request (URL and headers, checked at the
// server) through the same manager and reads and parses the same answer, in CPU time of the
// client's thread and in wall time. A third loop is the bare one waiting one event-loop pass before
// each request, as a started job does: the job's cost beyond that pass. The loops take turns in
// blocks, each row is the median of the rounds' ratios.
//   speed_get [--tls http1|http2] [--qt-dispatcher] [requests] [rounds]
//       (default: plain HTTP, 5000, 9). --qt-dispatcher runs the same loops under Qt's own
//       event dispatcher instead of the GLib one and prints information rows only: a job starts
//       on the next event-loop pass, and that pass is one more GLib main-loop iteration per GET,
//       which costs more than a pass of Qt's own dispatcher.
//   speed_get [--tls ...] --profile bare|pass|job [requests]   one loop only, nothing else: for
//   profilers (perf stat, strace -c, callgrind)
// Plain HTTP and TLS with HTTP/1.1 go to the local OCS server (TLS through a relay, see
// tlsfront.h); HTTP/2 is answered by the relay's own HTTP/2 responder. Every server runs on a
// thread of its own. Exits with 1 when a target is missed.

#include "ocsserver.h"
#include "speedbench.h"
#include "tlsfront.h"
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>

#include <cstring>
#include <functional>
#include <memory>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>

using namespace Sorvane;
using namespace SpeedBench;

namespace {

constexpr double TargetRatio = 1.05;
constexpr int Block = 250;
constexpr int AnswerItems = 6;

struct Cost
{
    double cpu = 0;
    double wall = 0;
};

struct Loop
{
    std::function<bool()> get;
    int failures = 0;
    std::vector<Cost> rounds;
};

Cost measure(Loop &loop, int count)
{
    const qint64 wall = wallNs();
    const qint64 cpu = threadCpuNs();
    for (int i = 0; i < count; ++i) {
        loop.failures += !loop.get();
    }
    return {double(threadCpuNs() - cpu), double(wallNs() - wall)};
}

} // namespace

int main(int argc, char **argv)
{
    // The event dispatcher is chosen when the application object is made.
    bool qtDispatcher = false;
    for (int i = 1; i < argc; ++i) {
        qtDispatcher = qtDispatcher || std::strcmp(argv[i], "--qt-dispatcher") == 0;
    }
    if (qtDispatcher) {
        qputenv("QT_NO_GLIB", "1");
    }
    QCoreApplication app(argc, argv);
    warnIfNotOptimised();
    QStringList args = app.arguments().mid(1);
    args.removeAll(QStringLiteral("--qt-dispatcher"));
    QString tls;
    QString profile;
    if (!takeOption(args, QStringLiteral("--tls"),
                    {QStringLiteral("http1"), QStringLiteral("http2")}, tls) ||
        !takeOption(args, QStringLiteral("--profile"),
                    {QStringLiteral("bare"), QStringLiteral("pass"), QStringLiteral("job")},
                    profile)) {
        return 2;
    }
    const int requests = args.size() > 0 ? args.at(0).toInt() : 5000;
    const int rounds = args.size() > 1 ? args.at(1).toInt() : 9;

    const QByteArray answer = categoriesAnswer(AnswerItems);
    const QByteArray contentType = "text/xml; charset=UTF-8";
    LocalOcs::OcsServer server;
    if (!server.listenInThread()) {
        std::printf("the local OCS server did not start\n");
        return 1;
    }
    LocalOcs::HttpResponse response;
    response.header("Content-Type", contentType);
    response.body = answer;
    server.route("/ocs/v1/content/categories", response);

    std::unique_ptr<TlsFront> front;
    QUrl base = server.url(QStringLiteral("ocs/v1/"));
    if (!tls.isEmpty()) {
        if (!QSslSocket::supportsSsl()) {
            std::printf("no TLS backend: the TLS rows cannot be measured here\n");
            return 1;
        }
        trust();
        front = std::make_unique<TlsFront>(tls == QLatin1String("http2") ? TlsFront::Http2
                                                                         : TlsFront::Http1,
                                           server.port(), contentType, answer);
        base = QUrl(QStringLiteral("https://127.0.0.1:%1/ocs/v1/").arg(front->port()));
    }
    const QUrl url = base.resolved(QUrl(QStringLiteral("content/categories")));

    QtPlatformDependent platform;
    Provider provider = SpeedBench::provider(&platform, base);

    // The bare loops send through the platform's own manager, as the job does: one HTTP thread
    // and one connection for all three loops. With a manager of their own the rows also measured
    // where the scheduler put two HTTP threads and how two idle connections were served.
    QNetworkAccessManager &manager = *platform.networkAccessManager();
    bool sawHttp2 = false;
    // The request a job of the provider sends: the library's form header and agent.
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                                  QCoreApplication::applicationVersion()));
    // One GET; `passFirst` sends it from the next pass of the event loop.
    const auto bareGet = [&](bool passFirst) {
        QEventLoop events;
        bool ok = false;
        const auto send = [&] {
            QNetworkReply *reply = manager.get(request);
            QObject::connect(reply, &QNetworkReply::finished, &events, [&, reply] {
                const QByteArray body = reply->readAll();
                sawHttp2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
                ok = reply->error() == QNetworkReply::NoError && body.size() == answer.size() &&
                     Category::Parser().parseList(QString::fromUtf8(body)).size() == AnswerItems;
                reply->deleteLater();
                events.quit();
            });
        };
        if (passFirst) {
            QMetaObject::invokeMethod(&events, send, Qt::QueuedConnection);
        } else {
            send();
        }
        events.exec();
        return ok;
    };
    Loop bare;
    bare.get = [&] { return bareGet(false); };
    Loop pass;
    pass.get = [&] { return bareGet(true); };
    Loop job;
    job.get = [&] {
        QEventLoop events;
        bool ok = false;
        ListJob<Category> *categories = provider.requestCategories();
        QObject::connect(categories, &BaseJob::finished, &events, [&] {
            ok = categories->metadata().error() == Metadata::Success &&
                 categories->itemList().size() == AnswerItems;
            events.quit();
        });
        categories->start();
        events.exec();
        return ok;
    };

    if (!profile.isEmpty()) {
        Loop &only = profile == QLatin1String("bare")   ? bare
                     : profile == QLatin1String("pass") ? pass
                                                        : job;
        // The passes of the event loop per GET: a job's start on the next pass is one more.
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        int awake = 0;
        int aboutToBlock = 0;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++awake; });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                         [&] { ++aboutToBlock; });
        const Cost cost = measure(only, requests);
        std::printf("%s: %d GETs, per GET %.1f us CPU %.1f us wall, %d failures\n",
                    profile.toUtf8().constData(), requests, cost.cpu / requests / 1e3,
                    cost.wall / requests / 1e3, only.failures);
        // GLib's dispatcher reports every pass as about to block, Qt's own only a pass that waits.
        std::printf("%s: per GET %.2f awake() and %.2f aboutToBlock() of the event dispatcher\n",
                    dispatcher->metaObject()->className(), double(awake) / requests,
                    double(aboutToBlock) / requests);
        return only.failures ? 1 : 0;
    }

    // Warm the paths up: connections, TLS sessions, lazily created Qt state.
    measure(bare, Block);
    measure(pass, Block);
    measure(job, Block);
    if (bare.failures || pass.failures || job.failures) {
        std::printf("warming up failed: bare %d, pass %d, job %d failures\n", bare.failures,
                    pass.failures, job.failures);
        return 1;
    }
    if (tls != QLatin1String("http2")) {
        // The HTTP/2 responder answers on its own; the other requests reach the server.
        measure(bare, 1);
        const LocalOcs::HeaderList bareHeaders = server.lastRequest().headers;
        measure(job, 1);
        const LocalOcs::HeaderList jobHeaders = server.lastRequest().headers;
        if (bareHeaders != jobHeaders) {
            std::printf("the bare loop's request headers differ from the job's:\n");
            for (const auto &[name, value] : bareHeaders) {
                std::printf("  bare %s: %s\n", name.constData(), value.constData());
            }
            for (const auto &[name, value] : jobHeaders) {
                std::printf("  job  %s: %s\n", name.constData(), value.constData());
            }
            return 1;
        }
    }
    const char *transport = tls.isEmpty()                   ? "HTTP/1.1"
                            : tls == QLatin1String("http1") ? "TLS, HTTP/1.1"
                                                            : "TLS, HTTP/2";
    if (tls == QLatin1String("http2") && !sawHttp2) {
        std::printf("the client did not use HTTP/2\n");
        return 1;
    }
    std::printf("%d sequential GETs of %lld bytes (%d categories) over %s, %d rounds, blocks of "
                "%d, event dispatcher %s\n",
                requests, static_cast<long long>(answer.size()), AnswerItems, transport, rounds,
                Block, QAbstractEventDispatcher::instance()->metaObject()->className());

    std::vector<double> cpuRatios, wallRatios, passCpuRatios, passWallRatios;
    Loop *loops[] = {&bare, &pass, &job};
    for (int round = 0; round < rounds; ++round) {
        Cost costs[3];
        for (int block = 0; block < requests / Block; ++block) {
            // Each loop takes each place in turn.
            for (int turn = 0; turn < 3; ++turn) {
                const int which = (block + round + turn) % 3;
                const Cost cost = measure(*loops[which], Block);
                costs[which].cpu += cost.cpu;
                costs[which].wall += cost.wall;
            }
        }
        const Cost &bareCost = costs[0];
        const Cost &passCost = costs[1];
        const Cost &jobCost = costs[2];
        cpuRatios.push_back(jobCost.cpu / bareCost.cpu);
        wallRatios.push_back(jobCost.wall / bareCost.wall);
        passCpuRatios.push_back(jobCost.cpu / passCost.cpu);
        passWallRatios.push_back(jobCost.wall / passCost.wall);
        std::printf("  round %d: per GET bare %.1f us CPU %.1f us wall, bare with a pass %.1f us "
                    "CPU %.1f us wall, job %.1f us CPU %.1f us wall\n",
                    round + 1, bareCost.cpu / requests / 1e3, bareCost.wall / requests / 1e3,
                    passCost.cpu / requests / 1e3, passCost.wall / requests / 1e3,
                    jobCost.cpu / requests / 1e3, jobCost.wall / requests / 1e3);
        std::fflush(stdout);
    }
    if (bare.failures || pass.failures || job.failures) {
        std::printf("failed requests: bare %d, pass %d, job %d\n", bare.failures, pass.failures,
                    job.failures);
        return 1;
    }
    if (qtDispatcher) {
        const QByteArray what = "  job / bare+parse under Qt's own dispatcher (QT_NO_GLIB=1), ";
        infoRow(QByteArray(what + "CPU").constData(), median(cpuRatios));
        infoRow(QByteArray(what + "wall").constData(), median(wallRatios));
        return 0;
    }
    const QByteArray what = QByteArray::number(requests) +
                            " GETs ListJob<Category> / bare+parse, " + QByteArray(transport);
    const QByteArray cpuWhat = what + ", main-thread CPU";
    bool met = row(cpuWhat.constData(), median(cpuRatios), TargetRatio);
    const QByteArray wallWhat = what + ", wall";
    met = row(wallWhat.constData(), median(wallRatios), TargetRatio) && met;
    const QByteArray passWhat = "  the same / bare loop with one event-loop pass, ";
    infoRow(QByteArray(passWhat + "CPU").constData(), median(passCpuRatios));
    infoRow(QByteArray(passWhat + "wall").constData(), median(passWallRatios));
    return met ? 0 : 1;
}
