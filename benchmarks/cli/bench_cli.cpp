// The sorvane program at scale, run on demand through benchmarks/cli/run.sh, which finds the
// programs (and installs curl when it is missing):
//   bench_cli SORVANE CURL [MEGABYTES]
//
// Reading a providers file: the cost per provider of `sorvane providers` for files of 1,000 to
// 100,000 entries must stay flat (at most 1.5 times the cost at 1,000).
//
// Peak memory of `sorvane download` against curl's for the same large file from the local
// server: the client must stream the file to disk, not gather it.
// Each program runs as a child process of its own, three times; the row is the ratio of the
// medians of their peak resident sizes. Exits with 1 when sorvane needs more than twice curl's.
// The kernel counts a process's peak from before its exec, so a child forked from this process
// (which holds the file it serves) would report this process's size: the children are started
// from a fresh, small copy of this program instead (--peak-of).

#include <ocsserver.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using LocalOcs::HttpRequest;
using LocalOcs::HttpResponse;

namespace {

constexpr double Target = 2.0;
constexpr double FlatTarget = 1.5;

// --peak-of FOLDER PROGRAM ARGS...: runs the program in FOLDER and prints its peak resident
// size in kB (-1 when it failed). Started fresh, this process is small when it forks.
int peakOf(int argc, char **argv)
{
    if (argc < 4) {
        return 2;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(argv[2]) != 0) {
            ::_exit(126);
        }
        ::execv(argv[3], argv + 3);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    const bool ran = pid > 0 && ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    std::printf("%ld\n", ran ? long(usage.ru_maxrss) : -1L);
    return 0;
}

// The peak resident size in kB of one run of `program`; -1 when it failed.
long peakKb(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationFilePath(),
                 QStringList{QStringLiteral("--peak-of"), folder, program} + arguments);
    if (!helper.waitForFinished(600000)) {
        helper.kill();
        helper.waitForFinished();
        return -1;
    }
    bool ok = false;
    // The program's own output comes first; the figure is the last line.
    const QList<QByteArray> lines = helper.readAllStandardOutput().trimmed().split('\n');
    const long peak = lines.constLast().toLong(&ok);
    return ok ? peak : -1;
}

long median(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per entry of `sorvane providers` on a file of `count` entries (best of three).
double providerCostUs(const QString &sorvane, const QString &folder, int count)
{
    const QString path = QDir(folder).filePath(QStringLiteral("providers-%1.xml").arg(count));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return -1;
    }
    file.write("<?xml version=\"1.0\"?>\n<providers>\n");
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        file.write("<provider><id>p" + n + "</id><location>http://127.0.0.1:9/store" + n +
                   "/ocs/v1/</location><name>Store " + n +
                   "</name><services><content ocsversion=\"1.6\"/></services></provider>\n");
    }
    file.write("</providers>\n");
    file.close();
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        QProcess run;
        run.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        run.start(sorvane, {QStringLiteral("--providers"), path, QStringLiteral("providers")});
        if (!run.waitForFinished(600000) || run.exitCode() != 0) {
            return -1;
        }
        const double us = double(clock.nsecsElapsed()) / 1000 / count;
        best = best < 0 ? us : std::min(best, us);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--peak-of") == 0) {
        return peakOf(argc, argv);
    }
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: bench_cli SORVANE CURL [MEGABYTES]\n");
        return 2;
    }
    // Absolute: the programs run in a folder of their own.
    const QString sorvane = QFileInfo(arguments.at(1)).absoluteFilePath();
    const QString curl = QFileInfo(arguments.at(2)).absoluteFilePath();
    const int megabytes = arguments.size() > 3 ? arguments.at(3).toInt() : 100;
    const qint64 size = qint64(megabytes) * 1024 * 1024;

    LocalOcs::OcsServer server;
    if (!server.listenInThread()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 2;
    }
    QByteArray file(size, '\0');
    for (qint64 i = 0; i < size; ++i) {
        file[i] = char('a' + i % 26);
    }
    const QByteArray fileUrl = server.url(QStringLiteral("files/large.bin")).toString().toUtf8();
    server.route(
        "/ocs/v1/content/download/1/1",
        HttpResponse::ocs("<content><downloadlink>" + fileUrl + "</downloadlink></content>"));
    server.route("/files/large.bin", HttpResponse::text(200, file, "application/octet-stream"));
    file.clear();
    file.squeeze();

    QTemporaryDir folder;
    int status = 0;
    double base = 0;
    for (const int count : {1000, 10000, 100000}) {
        const double cost = providerCostUs(sorvane, folder.path(), count);
        if (cost < 0) {
            std::fprintf(stderr, "sorvane providers failed on %d entries\n", count);
            return 2;
        }
        base = base > 0 ? base : cost;
        std::printf("providers file of %6d entries: %.1f us per provider, %.2f of 1,000's\n", count,
                    cost, cost / base);
        if (cost / base > FlatTarget) {
            status = 1;
        }
    }
    std::printf("cost per provider, 100,000 / 1,000 entries: target <= %.1f %s\n", FlatTarget,
                status == 0 ? "met" : "MISSED");

    const QString providers = folder.filePath(QStringLiteral("providers.xml"));
    QFile providersFile(providers);
    if (!folder.isValid() || !providersFile.open(QIODevice::WriteOnly)) {
        return 2;
    }
    providersFile.write("<?xml version=\"1.0\"?>\n<providers><provider><id>bench</id><location>" +
                        server.url(QStringLiteral("ocs/v1/")).toString().toUtf8() +
                        "</location><name>Bench Store</name><services><content "
                        "ocsversion=\"1.6\"/></services></provider></providers>\n");
    providersFile.close();

    std::vector<long> ours;
    std::vector<long> theirs;
    for (int round = 0; round < 3; ++round) {
        const QString out = folder.filePath(QStringLiteral("out.bin"));
        QFile::remove(out);
        ours.push_back(
            peakKb(sorvane,
                   {QStringLiteral("--providers"), providers, QStringLiteral("download"),
                    QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("--output"), out},
                   folder.path()));
        if (QFileInfo(out).size() != size) {
            std::fprintf(stderr, "sorvane did not save the whole file\n");
            return 2;
        }
        QFile::remove(out);
        theirs.push_back(peakKb(
            curl, {QStringLiteral("-sS"), QStringLiteral("-o"), out, QString::fromUtf8(fileUrl)},
            folder.path()));
        if (QFileInfo(out).size() != size) {
            std::fprintf(stderr, "curl did not save the whole file\n");
            return 2;
        }
    }
    if (std::count(ours.cbegin(), ours.cend(), -1) ||
        std::count(theirs.cbegin(), theirs.cend(), -1)) {
        std::fprintf(stderr, "a download failed\n");
        return 2;
    }
    const long mine = median(ours);
    const long curls = median(theirs);
    const double ratio = double(mine) / double(curls);
    std::printf("download of %d MB: peak resident sorvane %.1f MB, curl %.1f MB\n", megabytes,
                double(mine) / 1024, double(curls) / 1024);
    std::printf("peak resident, sorvane download / curl: %.2f (target <= %.1f) %s\n", ratio, Target,
                ratio <= Target ? "met" : "MISSED");
    return ratio <= Target ? status : 1;
}
