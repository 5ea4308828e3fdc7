// The build-service and account-data commands of sorvane as their users run them against the
// demo provider: tables read back into cells, JSON documents, one-line errors and exit statuses.

#include "clifixture.h"
#include "strictsuite.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Goes into the program's environment, while user below goes on its command line. A command that
// needs the account takes both, and writesNeedCredentials() leaves both out. Each is a list so
// that it can be joined to other arguments or variables with +.
const QStringList login = {u"SORVANE_PASSWORD="_s + demoPassword};
const QStringList user = {u"--user"_s, demoUser};

// The value of a "Header: value" line of a details block.
QString detail(const Run &run, const QString &header)
{
    // No multiline option is set, so ^ matches only at the very start of the output and the \n
    // alternative finds headers on later lines. The header is escaped because it is matched as
    // plain text, not as a pattern.
    const QRegularExpression line(u"(^|\\n)"_s + QRegularExpression::escape(header) +
                                  u":\\s+([^\\n]*)"_s);
    // Group 1 is only the anchor, so the value is group 2. A header that is not there gives an
    // empty string, which fails the caller's comparison instead of stopping the test here.
    return line.match(run.out).captured(2);
}

// The number in "... job 12." or "... project 12: name."
QString createdId(const Run &run)
{
    // Needs a space before the digits and a full stop or colon after them: "Started build job 12."
    // and "Created project 12: fernlight." both give 12. The first match counts, and output
    // without one gives an empty id.
    static const QRegularExpression id(u" (\\d+)[.:]"_s);
    return id.match(run.out).captured(1);
}

/// Runs the program on a pseudo-terminal with the demo account's password in its environment;
/// everything it wrote to the terminal, or an empty transcript when it did not finish.
QByteArray onTerminal(const QStringList &arguments, int &status)
{
    // A copy of the test's own environment, so the changes below reach the started program and not
    // the test process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited provider list must not decide where the program connects. The caller names the
    // demo provider with --providers instead.
    env.remove(u"SORVANE_PROVIDERS"_s);
    env.insert(u"SORVANE_PASSWORD"_s, demoPassword);
    Terminal terminal;
    // A plain if, because QVERIFY returns without a value and cannot be used in a function that
    // returns one. The caller's status is left untouched here, so it has to start with a value
    // that is not success.
    if (!terminal.start(arguments, env, 24, 100)) {
        return {};
    }
    status = terminal.finish();
    // The transcript counts only once the terminal is closed. The empty one given otherwise fails
    // the caller's checks on its text.
    return terminal.closed() ? terminal.transcript() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, all against the one provider
// started in initTestCase(). What a test writes there is visible to the later ones, so projects()
// and the other exact listings rely on earlier tests leaving their records alone. Exit statuses
// tell the failures apart: 1 for a local file that cannot be read, 2 for wrong usage, 4 for a
// refusal by the provider, 6 for missing credentials.
class CliBuildTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // the rule on warnings is in force for every row.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    // A failed check in initTestCase() makes Qt Test skip the test functions, so none of them runs
    // without a provider.
    void initTestCase() { QVERIFY(provider.start()); }
    void cleanupTestCase() { provider.stop(); }

    void projects();
    void project();
    void buildServices();
    void jobLifecycle();
    void jobOutput();
    void writesNeedCredentials_data();
    void writesNeedCredentials();
    void projectWrites();
    void uploadSource();
    void uploadProgressOnTerminal();
    void publishers();
    void remoteAccounts();
    void config();
    void balance();
    void privateData();
    void usageErrors_data();
    void usageErrors();

private:
    // Without the second argument the program gets no password, which is how the public reads and
    // writesNeedCredentials() run. Commands on the account pass login here and put user in front
    // of the arguments.
    Run demo(const QStringList &arguments, const QStringList &environment = {}) const
    {
        return provider.run(arguments, environment);
    }

    DemoProvider provider;
};

