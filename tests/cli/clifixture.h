#ifndef SORVANE_TEST_CLIFIXTURE_H
#define SORVANE_TEST_CLIFIXTURE_H

// What the command-line suites share: the program run to its end with its exit status, output
// and errors, the program on a pseudo-terminal, its tables read back into cells, the demo
// provider started on a free port, and the demo store's data files read as records.

#include <QDeadlineTimer>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

const QString program = QStringLiteral(SORVANE_CLI_PROGRAM);
const QString demoUser = u"demo"_s;
const QString demoPassword = u"demo-password"_s;

// How long a run may take before the test gives up on it: a guard against a hanging program,
// never a measure of speed.
constexpr int runGuardMs = 60000;

struct Run
{
    int status = -1;
    QString out;
    QString err;

    QJsonObject json() const
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(out.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            qWarning().noquote() << "not a JSON document:" << error.errorString() << '\n' << out;
        }
        return document.object();
    }
    QJsonArray data() const { return json().value(u"data"_s).toArray(); }
    QStringList errLines() const { return err.split(u'\n', Qt::SkipEmptyParts); }
};

// A table as the program prints it: a header line, a rule of dashes under each column, then the
// rows up to the first empty line. Cells are cut at the columns of the rule.
struct Table
{
    QStringList headers;
    QList<QStringList> rows;
    /// Every cell stood within its column, with two blanks before the next one.
    bool aligned = true;

    static Table read(const QString &text)
    {
        Table table;
        const QStringList lines = text.split(u'\n');
        static const QRegularExpression rule(u"^-+( +-+)*$"_s);
        qsizetype at = 1;
        while (at < lines.size() && !rule.match(lines.at(at)).hasMatch()) {
            ++at;
        }
        if (at >= lines.size()) {
            return table;
        }
        QList<std::pair<qsizetype, qsizetype>> columns;
        static const QRegularExpression dashes(u"-+"_s);
        for (auto it = dashes.globalMatch(lines.at(at)); it.hasNext();) {
            const auto match = it.next();
            columns.append({match.capturedStart(), match.capturedLength()});
        }
        const auto cells = [&](const QString &line) {
            QStringList result;
            for (qsizetype i = 0; i < columns.size(); ++i) {
                const auto [start, width] = columns.at(i);
                const bool last = i + 1 == columns.size();
                result.append(line.mid(start, last ? -1 : width).trimmed());
                if (i > 0 && line.mid(start - 2, 2) != u"  "_s) {
                    table.aligned = false;
                }
            }
            return result;
        };
        table.headers = cells(lines.at(at - 1));
        for (qsizetype i = at + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
            table.rows.append(cells(lines.at(i)));
        }
        return table;
    }

    QStringList column(const QString &header) const
    {
        const qsizetype index = headers.indexOf(header);
        QStringList values;
        for (const QStringList &row : rows) {
            values.append(row.value(index));
        }
        return values;
    }
};

// The records of a data file of the demo store, each as its children's texts.
inline QList<QMap<QString, QString>> dataRecords(const QString &fileName, const QString &element)
{
    QFile file(QStringLiteral(SORVANE_DEMO_DATA_DIR) + u'/' + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "cannot read" << file.fileName();
        return {};
    }
    QXmlStreamReader xml(&file);
    QList<QMap<QString, QString>> records;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == element) {
            records.append(QMap<QString, QString>());
        } else if (xml.isStartElement() && !records.isEmpty()) {
            records.last().insert(xml.name().toString(), xml.readElementText().simplified());
        }
    }
    return records;
}

inline QString text(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
}

inline QStringList ids(const QJsonArray &records)
{
    QStringList result;
    for (const QJsonValue &record : records) {
        result.append(text(record.toObject().value(u"id"_s)));
    }
    return result;
}

