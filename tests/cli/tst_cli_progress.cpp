// The uploads of sorvane stream the file from disk: the peak resident memory of the program
// uploading a 100 MB file stays far below the file's size, and every upload command does so.

#include "clifixture.h"
#include "strictsuite.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Measured
{
    int status = -1;
    /// The peak resident size of the program, in bytes.
    qint64 peak = -1;
};

/// Runs the program with the demo account's password, its output discarded, and reads its own
/// peak resident size from the kernel's account of it (wait4() reports that one child alone).
Measured measure(const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"SORVANE_PROVIDERS"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, u"/nonexistent/sorvane-tests"_s);
    env.insert(u"SORVANE_PASSWORD"_s, demoPassword);
    CStrings argv(QStringList{program} + arguments);
    CStrings envp(env.toStringList());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Measured measured;
    if (spawned != 0) {
        return measured;
    }
    int wait = 0;
    rusage usage = {};
    QDeadlineTimer guard(runGuardMs);
    pid_t done = 0;
    while ((done = ::wait4(pid, &wait, WNOHANG, &usage)) == 0 && !guard.hasExpired()) {
        QThread::msleep(20);
    }
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::wait4(pid, &wait, 0, &usage);
        return measured;
    }
    measured.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    measured.peak = qint64(usage.ru_maxrss) * 1024;
    return measured;
}

/// Runs the program on a pseudo-terminal of 100 columns with the demo account's password;
/// everything it wrote to the terminal, or an empty transcript when it did not finish.
QByteArray onTerminal(const QStringList &arguments, int &status)
{
    // Everything the child needs is made before fork(): after it, only exec may follow.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"SORVANE_PROVIDERS"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, u"/nonexistent/sorvane-tests"_s);
    env.insert(u"SORVANE_PASSWORD"_s, demoPassword);
    CStrings argv(QStringList{program} + arguments);
    CStrings envp(env.toStringList());

    winsize size = {};
    size.ws_row = 24;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        return {};
    }
    if (pid == 0) {
        ::execve(argv.front(), argv.data(), envp.data());
        ::_exit(127);
    }
    QByteArray transcript;
    bool closed = false;
    QDeadlineTimer guard(runGuardMs);
    while (!closed && !guard.hasExpired()) {
        pollfd poll = {master, POLLIN, 0};
        if (::poll(&poll, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            closed = true;
        } else {
            transcript.append(buffer, got);
        }
    }
    ::close(master);
    if (!closed) {
        ::kill(pid, SIGKILL);
    }
    int wait = 0;
    ::waitpid(pid, &wait, 0);
    status = closed && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return closed ? transcript : QByteArray();
}

} // namespace

class CliProgressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void cleanupTestCase() { provider.stop(); }

    void largeUploadPeak_data();
    void largeUploadPeak();
    void streamedUploadArrivesWhole();
    void uploadProgressOnTerminal_data();
    void uploadProgressOnTerminal();

private:
    QString writeFile(const QString &name, qint64 size);

    DemoProvider provider;
    QTemporaryDir dir;
    QString contentId;
};

void CliProgressTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(provider.start());
    const Run published = provider.run({u"--user"_s, demoUser, u"--json"_s, u"publish"_s,
                                        u"--category"_s, u"101"_s, u"--name"_s, u"Heavy Lantern"_s},
                                       {u"SORVANE_PASSWORD="_s + demoPassword});
    QCOMPARE(published.status, 0);
    contentId = published.json().value(u"data"_s).toObject().value(u"id"_s).toString();
    QVERIFY(!contentId.isEmpty());
}

QString CliProgressTest::writeFile(const QString &name, qint64 size)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    const QByteArray block = QByteArray("lantern-").repeated(128 * 1024);
    for (qint64 left = size; left > 0; left -= block.size()) {
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    return file.fileName();
}

void CliProgressTest::largeUploadPeak_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("upload") << QStringList{u"upload"_s, u"ID"_s};
    QTest::newRow("preview") << QStringList{u"preview"_s, u"ID"_s, u"1"_s};
    QTest::newRow("upload-source") << QStringList{u"upload-source"_s, u"1"_s};
}

// The same command with a 1 KiB and a 100 MiB file: the large one may cost a few buffers more,
// not the file (reading it whole, then building the body, cost twice its size).
void CliProgressTest::largeUploadPeak()
{
    QFETCH(QStringList, command);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The address sanitizer's shadow memory hides the program's own peak");
#endif
    command.replaceInStrings(u"ID"_s, contentId);
    constexpr qint64 Large = 100 * 1024 * 1024;
    const QString small = writeFile(u"small.bin"_s, 1024);
    const QString large = writeFile(u"large.bin"_s, Large);
    QVERIFY(!small.isEmpty() && !large.isEmpty());
    const QStringList base{u"--providers"_s, provider.providers(), u"--user"_s, demoUser};

    const Measured baseline = measure(base + command + QStringList{small});
    QCOMPARE(baseline.status, 0);
    const Measured measured = measure(base + command + QStringList{large});
    QCOMPARE(measured.status, 0);
    const qint64 growth = measured.peak - baseline.peak;
    qInfo("peak resident size: %lld KiB for 1 KiB, %lld KiB for 100 MiB", baseline.peak / 1024,
          measured.peak / 1024);
    QVERIFY2(growth < Large / 4, QByteArray::number(growth).constData());
}

// What went up streamed comes down again, byte for byte.
void CliProgressTest::streamedUploadArrivesWhole()
{
    QByteArray bytes(9 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 31 + i / 7919);
    }
    QFile file(dir.filePath(u"whole.bin"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const Run uploaded =
        provider.run({u"--user"_s, demoUser, u"upload"_s, contentId, file.fileName()},
                     {u"SORVANE_PASSWORD="_s + demoPassword});
    QCOMPARE(uploaded.status, 0);
    const QString back = dir.filePath(u"whole-back.bin"_s);
    QCOMPARE(provider.run({u"download"_s, contentId, u"1"_s, u"--output"_s, back}).status, 0);
    QFile downloaded(back);
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QVERIFY(downloaded.readAll() == bytes);
}

void CliProgressTest::uploadProgressOnTerminal_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("confirmation");
    QTest::newRow("upload") << QStringList{u"upload"_s, u"ID"_s}
                            << QByteArray("Uploaded bar.bin (6.0 MiB) as the download file");
    QTest::newRow("preview") << QStringList{u"preview"_s, u"ID"_s, u"1"_s}
                             << QByteArray("Uploaded bar.bin as preview 1");
}

// The bar follows the job's upload progress, is redrawn in place and ends complete.
void CliProgressTest::uploadProgressOnTerminal()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, confirmation);
    command.replaceInStrings(u"ID"_s, contentId);
    const QString file = writeFile(u"bar.bin"_s, 6 * 1024 * 1024);
    QVERIFY(!file.isEmpty());
    int status = -1;
    const QByteArray transcript =
        onTerminal(QStringList{u"--providers"_s, provider.providers(), u"--user"_s, demoUser} +
                       command + QStringList{file},
                   status);
    QCOMPARE(status, 0);
    QVERIFY2(transcript.contains("\r["), transcript.constData());
    QVERIFY2(transcript.contains("100% 6.0 MiB of 6.0 MiB"), transcript.constData());
    QVERIFY2(transcript.contains(confirmation), transcript.constData());
}

QTEST_GUILESS_MAIN(CliProgressTest)
#include "tst_cli_progress.moc"