// Takes the expected ids from the provider's data file, so the table must list each project of
// that file once and in the file's order. Runs before projectWrites(), which adds a project for a
// while.
void CliBuildTest::projects()
{
    const Run run = demo({u"projects"_s});
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    QVERIFY(table.aligned);
    QCOMPARE(table.headers,
             (QStringList{u"ID"_s, u"Name"_s, u"Version"_s, u"License"_s, u"Summary"_s}));
    QStringList expected;
    for (const auto &record : dataRecords(u"projects.xml"_s, u"project"_s)) {
        expected.append(record.value(u"projectid"_s));
    }
    QCOMPARE(table.column(u"ID"_s), expected);
    // value(0) gives an empty string for an empty column, so a missing row shows up as a failed
    // comparison and not as an assertion in Qt.
    QCOMPARE(table.column(u"Name"_s).value(0), u"quillpad"_s);
}

// Reads one record in both output forms: the details block joins the developers with commas, while
// the JSON keeps them as an array of two.
void CliBuildTest::project()
{
    const Run run = demo({u"project"_s, u"1"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(detail(run, u"Name"_s), u"quillpad"_s);
    QCOMPARE(detail(run, u"Developers"_s), u"Mara Quill, Oren Vasko"_s);

    const Run json = demo({u"--json"_s, u"project"_s, u"1"_s});
    const QJsonObject record = json.json().value(u"data"_s).toObject();
    QCOMPARE(record.value(u"developers"_s).toArray().size(), 2);
    QVERIFY(record.value(u"specFile"_s).toString().startsWith(u"Name: quillpad\n"_s));

    // An id the provider does not know is its refusal, hence status 4 and not the 2 of a usage
    // error, with a single line on the error output.
    const Run unknown = demo({u"project"_s, u"999"_s});
    QCOMPARE(unknown.status, 4);
    QCOMPARE(unknown.errLines().size(), 1);
}

void CliBuildTest::buildServices()
{
    const Run run = demo({u"build-services"_s});
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    QCOMPARE(table.column(u"Targets"_s),
             (QStringList{u"deb-12, rpm-40, arch"_s, u"flat, image"_s}));

    const Run json = demo({u"--json"_s, u"build-services"_s});
    const QJsonArray services = json.data();
    QCOMPARE(ids(services), (QStringList{u"1"_s, u"2"_s}));
    const QJsonArray targets = services.at(0).toObject().value(u"targets"_s).toArray();
    QCOMPARE(targets.size(), 3);
    QCOMPARE(targets.at(0).toObject().value(u"name"_s).toString(), u"Loom Linux 12 (amd64)"_s);

    const Run one = demo({u"build-service"_s, u"2"_s});
    QCOMPARE(one.status, 0);
    QCOMPARE(detail(one, u"ID"_s), u"2"_s);
    QCOMPARE(detail(one, u"Targets"_s), u"flat, image"_s);
    const Run oneJson = demo({u"--json"_s, u"build-service"_s, u"1"_s});
    QCOMPARE(oneJson.json().value(u"data"_s).toObject().value(u"targets"_s).toArray().size(), 3);
    QCOMPARE(demo({u"build-service"_s, u"999"_s}).status, 4);
}

// A new build runs, is done the second time it is asked for, and can then be published.
void CliBuildTest::jobLifecycle()
{
    // The second number picks the build service: image is one of the targets of service 2 in
    // buildServices().
    const Run started = demo(user + QStringList{u"build"_s, u"2"_s, u"2"_s, u"image"_s}, login);
    QCOMPARE(started.status, 0);
    const QString id = createdId(started);
    QVERIFY2(!id.isEmpty(), qPrintable(started.out));
    QCOMPARE(started.out, u"Started build job %1.\n"_s.arg(id));

    // Asking for a job moves it on in the demo provider: the first request reports running at 0%,
    // the next one completed. Another job request for this id between the two would break the
    // second expectation.
    const Run first = demo({u"job"_s, id});
    QCOMPARE(detail(first, u"Status"_s), u"running"_s);
    QCOMPARE(detail(first, u"Progress"_s), u"0%"_s);
    const Run second = demo({u"--json"_s, u"job"_s, id});
    QCOMPARE(second.json().value(u"data"_s).toObject().value(u"status"_s).toString(),
             u"completed"_s);

    // Checks only that the new job is among those listed, so other jobs of the project do not
    // matter.
    const Run listed = demo({u"jobs"_s, u"2"_s});
    QCOMPARE(listed.status, 0);
    const Table table = Table::read(listed.out);
    QVERIFY(table.column(u"ID"_s).contains(id));

    // Has to come after the second request above, since it is the result of the finished job that
    // is published.
    const Run published = demo(user + QStringList{u"publish-job"_s, id, u"1"_s}, login);
    QCOMPARE(published.status, 0);
    QCOMPARE(published.out,
             u"Published the result of build job %1 through publisher 1.\n"_s.arg(id));
    // A completed job cannot be cancelled: the provider's refusal is a status error.
    const Run cancelled = demo(user + QStringList{u"cancel-job"_s, id}, login);
    QCOMPARE(cancelled.status, 4);

    // A second job, cancelled before anything asks for its status, is therefore still running at
    // that moment. Once cancelled it reads as failed.
    const Run another = demo(user + QStringList{u"build"_s, u"1"_s, u"1"_s, u"arch"_s}, login);
    const QString running = createdId(another);
    const Run cancel = demo(user + QStringList{u"cancel-job"_s, running}, login);
    QCOMPARE(cancel.status, 0);
    QCOMPARE(detail(demo({u"job"_s, running}), u"Status"_s), u"failed"_s);
    // A service builds for its own targets only.
    QCOMPARE(demo(user + QStringList{u"build"_s, u"1"_s, u"2"_s, u"deb-12"_s}, login).status, 4);
}

// With --output the plain form is the build log alone: it opens with the log's first line and ends
// with its last, with no details block around it. The JSON form carries the log as a string under
// output.
void CliBuildTest::jobOutput()
{
    const Run run = demo({u"job"_s, u"1"_s, u"--output"_s});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith(u"Unpacking quillpad-2.4.1.tar.xz\n"_s));
    QVERIFY(run.out.endsWith(u"Built quillpad_2.4.1-1_amd64.deb\n"_s));
    const Run json = demo({u"--json"_s, u"job"_s, u"3"_s, u"--output"_s});
    QVERIFY(json.json()
                .value(u"data"_s)
                .toObject()
                .value(u"output"_s)
                .toString()
                .contains(u"libtally-dev"_s));
}

// Holds reads of account data as well as writes. Each row is a complete command, such as project
// create with its --name, so that the refusal comes from the missing account and not from a usage
// error, which would be status 2.
void CliBuildTest::writesNeedCredentials_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("build") << QStringList{u"build"_s, u"1"_s, u"1"_s, u"deb-12"_s};
    QTest::newRow("project create") << QStringList{u"project"_s, u"create"_s, u"--name"_s, u"x"_s};
    QTest::newRow("remote accounts") << QStringList{u"remote-accounts"_s};
    QTest::newRow("balance") << QStringList{u"balance"_s};
    QTest::newRow("data get") << QStringList{u"data"_s, u"get"_s, u"quillpad"_s, u"theme"_s};
}

