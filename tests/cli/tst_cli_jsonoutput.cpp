// The JSON documents of every command, byte for byte, against the demo provider: scripts parse
// them, so a change of a member's name, form or presence is a change of the program's interface.
// The reads run first, the writes after them in one fixed order on one demo provider, so every
// document is the same on each run. Each document is kept in tests/cli/jsonoutput/ROW.json.
//
// SORVANE_RECORD_JSON_OUTPUT=DIR writes the documents to DIR instead of comparing them: that is
// how the files are made, from a build whose output is the reference.

#include "clifixture.h"
#include "strictsuite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Runs a table of command lines through the program and compares each printed document with a
// stored one. Each Row becomes one data row of everyCommand(), which puts the global options in
// front of its arguments, runs it against the provider that initTestCase() started, and passes the
// output through fixed() before comparing or recording it. The provider and the working directory
// are shared by the rows, so what one command changes is there for the next. A row's position in
// the table is therefore part of its expected result.
struct Row
{
    // Both the test's data tag and the stem of the document's file name, so it must be unique and
    // usable as a file name.
    const char *name;
    // The command and its own options only; everyCommand() adds --json, and --user for a signed-in
    // row. Relative file names here resolve in the test's temporary directory.
    QStringList arguments;
    /// Logged in as the demo account.
    bool signedIn = false;
};