inline Run runSorvane(const QStringList &arguments, const QStringList &environment = {},
                      const QString &directory = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"SORVANE_PASSWORD"_s);
    env.remove(u"SORVANE_PROVIDERS"_s);
    // The config file of whoever runs the tests stays out of them.
    env.insert(u"XDG_CONFIG_HOME"_s, u"/nonexistent/sorvane-tests"_s);
    env.insert(u"TZ"_s, u"UTC"_s);
    for (const QString &assignment : environment) {
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    }
    process.setProcessEnvironment(env);
    if (!directory.isEmpty()) {
        process.setWorkingDirectory(directory);
    }
    // A session of its own has no controlling terminal: a password prompt cannot reach the
    // terminal the tests run in.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    process.closeWriteChannel();
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(runGuardMs, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    Run run;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        qWarning() << "sorvane" << arguments << "did not finish";
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

/// Texts as the NUL-terminated array of C strings that exec and spawn take. Built before fork():
/// after it, only exec may follow.
class CStrings
{
public:
    explicit CStrings(const QStringList &texts)
    {
        for (const QString &text : texts) {
            m_bytes.push_back(text.toLocal8Bit());
        }
        for (QByteArray &bytes : m_bytes) {
            m_pointers.push_back(bytes.data());
        }
        m_pointers.push_back(nullptr);
    }
    CStrings(const CStrings &) = delete;
    CStrings &operator=(const CStrings &) = delete;

    char **data() { return m_pointers.data(); }
    char *front() { return m_pointers.front(); }

private:
    std::vector<QByteArray> m_bytes;
    std::vector<char *> m_pointers;
};

/// The program on a pseudo-terminal of its own, as someone at a terminal runs it.
class Terminal
{
public:
    /// Starts the program with `arguments` and exactly `environment` on a new terminal `rows`
    /// high and `columns` wide; false (with a warning) when no terminal could be had.
    bool start(const QStringList &arguments, const QProcessEnvironment &environment, int rows,
               int columns)
    {
        CStrings argv(QStringList{program} + arguments);
        CStrings envp(environment.toStringList());

        winsize size = {};
        size.ws_row = ushort(rows);
        size.ws_col = ushort(columns);
        m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid < 0) {
            qWarning() << "forkpty failed:" << std::strerror(errno);
            return false;
        }
        if (m_pid == 0) {
            ::execve(argv.front(), argv.data(), envp.data());
            ::_exit(127);
        }
        return true;
    }

    /// Reads what the program writes until `until` says stop or the program closes the
    /// terminal, which it does when it ends (reading the master then fails with EIO); returns
    /// what `until` says then.
    bool readUntil(const std::function<bool()> &until)
    {
        QDeadlineTimer guard(runGuardMs);
        while (!m_closed && !until() && !guard.hasExpired()) {
            pollfd poll = {m_master, POLLIN, 0};
            if (::poll(&poll, 1, 100) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got <= 0) {
                m_closed = true;
            } else {
                m_transcript.append(buffer, got);
            }
        }
        return until();
    }

    /// Reads to the end, closes the terminal and returns the exit status; -1 when the program
    /// did not end by itself (it is killed then) or was ended by a signal.
    int finish()
    {
        if (m_pid <= 0) {
            return -1;
        }
        readUntil([] { return false; });
        ::close(m_master);
        if (!m_closed) {
            ::kill(m_pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        return m_closed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// Writes `bytes` to the terminal, as typed.
    bool type(const QByteArray &bytes) const
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    int master() const { return m_master; }
    pid_t pid() const { return m_pid; }
    /// Whether the program closed the terminal, as it does when it ends.
    bool closed() const { return m_closed; }
    /// Everything the program wrote to the terminal so far.
    const QByteArray &transcript() const { return m_transcript; }

private:
    int m_master = -1;
    pid_t m_pid = -1;
    bool m_closed = false;
    QByteArray m_transcript;
};

/// The demo provider on a free port of 127.0.0.1, for as long as the object lives.
class DemoProvider
{
public:
    ~DemoProvider() { stop(); }

    /// Starts the program and waits for the address it prints; false (with a warning) when it
    /// does not come up.
    bool start()
    {
        m_process.setProgram(QStringLiteral(SORVANE_DEMO_PROGRAM));
        m_process.setArguments({u"--port"_s, u"0"_s, u"--exit-after"_s, u"900"_s});
        m_process.start();
        if (!m_process.waitForStarted()) {
            qWarning() << m_process.errorString();
            return false;
        }
        static const QRegularExpression listening(
            u"sorvane-demo-provider listening on (http://127\\.0\\.0\\.1:\\d+/)"_s);
        QString output;
        for (int i = 0; i < 100 && m_base.isEmpty() && m_process.state() == QProcess::Running;
             ++i) {
            m_process.waitForReadyRead(100);
            output += QString::fromUtf8(m_process.readAllStandardOutput());
            m_base = listening.match(output).captured(1);
        }
        if (m_base.isEmpty()) {
            qWarning() << QString::fromUtf8(m_process.readAllStandardError());
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    /// "http://127.0.0.1:PORT/"
    QString base() const { return m_base; }
    QString providers() const { return m_base + u"providers.xml"_s; }

    /// The program with the demo provider's providers file.
    Run run(const QStringList &arguments, const QStringList &environment = {},
            const QString &directory = {}) const
    {
        return runSorvane(QStringList{u"--providers"_s, providers()} + arguments, environment,
                          directory);
    }

private:
    QProcess m_process;
    QString m_base;
};

} // namespace

#endif