void CliBuildTest::writesNeedCredentials()
{
    QFETCH(QStringList, arguments);
    // Neither --user nor a password is given, and the program must end with status 6 and one line
    // on the error output.
    const Run run = demo(arguments);
    QCOMPARE(run.status, 6);
    QCOMPARE(run.errLines().size(), 1);
}

// Takes a project through its whole life: create, read back, edit, delete. The deletion at the end
// returns the shared provider to the projects it had before.
void CliBuildTest::projectWrites()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile spec(dir.filePath(u"fernlight.spec"_s));
    QVERIFY(spec.open(QIODevice::WriteOnly));
    spec.write("Name: fernlight\nVersion: 0.1\n");
    // Writes the buffered text to disk. The program opens the file by its name, and without this
    // it could find it empty.
    spec.close();

    // --developer is given twice, and the array read back below must hold both names in the order
    // of the command line.
    const Run created =
        demo(user + QStringList{u"project"_s, u"create"_s, u"--name"_s, u"fernlight"_s,
                                u"--developer"_s, u"Ines Dorrow"_s, u"--developer"_s,
                                u"Mara Quill"_s, u"--spec-file"_s, spec.fileName()},
             login);
    QCOMPARE(created.status, 0);
    const QString id = createdId(created);
    // Comparing the whole line also covers the id: had createdId() found none, the expected text
    // would lack the number and the comparison would fail.
    QCOMPARE(created.out, u"Created project %1: fernlight.\n"_s.arg(id));

    const Run shown = demo({u"--json"_s, u"project"_s, id});
    const QJsonObject record = shown.json().value(u"data"_s).toObject();
    // The project stores the text of the file given to --spec-file, not its path.
    QCOMPARE(record.value(u"specFile"_s).toString(), u"Name: fernlight\nVersion: 0.1\n"_s);
    QCOMPARE(record.value(u"developers"_s).toArray(),
             (QJsonArray{u"Ines Dorrow"_s, u"Mara Quill"_s}));

    const Run edited =
        demo(user + QStringList{u"project"_s, u"edit"_s, id, u"--version"_s, u"0.2"_s}, login);
    QCOMPARE(edited.status, 0);
    QCOMPARE(edited.out, u"Changed project %1.\n"_s.arg(id));
    QCOMPARE(detail(demo({u"project"_s, id}), u"Version"_s), u"0.2"_s);

    const Run deleted = demo(user + QStringList{u"project"_s, u"delete"_s, id}, login);
    QCOMPARE(deleted.status, 0);
    // A deleted project answers like one that never existed, with status 4.
    QCOMPARE(demo({u"project"_s, id}).status, 4);
}

