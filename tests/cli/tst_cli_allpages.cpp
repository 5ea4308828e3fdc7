// --all on the paged commands of the sorvane program, against the demo provider: the records of
// every page in small pages are those of one large page, in the same order.

#include "clifixture.h"
#include "strictsuite.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What the program writes to a pseudo-terminal that it has as stdout and stderr.
QByteArray onTerminal(const QStringList &arguments)
{
    CStrings argv(QStringList{program} + arguments);
    // This is the child's whole environment: nothing is inherited from the test run, so the user's
    // own settings variables cannot change the output. The array must outlive the fork because
    // envp points into it.
    QByteArray config = "XDG_CONFIG_HOME=/nonexistent/sorvane-tests";
    char *envp[] = {config.data(), nullptr};
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = 100;
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        return {};
    }
    // execve returns only on failure. _exit then ends the child at once, so the copied test
    // process runs no exit handlers and flushes no inherited buffers.
    if (pid == 0) {
        ::execve(argv.front(), argv.data(), envp);
        ::_exit(127);
    }
    QByteArray transcript;
    QDeadlineTimer guard(runGuardMs);
    while (!guard.hasExpired()) {
        // Waiting in slices of 100 ms lets the loop recheck the guard even when the program stays
        // silent. A timeout or an interrupted poll simply goes round again.
        pollfd poll = {master, POLLIN, 0};
        if (::poll(&poll, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        // Once the child has closed its side of the terminal, Linux reports a read error (EIO)
        // rather than end of file, so both count as the normal end.
        if (got <= 0) {
            break;
        }
        transcript.append(buffer, got);
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return transcript;
}

} // namespace

class CliAllPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    // Runs once before all tests, so a single provider serves every row; if it fails to start,
    // QtTest runs none of them.
    void initTestCase() { QVERIFY(m_demo.start()); }
    void cleanupTestCase() { m_demo.stop(); }

    void everyPage_data();
    void everyPage();
    void tableSaysHowManyAndDrawsNoProgressOnAPipe();
    void progressLineOnATerminal();
    void maxBoundsTheRecords();
    void refused_data();
    void refused();

private:
    DemoProvider m_demo;
};

void CliAllPagesTest::everyPage_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("search") << QStringList{u"search"_s, u"--sort"_s, u"alpha"_s};
    QTest::newRow("comments") << QStringList{u"comments"_s, u"1"_s, u"1001"_s};
    QTest::newRow("kb search") << QStringList{u"kb"_s, u"search"_s};
    QTest::newRow("topics") << QStringList{u"topics"_s, u"3"_s};
    QTest::newRow("events") << QStringList{u"events"_s};
    QTest::newRow("friends") << QStringList{u"friends"_s, u"kaiaw"_s};
    // For people, --all is accepted only together with --near, as the refused rows show.
    QTest::newRow("people near") << QStringList{u"people"_s, u"--near"_s, u"52.52,13.405"_s,
                                                u"--distance"_s, u"2000"_s};
}

void CliAllPagesTest::everyPage()
{
    QFETCH(QStringList, command);
    const Run whole =
        m_demo.run(QStringList{u"--json"_s} + command + QStringList{u"--pagesize"_s, u"1000"_s});
    QCOMPARE(whole.status, 0);
    const QStringList expected = ids(whole.data());
    // With fewer than two records, pages of one would never cross a page boundary and the
    // comparison would prove nothing.
    QVERIFY2(expected.size() >= 2, qPrintable(whole.out));

    // One record per page makes each record a boundary: 3 records take 3 pages, so a skipped,
    // repeated or reordered page changes the id list.
    const Run all = m_demo.run(QStringList{u"--json"_s} + command +
                               QStringList{u"--all"_s, u"--pagesize"_s, u"1"_s});
    QCOMPARE(all.status, 0);
    QCOMPARE(ids(all.data()), expected);
}

