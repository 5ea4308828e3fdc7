#ifndef SORVANE_TEST_CLIFIXTURE_H
#define SORVANE_TEST_CLIFIXTURE_H

// What the command-line suites share: the program run to its end with its exit status, output
// and errors, its tables read back into cells, the demo provider started on a free port, and the
// demo store's data files read as records.

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>
#include <unistd.h>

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