// Uploads to project 1 in both output forms, then separates two failures: a file missing on this
// machine ends with 1, a project unknown to the provider with 4.
void CliBuildTest::uploadSource()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile archive(dir.filePath(u"quillpad-2.4.2.tar"_s));
    QVERIFY(archive.open(QIODevice::WriteOnly));
    // 3 * 1024 * 1024 is 3145728 bytes. The message rounds this to 3.0 MiB, and the JSON record
    // below has to give the exact count.
    archive.write(QByteArray(3 * 1024 * 1024, 'q'));
    archive.close();

    const Run run = demo(user + QStringList{u"upload-source"_s, u"1"_s, archive.fileName()}, login);
    QCOMPARE(run.status, 0);
    // The message names the file without its folder, although the command got the full path.
    QCOMPARE(run.out, u"Uploaded quillpad-2.4.2.tar (3.0 MiB) to project 1.\n"_s);
    // Not a terminal: no progress bar, no control characters.
    QVERIFY(run.err.isEmpty());

    const Run json = demo(
        user + QStringList{u"--json"_s, u"upload-source"_s, u"1"_s, archive.fileName()}, login);
    QCOMPARE(json.json().value(u"data"_s).toObject().value(u"bytes"_s).toInteger(),
             3 * 1024 * 1024);

    const Run missing =
        demo(user + QStringList{u"upload-source"_s, u"1"_s, dir.filePath(u"none.tar"_s)}, login);
    QCOMPARE(missing.status, 1);
    // The archive exists this time, so the unknown project is the only thing left to fail.
    const Run unknown =
        demo(user + QStringList{u"upload-source"_s, u"999"_s, archive.fileName()}, login);
    QCOMPARE(unknown.status, 4);
}

void CliBuildTest::uploadProgressOnTerminal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile archive(dir.filePath(u"big.tar"_s));
    QVERIFY(archive.open(QIODevice::WriteOnly));
    archive.write(QByteArray(6 * 1024 * 1024, 'b'));
    archive.close();

    // Not 0, so that a program that never started cannot pass for one that succeeded.
    int status = -1;
    // onTerminal() does not go through provider.run(), so the provider list is passed here by
    // hand.
    const QByteArray transcript =
        onTerminal({u"--providers"_s, provider.providers(), u"--user"_s, demoUser,
                    u"upload-source"_s, u"1"_s, archive.fileName()},
                   status);
    QCOMPARE(status, 0);
    // The bar is redrawn in place and ends complete, before the confirmation.
    QVERIFY2(transcript.contains("\r["), transcript.constData());
    // 6 * 1024 * 1024 bytes are 6.0 MiB, so the finished bar must show the same amount on both
    // sides.
    QVERIFY2(transcript.contains("100% 6.0 MiB of 6.0 MiB"), transcript.constData());
    // The terminal turns each newline the program writes into \r\n, hence the different ending
    // from the plain output in uploadSource().
    QVERIFY(transcript.endsWith("Uploaded big.tar (6.0 MiB) to project 1.\r\n"));
}