void CliAllPagesTest::tableSaysHowManyAndDrawsNoProgressOnAPipe()
{
    const Run all = m_demo.run({u"search"_s, u"--all"_s, u"--pagesize"_s, u"5"_s});
    QCOMPARE(all.status, 0);
    const int records = int(dataRecords(u"content.xml"_s, u"content"_s).size());
    // A single arg() fills both %1 places: 12 records give "Items 1-12 of 12 (page 0).", the
    // merged pages being shown as one.
    QVERIFY2(all.out.contains(u"Items 1-%1 of %1 (page 0)."_s.arg(records)), qPrintable(all.out));
    QVERIFY(!all.out.contains(u"next: --page"_s));
    // stderr is a pipe here: no progress line and no control characters.
    QCOMPARE(all.err, QString());
}

void CliAllPagesTest::progressLineOnATerminal()
{
    // The provider list has to be passed by hand here, because m_demo.run is not used.
    const QByteArray transcript = onTerminal(
        {u"--providers"_s, m_demo.providers(), u"search"_s, u"--all"_s, u"--pagesize"_s, u"5"_s});
    const QByteArray records =
        QByteArray::number(dataRecords(u"content.xml"_s, u"content"_s).size());
    // Redrawn in place after each page, ended with a newline before the table.
    const QByteArray first = QByteArray("\r\033[KReading every page: 5 of ") + records;
    // The program writes a plain newline; the terminal's output processing turns it into \r\n.
    const QByteArray last =
        QByteArray("Reading every page: ") + records + " of " + records + " records\r\n";
    QVERIFY2(transcript.contains(first), transcript.constData());
    QVERIFY2(transcript.contains(last), transcript.constData());
    const QByteArray items = QByteArray("Items 1-") + records;
    QVERIFY(transcript.contains(items));
}

void CliAllPagesTest::maxBoundsTheRecords()
{
    const int records = int(dataRecords(u"content.xml"_s, u"content"_s).size());
    // The cap of 3 must really cut something off, or there would be no notice on stderr to
    // compare.
    QVERIFY(records > 3);
    // With pages of 2, a cap of 3 falls inside the second page: 2 records from the first, then 1
    // of the next.
    const Run capped = m_demo.run(
        {u"--json"_s, u"search"_s, u"--all"_s, u"--pagesize"_s, u"2"_s, u"--max"_s, u"3"_s});
    QCOMPARE(capped.status, 0);
    QCOMPARE(ids(capped.data()).size(), 3);
    // The records go to stdout as ever; that they are not all of them goes to stderr.
    QCOMPARE(capped.err, u"sorvane: read the first 3 of %1 records (--max)\n"_s.arg(records));
    // A --max of 0 means no bound, so every record arrives and stderr stays empty.
    const Run unbounded = m_demo.run(
        {u"--json"_s, u"search"_s, u"--all"_s, u"--pagesize"_s, u"2"_s, u"--max"_s, u"0"_s});
    QCOMPARE(unbounded.status, 0);
    QCOMPARE(ids(unbounded.data()).size(), records);
    QCOMPARE(unbounded.err, QString());
}

void CliAllPagesTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("--all with --page")
        << QStringList{u"search"_s, u"--all"_s, u"--page"_s, u"2"_s} << u"leave out --page"_s;
    QTest::newRow("people by name")
        << QStringList{u"people"_s, u"--name"_s, u"a"_s, u"--all"_s} << u"--all goes with --near"_s;
    QTest::newRow("--max without --all")
        << QStringList{u"search"_s, u"--max"_s, u"5"_s} << u"--max goes with --all"_s;
    QTest::newRow("--max not a number")
        << QStringList{u"search"_s, u"--all"_s, u"--max"_s, u"many"_s} << u"--max"_s;
    // Here the option itself is unknown to the command, unlike the rows above, where a known
    // option is misused.
    QTest::newRow("not a paged command")
        << QStringList{u"content"_s, u"1001"_s, u"--all"_s} << u"Unknown option 'all'"_s;
}

void CliAllPagesTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = m_demo.run(arguments);
    QCOMPARE(run.status, 2);
    // Only a fragment is matched, so the rest of the wording may change without breaking the rows.
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CliAllPagesTest)
#include "tst_cli_allpages.moc"
