// sorvane-demo-provider: a small OCS provider on 127.0.0.1 that serves a demo store from the
// XML files of a data folder, for trying the library and its examples without a real server.

#include "demostore.h"

#include <ocsserver.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char programName[] = "sorvane-demo-provider";

// The demo account that the README names; writes need it, reads do not.
const char defaultUser[] = "demo";
const char defaultPassword[] = "demo-password";

// Enough that a download of a few MB takes a moment on the same machine, so that a progress
// bar has something to show.
constexpr int defaultPieceDelayMs = 8;

// SIGINT and SIGTERM arrive at any point of the program, where almost nothing may be called.
// The handler only writes a byte into a pipe; the event loop reads it and quits in order.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

bool installSignalHandlers()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void fail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.toLocal8Bit().constData());
}

// The data folder when --data is not given: next to an installed program first, then the
// source tree's folder for a program run from its build tree, then the configured install
// location.
QString defaultDataDir()
{
    const QStringList candidates = {
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral(SORVANE_DEMO_RELATIVE_DATA_DIR)),
        QStringLiteral(SORVANE_DEMO_SOURCE_DATA_DIR),
        QStringLiteral(SORVANE_DEMO_INSTALLED_DATA_DIR),
    };
    for (const QString &dir : candidates) {
        if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("providers.xml")))) {
            return QDir::cleanPath(dir);
        }
    }
    return QStringLiteral(SORVANE_DEMO_INSTALLED_DATA_DIR);
}

bool writePortFile(const QString &path, quint16 port)
{
    // Written aside and renamed, so that a script polling for the file never reads half of it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    file.write(QByteArray::number(port) + '\n');
    if (!file.commit()) {
        fail(path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

bool readNumber(const QString &text, uint max, uint &number)
{
    bool ok = false;
    number = text.toUInt(&ok);
    return ok && number <= max;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(programName));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the Sorvane demo store as an OCS provider on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 picks a free one."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption portFileOption(QStringLiteral("port-file"),
                                            QStringLiteral("Also write the port to FILE."),
                                            QStringLiteral("FILE"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("Data folder (default: %1).").arg(defaultDataDir()),
        QStringLiteral("DIR"));
    const QCommandLineOption exitAfterOption(QStringLiteral("exit-after"),
                                             QStringLiteral("Stop after SECONDS seconds."),
                                             QStringLiteral("SECONDS"));
    const QCommandLineOption userOption(
        QStringLiteral("user"),
        QStringLiteral("User name of the account that may write (default: "
                       "%1).")
            .arg(QLatin1String(defaultUser)),
        QStringLiteral("NAME"), QLatin1String(defaultUser));
    const QCommandLineOption passwordOption(
        QStringLiteral("password"),
        QStringLiteral("Password of that account (default: the demo account's)."),
        QStringLiteral("PASSWORD"), QLatin1String(defaultPassword));
    const QCommandLineOption pieceDelayOption(
        QStringLiteral("download-delay"),
        QStringLiteral("Pause in milliseconds between the 64 KiB pieces of a download file, so "
                       "that progress shows (default: %1; 0 sends files at once).")
            .arg(defaultPieceDelayMs),
        QStringLiteral("MS"), QString::number(defaultPieceDelayMs));
    const QCommandLineOption verboseOption(
        QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
        QStringLiteral("Log every request to stderr."));
    parser.addOptions({portOption, portFileOption, dataOption, exitAfterOption, userOption,
                       passwordOption, pieceDelayOption, verboseOption});
    if (!parser.parse(QCoreApplication::arguments())) {
        fail(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        fail(QStringLiteral("unexpected argument: ") + parser.positionalArguments().constFirst());
        return 2;
    }
    uint port = 0;
    if (!readNumber(parser.value(portOption), 65535, port)) {
        fail(QStringLiteral("--port takes a number from 0 to 65535"));
        return 2;
    }
    uint exitAfter = 0;
    if (parser.isSet(exitAfterOption) &&
        (!readNumber(parser.value(exitAfterOption), 24u * 3600u, exitAfter) || exitAfter == 0)) {
        fail(QStringLiteral("--exit-after takes a number of seconds from 1 to 86400"));
        return 2;
    }

    uint pieceDelay = 0;
    if (!readNumber(parser.value(pieceDelayOption), 1000, pieceDelay)) {
        fail(QStringLiteral("--download-delay takes a number of milliseconds from 0 to 1000"));
        return 2;
    }
    if (parser.value(userOption).isEmpty() || parser.value(userOption).contains(QLatin1Char(':'))) {
        fail(QStringLiteral("--user takes a non-empty name without a colon"));
        return 2;
    }

    const QString dataDir = parser.isSet(dataOption) ? parser.value(dataOption) : defaultDataDir();
    const SorvaneDemo::Account account(parser.value(userOption), parser.value(passwordOption));
    SorvaneDemo::DemoStore store(dataDir, account);
    store.setPieceDelay(int(pieceDelay));
    QString error;
    if (!store.load(error)) {
        fail(error);
        return 1;
    }

    if (!installSignalHandlers()) {
        fail(QStringLiteral("cannot install the signal handlers: ") +
             QString::fromLocal8Bit(std::strerror(errno)));
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });

    LocalOcs::OcsServer server;
    if (!server.listen(quint16(port))) {
        fail(QStringLiteral("cannot listen on 127.0.0.1 port %1").arg(port));
        return 1;
    }
    store.install(server, parser.isSet(verboseOption));
    // The server keeps every request for inspection, which a long-running provider does not
    // need; dropping them after each one keeps its memory flat.
    QObject::connect(&server, &LocalOcs::OcsServer::requestReceived, &server,
                     &LocalOcs::OcsServer::clearRequests, Qt::QueuedConnection);

    if (parser.isSet(portFileOption) &&
        !writePortFile(parser.value(portFileOption), server.port())) {
        return 1;
    }
    std::printf("%s listening on %s\n", programName,
                server.baseUrl().toString().toLocal8Bit().constData());
    std::fflush(stdout);

    if (exitAfter > 0) {
        QTimer::singleShot(std::chrono::seconds(exitAfter), &app, &QCoreApplication::quit);
    }
    const int status = app.exec();
    server.close();
    return status;
}
