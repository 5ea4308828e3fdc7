// The client at the edges of a terminal session: a 40-column terminal, a reader that stops
// early (`sorvane ... | head`), threaded lists and the global options after a command.

#include "clifixture.h"
#include "strictsuite.h"

#include <QTest>

#include <fcntl.h>

using namespace Qt::StringLiterals;

class CliEdgesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_demo.start()); }
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void narrowTerminalKeepsTheText();
    void threadedListCountsItsRows();
    void closedReaderEndsQuietly();
    void userAfterTheCommandLogsIn_data();
    void userAfterTheCommandLogsIn();

private:
    DemoProvider m_demo;
};

void CliEdgesTest::narrowTerminalKeepsTheText()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, u"/nonexistent/sorvane-tests"_s);
    Terminal terminal;
    QVERIFY(terminal.start(
        {u"--providers"_s, m_demo.providers(), u"comments"_s, u"content"_s, u"1001"_s}, env, 24,
        40));
    QCOMPARE(terminal.finish(), 0);
    const QString screen = QString::fromUtf8(terminal.transcript()).remove(u'\r');
    // The table's lines fit; the sentence under it wraps as the terminal wraps text.
    for (const QString &line : screen.section(u"\n\n"_s, 0, 0).split(u'\n')) {
        QVERIFY2(line.size() <= 40, qPrintable(line));
    }
    const Table table = Table::read(screen);
    QVERIFY(table.aligned);
    QCOMPARE(table.headers.constFirst(), u"ID"_s);
    QCOMPARE(table.headers.constLast(), u"Text"_s);
    const QStringList texts = table.column(u"Text"_s);
    QVERIFY(!texts.isEmpty());
    for (const QString &text : texts) {
        QVERIFY(!text.isEmpty());
    }
}

void CliEdgesTest::threadedListCountsItsRows()
{
    const Run run = m_demo.run({u"comments"_s, u"content"_s, u"1001"_s});
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    const QJsonArray top = m_demo.run({u"--json"_s, u"comments"_s, u"content"_s, u"1001"_s}).data();
    // Answers are rows of their own: more rows than top-level comments.
    QVERIFY(table.rows.size() > top.size());
    QVERIFY2(
        run.out.contains(u"Items 1-%1 of %1 (page 0); %2 rows with their answers."_s.arg(top.size())
                             .arg(table.rows.size())),
        qPrintable(run.out));
}

void CliEdgesTest::closedReaderEndsQuietly()
{
    // A pipe whose reader has gone before the first line, as `| head` leaves it.
    int fds[2];
    QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    const int writeEnd = fds[1];
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_s, u"/nonexistent/sorvane-tests"_s);
    process.setProcessEnvironment(env);
    process.setChildProcessModifier([writeEnd] {
        ::dup2(writeEnd, STDOUT_FILENO);
        // As a shell starts a command: SIGPIPE at its default.
        ::signal(SIGPIPE, SIG_DFL);
    });
    process.start(program,
                  {u"--providers"_s, m_demo.providers(), u"search"_s, u"--pagesize"_s, u"100"_s});
    QVERIFY(process.waitForFinished(runGuardMs));
    ::close(writeEnd);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // Ended by SIGPIPE, as common tools end: the shell reports 141 and prints nothing.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
}

void CliEdgesTest::userAfterTheCommandLogsIn_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::newRow("search") << QStringList{u"search"_s, u"--pagesize"_s, u"100"_s};
    QTest::newRow("achievements") << QStringList{u"achievements"_s, u"1083"_s};
}

void CliEdgesTest::userAfterTheCommandLogsIn()
{
    QFETCH(QStringList, command);
    // After the command --user is the global option, as --help says: the account to log in
    // with, not a filter. Reads that need no account give the same answer either way.
    const Run plain = m_demo.run(QStringList{u"--json"_s} + command);
    const Run after =
        m_demo.run(QStringList{u"--json"_s} + command + QStringList{u"--user"_s, demoUser},
                   {u"SORVANE_PASSWORD="_s + demoPassword});
    QCOMPARE(plain.status, 0);
    QCOMPARE(after.status, 0);
    QCOMPARE(ids(after.data()), ids(plain.data()));
}

QTEST_GUILESS_MAIN(CliEdgesTest)
#include "tst_cli_edges.moc"