void CliBuildTest::publishers()
{
    const Run run = demo({u"publishers"_s});
    QCOMPARE(run.status, 0);
    const Table table = Table::read(run.out);
    QCOMPARE(table.column(u"Name"_s), (QStringList{u"Shelfside Store"_s, u"Driftwood Mirror"_s}));
    QCOMPARE(table.column(u"Fields"_s).value(0), u"Title, Description, Category"_s);

    const Run json = demo({u"--json"_s, u"publishers"_s});
    const QJsonArray fields = json.data().at(0).toObject().value(u"fields"_s).toArray();
    QCOMPARE(fields.size(), 3);
    const QJsonObject category = fields.at(2).toObject();
    QCOMPARE(category.value(u"type"_s).toString(), u"item"_s);
    QVERIFY(category.value(u"required"_s).toBool());
    QCOMPARE(category.value(u"options"_s).toArray().size(), 3);

    const Run one = demo({u"publisher"_s, u"1"_s});
    QCOMPARE(one.status, 0);
    QCOMPARE(detail(one, u"Name"_s), u"Shelfside Store"_s);
    QCOMPARE(detail(one, u"Fields"_s), u"Title, Description, Category"_s);
    const Run oneJson = demo({u"--json"_s, u"publisher"_s, u"1"_s});
    QCOMPARE(oneJson.json().value(u"data"_s).toObject().value(u"id"_s).toString(), u"1"_s);
    QCOMPARE(demo({u"publisher"_s, u"999"_s}).status, 4);

    QCOMPARE(demo({u"publisher-field"_s, u"1"_s, u"Title"_s, u"x"_s}).status, 6);
    const Run saved = demo(user + QStringList{u"publisher-field"_s, u"1"_s, u"Title"_s, u"--type"_s,
                                              u"string"_s, u"Quill pad"_s},
                           login);
    QCOMPARE(saved.status, 0);
    QCOMPARE(saved.out, u"Saved the field Title for project 1.\n"_s);
    QCOMPARE(demo(user + QStringList{u"publisher-field"_s, u"999"_s, u"Title"_s}, login).status, 4);
}

void CliBuildTest::remoteAccounts()
{
    const Run list = demo(user + QStringList{u"remote-accounts"_s}, login);
    QCOMPARE(list.status, 0);
    QCOMPARE(Table::read(list.out).column(u"Login"_s), QStringList{u"demo-builds"_s});
    // Passwords are never printed.
    const Run json = demo(user + QStringList{u"--json"_s, u"remote-accounts"_s}, login);
    QVERIFY(!json.out.contains(u"loom-demo-pass"_s));
    QVERIFY(!list.out.contains(u"loom-demo-pass"_s));

    const Run added =
        demo(user + QStringList{u"remote-account"_s, u"add"_s, u"--service"_s, u"kilnhouse"_s,
                                u"--login"_s, u"mara"_s, u"--type"_s, u"1"_s},
             login + QStringList{u"SORVANE_REMOTE_PASSWORD=kiln-secret"_s});
    QCOMPARE(added.status, 0);
    QVERIFY(!added.out.contains(u"kiln-secret"_s));

    const Run after = demo(user + QStringList{u"--json"_s, u"remote-accounts"_s}, login);
    const QJsonArray accounts = after.data();
    QCOMPARE(accounts.size(), 2);
    const QString id = text(accounts.at(1).toObject().value(u"id"_s));
    // The new account's id, as the provider's answer gave it.
    QCOMPARE(added.out, u"Added the account mara on kilnhouse as remote account %1.\n"_s.arg(id));

    const Run edited =
        demo(user + QStringList{u"remote-account"_s, u"edit"_s, id, u"--data"_s, u"region=south"_s},
             login);
    QCOMPARE(edited.status, 0);
    const Run shown = demo(user + QStringList{u"remote-account"_s, id}, login);
    QCOMPARE(detail(shown, u"Data"_s), u"region=south"_s);
    // The edit kept the fields it did not name.
    QCOMPARE(detail(shown, u"Login"_s), u"mara"_s);

    const Run removed = demo(user + QStringList{u"remote-account"_s, u"remove"_s, id}, login);
    QCOMPARE(removed.status, 0);
    QCOMPARE(demo(user + QStringList{u"remote-account"_s, id}, login).status, 4);
}