// clang-format off
const QList<Row> rows = {
    // The catalogue and content.
    {"providers", {u"providers"_s}},
    {"categories", {u"categories"_s}},
    {"licenses", {u"licenses"_s}},
    {"distributions", {u"distributions"_s}},
    {"homepages", {u"homepages"_s}},
    {"search", {u"search"_s, u"--sort"_s, u"alpha"_s, u"--pagesize"_s, u"100"_s}},
    {"search-text", {u"search"_s, u"lantern"_s}},
    {"search-all", {u"search"_s, u"--all"_s, u"--pagesize"_s, u"7"_s, u"--sort"_s, u"new"_s}},
    {"content", {u"content"_s, u"1001"_s}},
    {"content-missing", {u"content"_s, u"999999"_s}},
    {"downloads", {u"downloads"_s, u"1001"_s}},
    {"download", {u"download"_s, u"1001"_s, u"1"_s, u"--output"_s, u"saved.bin"_s}},
    {"comments", {u"comments"_s, u"content"_s, u"1001"_s}},
    {"comments-page", {u"comments"_s, u"content"_s, u"1002"_s, u"--pagesize"_s, u"100"_s}},
    {"kb-search", {u"kb"_s, u"search"_s, u"--pagesize"_s, u"100"_s}},
    {"kb-entry", {u"kb"_s, u"1"_s}},
    // Persons, friends, messages and activities.
    {"person", {u"person"_s, u"kaiaw"_s}},
    {"person-self", {u"person"_s, u"--self"_s}, true},
    {"people", {u"people"_s, u"--name"_s, u"k"_s}},
    {"people-near", {u"people"_s, u"--near"_s, u"50,10"_s, u"--distance"_s, u"1000"_s}},
    {"login-check", {u"login-check"_s}, true},
    {"friends", {u"friends"_s}, true},
    {"invitations-received", {u"invitations"_s, u"--received"_s}, true},
    {"invitations-sent", {u"invitations"_s, u"--sent"_s}, true},
    {"fans", {u"fans"_s, u"1001"_s}},
    {"folders", {u"messages"_s}, true},
    {"messages", {u"messages"_s, u"0"_s}, true},
    {"message", {u"message"_s, u"0"_s, u"1"_s}, true},
    {"activities", {u"activities"_s}, true},
    // Forums, events and achievements.
    {"forums", {u"forums"_s}},
    {"topics", {u"topics"_s, u"7"_s}},
    {"events", {u"events"_s}},
    {"events-country", {u"events"_s, u"--country"_s, u"FR"_s}},
    {"event", {u"event"_s, u"3"_s}},
    {"achievements", {u"achievements"_s, u"1001"_s}},
    {"achievement", {u"achievements"_s, u"1001"_s, u"5"_s}, true},
    // The build service.
    {"projects", {u"projects"_s}},
    {"project", {u"project"_s, u"1"_s}},
    {"build-services", {u"build-services"_s}},
    {"jobs", {u"jobs"_s, u"1"_s}},
    {"job", {u"job"_s, u"3"_s}},
    {"job-output", {u"job"_s, u"3"_s, u"--output"_s}},
    {"publishers", {u"publishers"_s}},
    {"remote-accounts", {u"remote-accounts"_s}, true},
    {"remote-account", {u"remote-account"_s, u"1"_s}, true},
    // Account data.
    {"config", {u"config"_s}},
    {"balance", {u"balance"_s}, true},
    {"data-missing", {u"data"_s, u"get"_s, u"fernnotes"_s, u"layout"_s}, true},
    // The writes, in this order.
    {"publish", {u"publish"_s, u"--category"_s, u"100"_s, u"--name"_s, u"Golden Lantern"_s,
                 u"--version"_s, u"1.0"_s}, true},
    {"edit", {u"edit"_s, u"1001"_s, u"--version"_s, u"1.1"_s, u"--changelog"_s,
              u"Sharper edges"_s}, true},
    {"upload", {u"upload"_s, u"1001"_s, u"archive.tar.gz"_s}, true},
    {"upload-remove", {u"upload"_s, u"1001"_s, u"--remove"_s}, true},
    {"preview", {u"preview"_s, u"1001"_s, u"1"_s, u"shot.png"_s}, true},
    {"preview-remove", {u"preview"_s, u"1001"_s, u"1"_s, u"--remove"_s}, true},
    {"vote", {u"vote"_s, u"1001"_s, u"80"_s}, true},
    {"vote-comment", {u"vote"_s, u"1"_s, u"100"_s, u"--comment"_s}, true},
    {"comment", {u"comment"_s, u"content"_s, u"1001"_s, u"--subject"_s, u"Thanks"_s,
                 u"--message"_s, u"Works well."_s}, true},
    {"comment-answer", {u"comment"_s, u"content"_s, u"1001"_s, u"--parent"_s, u"1"_s,
                        u"--message"_s, u"Fixed."_s}, true},
    {"delete", {u"delete"_s, u"1002"_s}, true},
    {"invite", {u"invite"_s, u"mbrandt"_s, u"--message"_s, u"Hello"_s}, true},
    {"invite-again", {u"invite"_s, u"ingridh"_s, u"--message"_s, u"Hello"_s}, true},
    {"approve", {u"approve"_s, u"tomasz"_s}, true},
    {"decline", {u"decline"_s, u"amara"_s}, true},
    {"unfriend", {u"unfriend"_s, u"kaiaw"_s}, true},
    {"fan", {u"fan"_s, u"1003"_s}, true},
    {"send", {u"send"_s, u"kaiaw"_s, u"--subject"_s, u"Hello"_s, u"--message"_s,
              u"A note."_s}, true},
    {"post-activity", {u"post-activity"_s, u"Testing"_s, u"the"_s, u"feed"_s}, true},
    {"post-topic", {u"post-topic"_s, u"7"_s, u"--subject"_s, u"Sketches"_s, u"--message"_s,
                    u"More soon."_s}, true},
    {"add-achievement", {u"add-achievement"_s, u"1001"_s, u"--name"_s, u"Golden"_s,
                         u"--type"_s, u"stepped"_s, u"--steps"_s, u"3"_s, u"--points"_s,
                         u"5"_s}, true},
    {"edit-achievement", {u"edit-achievement"_s, u"1001"_s, u"5"_s, u"--points"_s, u"10"_s,
                          u"--visibility"_s, u"secret"_s}, true},
    {"progress", {u"progress"_s, u"5"_s, u"3"_s}, true},
    {"reset-progress", {u"reset-progress"_s, u"5"_s}, true},
    {"delete-achievement", {u"delete-achievement"_s, u"1001"_s, u"5"_s}, true},
    {"project-create", {u"project"_s, u"create"_s, u"--name"_s, u"goldpad"_s, u"--version"_s,
                        u"0.1"_s, u"--developer"_s, u"Ada Fenwick"_s}, true},
    {"project-edit", {u"project"_s, u"edit"_s, u"1"_s, u"--version"_s, u"2.5"_s}, true},
    {"project-delete", {u"project"_s, u"delete"_s, u"2"_s}, true},
    {"build", {u"build"_s, u"1"_s, u"1"_s, u"deb-12"_s}, true},
    {"cancel-job", {u"cancel-job"_s, u"2"_s}, true},
    {"upload-source", {u"upload-source"_s, u"1"_s, u"archive.tar.gz"_s}, true},
    {"publish-job", {u"publish-job"_s, u"1"_s, u"1"_s}, true},
    {"remote-account-add", {u"remote-account"_s, u"add"_s, u"--type"_s, u"1"_s, u"--service"_s,
                            u"loomworks"_s, u"--login"_s, u"gold"_s, u"--data"_s, u"x=1"_s},
     true},
    {"remote-account-edit", {u"remote-account"_s, u"edit"_s, u"1"_s, u"--login"_s, u"silver"_s},
     true},
    {"remote-account-remove", {u"remote-account"_s, u"remove"_s, u"1"_s}, true},
    {"data-set", {u"data"_s, u"set"_s, u"fernnotes"_s, u"layout"_s, u"grid"_s}, true},
    {"data-get", {u"data"_s, u"get"_s, u"fernnotes"_s, u"layout"_s}, true},
};
// clang-format on

} // namespace

class CliJsonOutputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before every data row, so the arrangement is renewed for each command.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase();
    // Runs once, after the last row: stopping the provider any earlier would lose the state that
    // later rows build on.
    void cleanupTestCase() { m_demo.stop(); }

    void everyCommand_data();
    void everyCommand();

private:
    /// The document with what differs from run to run made fixed: the demo's address, and the
    /// times of what the writes created, which are the time of the run.
    QString fixed(QString document) const;

    DemoProvider m_demo;
    // The working directory of every run: it holds the files the upload rows name and receives
    // saved.bin from the download row.
    QTemporaryDir m_dir;
    // Empty when comparing; otherwise the directory that receives the documents.
    QString m_recordTo;
};

// Prepares the input files and the recording directory before the provider starts. Each check
// returns from the function when it fails, so nothing after it is done.
void CliJsonOutputTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The contents are constant, so whatever a document derives from them, such as a size, does
    // not vary between runs. The picture is the eight-byte PNG signature alone.
    for (const auto &[name, contents] :
         {std::pair{u"archive.tar.gz"_s, QByteArray("archive bytes\n")},
          std::pair{u"shot.png"_s, QByteArray("\x89PNG\r\n\x1a\n", 8)}}) {
        // The file object ends with each pass of the loop, which flushes and closes the file
        // before any command reads it.
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    m_recordTo = qEnvironmentVariable("SORVANE_RECORD_JSON_OUTPUT");
    if (!m_recordTo.isEmpty()) {
        // mkpath() also succeeds when the directory already exists, so recording again into the
        // same place works.
        QVERIFY(QDir().mkpath(m_recordTo));
    }
    QVERIFY(m_demo.start());
}

QString CliJsonOutputTest::fixed(QString document) const
{
    // The full address has to go before the bare authority below: that is contained in it, and
    // replacing it first would leave nothing for this line to match.
    document.replace(m_demo.base(), u"@BASE@/"_s);
    // Catches the host and port where they stand without the rest of the address.
    document.replace(QUrl(m_demo.base()).authority(), u"@HOST@"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Three days are tried because the run may pass midnight, and because a stamp with an offset
    // can carry a neighbouring date: 23:30 UTC on 9 May is 01:30 on 10 May at +02:00.
    for (int days = -1; days <= 1; ++days) {
        const QString day = now.addDays(days).date().toString(Qt::ISODate);
        // Matches only a whole quoted string, with Z, an offset such as +02:00, or no zone. A date
        // without a time, or a stamp from any other day, stays as it is and is compared literally.
        const QRegularExpression stamp(u"\""_s + day + u"T[0-9:]{8}(Z|[+-][0-9:]{5})?\""_s);
        document.replace(stamp, u"\"@NOW@\""_s);
    }
    return document;
}

// QtTest runs the rows in the order they are added, so the table's order is the order of
// execution. For example, data-missing asks for a key before data-set stores it, and data-get
// reads it afterwards.
void CliJsonOutputTest::everyCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("signedIn");
    for (const Row &row : rows) {
        QTest::newRow(row.name) << row.arguments << row.signedIn;
    }
}

// Builds the full command line, runs it and normalises its output, then either stores the result
// or compares it with the file named after the row.
void CliJsonOutputTest::everyCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, signedIn);

    QStringList environment;
    if (signedIn) {
        // The user goes before the command, as a global option; the password travels in the
        // environment, not among the arguments.
        arguments = QStringList{u"--user"_s, demoUser} + arguments;
        environment.append(u"SORVANE_PASSWORD="_s + demoPassword);
    }
    const Run run = m_demo.run(QStringList{u"--json"_s} + arguments, environment, m_dir.path());
    // Only a negative status fails here. A non-zero exit code passes, so the document of a command
    // that reports an error can be compared too; the code itself is not checked.
    QVERIFY2(run.status >= 0, qPrintable(run.err));
    const QString document = fixed(run.out);
    const QString fileName = QString::fromLatin1(QTest::currentDataTag()) + u".json"_s;

    // Recording returns before the comparison, so such a run says nothing about whether the output
    // matches the stored documents.
    if (!m_recordTo.isEmpty()) {
        QFile file(m_recordTo + u'/' + fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(document.toUtf8());
        return;
    }
    // The directory is a string literal supplied by the build, joined to the slash at compile
    // time.
    QFile file(QStringLiteral(SORVANE_JSON_OUTPUT_DIR "/") + fileName);
    // A row without a stored document fails here, with the path it was looked for in.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString expected = QString::fromUtf8(file.readAll());
    // Prints the whole document first, because the failure message of QCOMPARE shows only a
    // limited part of a long string.
    if (document != expected) {
        qInfo().noquote() << "the program wrote:\n" << document;
    }
    // Compares text, not parsed JSON, so member order and white space count as well.
    QCOMPARE(document, expected);
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(CliJsonOutputTest)
#include "tst_cli_jsonoutput.moc"