void CliBuildTest::config()
{
    const Run run = demo({u"config"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(detail(run, u"Version"_s), u"1.7"_s);
    // The authority includes the port, so the Host line must show host and port together as they
    // stand in the provider's address.
    QCOMPARE(detail(run, u"Host"_s), QUrl(provider.base()).authority());
    QCOMPARE(detail(run, u"SSL"_s), u"no"_s);
    const Run json = demo({u"--json"_s, u"config"_s});
    const QJsonObject record = json.json().value(u"data"_s).toObject();
    // Compares with a JSON false instead of using toBool(), which would also give false for a
    // missing key. For valid below toBool() is enough, as a missing key fails there.
    QCOMPARE(record.value(u"ssl"_s), QJsonValue(false));
    QVERIFY(record.value(u"valid"_s).toBool());
}

void CliBuildTest::balance()
{
    const Run run = demo(user + QStringList{u"balance"_s}, login);
    QCOMPARE(run.status, 0);
    // Compared as text, so both decimals are required: 12.5 would fail.
    QCOMPARE(detail(run, u"Balance"_s), u"12.50"_s);
    QCOMPARE(detail(run, u"Currency"_s), u"EUR"_s);
}

// Reads a value from the demo data, stores one under another application and reads it back. The
// stored entry stays in the provider afterwards.
void CliBuildTest::privateData()
{
    const Run read = demo(user + QStringList{u"data"_s, u"get"_s, u"quillpad"_s, u"font"_s}, login);
    QCOMPARE(read.status, 0);
    const Table table = Table::read(read.out);
    QCOMPARE(table.column(u"Value"_s), QStringList{u"Quill Mono 11"_s});

    // The value holds a space and is passed as one argument; it must come back whole.
    const Run set =
        demo(user + QStringList{u"data"_s, u"set"_s, u"fernnotes"_s, u"layout"_s, u"two columns"_s},
             login);
    QCOMPARE(set.status, 0);
    QCOMPARE(set.out, u"Set layout of fernnotes.\n"_s);
    const Run json = demo(
        user + QStringList{u"--json"_s, u"data"_s, u"get"_s, u"fernnotes"_s, u"layout"_s}, login);
    const QJsonObject entry = json.data().at(0).toObject();
    QCOMPARE(entry.value(u"value"_s).toString(), u"two columns"_s);
    // The time of storing cannot be known beforehand, so only its form is checked: an ISO date
    // that Qt can parse.
    QVERIFY(QDateTime::fromString(entry.value(u"timestamp"_s).toString(), Qt::ISODate).isValid());

    // fernnotes has an entry by now, so it is the unknown key alone that is refused.
    const Run unknown =
        demo(user + QStringList{u"data"_s, u"get"_s, u"fernnotes"_s, u"none"_s}, login);
    QCOMPARE(unknown.status, 4);
}

// Each row breaks one rule of the command line: an unknown action, a value missing or too many, an
// id, name, target or login left out, or an edit that names nothing to change.
void CliBuildTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("data, unknown action") << QStringList{u"data"_s, u"frob"_s, u"a"_s, u"b"_s};
    QTest::newRow("data set without value") << QStringList{u"data"_s, u"set"_s, u"a"_s, u"b"_s};
    QTest::newRow("data get with value")
        << QStringList{u"data"_s, u"get"_s, u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("project edit without id") << QStringList{u"project"_s, u"edit"_s};
    QTest::newRow("project create without name") << QStringList{u"project"_s, u"create"_s};
    QTest::newRow("project edit without fields") << QStringList{u"project"_s, u"edit"_s, u"1"_s};
    QTest::newRow("build without target") << QStringList{u"build"_s, u"1"_s, u"1"_s};
    QTest::newRow("remote-account add without login")
        << QStringList{u"remote-account"_s, u"add"_s, u"--service"_s, u"x"_s};
}

void CliBuildTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    // The account is given in full, so a missing credential cannot be the reason for the failure.
    // Status 2 then stands for the arguments alone, with one error line and nothing on the
    // standard output.
    const Run run = demo(user + arguments, login);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY(run.out.isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CliBuildTest)
#include "tst_cli_build.moc"
