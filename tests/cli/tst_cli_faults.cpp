// Faults of the sorvane program that its users met: downloads into pipes and devices, output
// that could not be written, empty ids, doubled command names, failures that --json called a
// success, malformed provider URLs, providers without a separate comment service, passwords asked
// too early or sent empty, the order of providers, and server texts that broke a line.

#include "clifixture.h"
#include "strictsuite.h"
#include <ocsserver.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using LocalOcs::HttpRequest;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

namespace {

// Runs the sorvane program as a child process and checks its exit status, its output and often the
// requests that reached a server. Two providers stand behind the tests: m_demo, which serves the
// demo content and the download of exactly this many bytes, and m_server, whose routes the tests
// set themselves. Both are started once and shared, so a test that sets routes first clears the
// old ones, and one that counts requests clears the log too. Files go into one temporary folder
// that lives as long as the test object. Functions ending in _data supply the rows for the test of
// the same name.
constexpr qint64 demoFileSize = 1024 * 1024;

// A providers file with one provider on `baseUrl` and the services named.
QByteArray providersXml(const QString &id, const QString &baseUrl, const QByteArray &services)
{
    // The values are pasted in without XML escaping, so callers must pass text that is valid
    // there. The name is the id with " Store" after it: the id `plain` is listed as "plain Store",
    // which later tests compare with.
    return "<?xml version=\"1.0\"?>\n<providers><provider><id>" + id.toUtf8() + "</id><location>" +
           baseUrl.toUtf8() + "</location><name>" + id.toUtf8() + " Store</name><services>" +
           services + "</services></provider></providers>\n";
}

// The program with its standard output sent to a file, as a shell redirection does.
Run runToFile(const QStringList &arguments, const QString &outputFile)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Values from the developer's own shell would otherwise choose the password or the providers.
    env.remove(u"SORVANE_PASSWORD"_s);
    env.remove(u"SORVANE_PROVIDERS"_s);
    process.setProcessEnvironment(env);
    // The child gets the file itself as its standard output, not a pipe, so nothing can be read
    // back through QProcess and `run.out` stays unset. Callers look at the file instead.
    process.setStandardOutputFile(outputFile);
    process.start(program, arguments);
    // Closes the child's standard input, so a read from it meets the end of input and cannot wait
    // for an answer.
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(runGuardMs)) {
        process.kill();
        // Waits for the killed child to end, because QProcess warns when it is destroyed with a
        // running process.
        process.waitForFinished();
        return run;
    }
    // A crash has no meaningful exit code; -1 cannot be mistaken for one.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A message is one line that only shows: no control, line-separator or bidi character.
bool isPlainLine(const QString &text)
{
    // Only one closing newline is forgiven. "a\n" passes, while "a\nb\n" fails, because the inner
    // newline is below 0x20.
    const QString line = text.endsWith(u'\n') ? text.chopped(1) : text;
    return std::none_of(line.cbegin(), line.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        // The ranges cover the C0 controls, tab included, then DEL with the C1 controls, the line
        // and paragraph separators with the bidi embeddings and overrides, and the bidi isolates.
        // None of them lies among the surrogates, so testing single UTF-16 units is enough.
        return u < 0x20 || (u >= 0x7f && u <= 0x9f) || (u >= 0x2028 && u <= 0x202e) ||
               (u >= 0x2066 && u <= 0x2069);
    });
}

} // namespace

class CliFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    // If a check in here fails, Qt Test runs none of the test functions, so they can rely on the
    // folder and both servers.
    void initTestCase();
    void cleanupTestCase() { m_demo.stop(); }

    void downloadIntoFifo();
    void downloadIntoDevice();
    void downloadToStandardOutputPath();

    void failedWriteToStandardOutput_data();
    void failedWriteToStandardOutput();

    void emptyIdsBeforeAnyRequest_data();
    void emptyIdsBeforeAnyRequest();

    void commandNamedOnce_data();
    void commandNamedOnce();
    void jsonFailureIsNoSuccess();
    void malformedProviderUrl_data();
    void malformedProviderUrl();
    void commentsFromTheContentService_data();
    void commentsFromTheContentService();
    void readsAskNoPasswordUntilNeeded();
    void readRefusedWithoutCredentialsIsAskedAgain();
    void emptyPasswordIsUnset();
    void providersInTheOrderOfTheFiles();
    void serverTextStaysOneLine_data();
    void serverTextStaysOneLine();
    void serverChosenFileNameIsTamed_data();
    void serverChosenFileNameIsTamed();
    void unauthorizedWithoutChallengeIsCredentials_data();
    void unauthorizedWithoutChallengeIsCredentials();
    void statusWordInAnyCase_data();
    void statusWordInAnyCase();
    void relativeConfigHomeIsIgnored();
    void tildeInConfigFileIsHome();
    void privateDataKeyKeepsItsCase_data();
    void privateDataKeyKeepsItsCase();

private:
    // Returns the full path inside the shared folder, and does so even after a failed write.
    QString writeFile(const QString &name, const QByteArray &contents);
    /// A providers file naming the local server with the content service only.
    QString contentOnlyProviders();

    DemoProvider m_demo;
    QTemporaryDir m_dir;
    OcsServer m_server;
};

void CliFaultsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_demo.start());
    QVERIFY(m_server.listenInThread());
}

// Replaces a file of the same name. Folders in `name` must exist already, as opening a file does
// not create them; the tests with config files call mkpath first.
QString CliFaultsTest::writeFile(const QString &name, const QByteArray &contents)
{
    QFile file(m_dir.filePath(name));
    // QVERIFY returns without a value and so cannot be used in a function that returns a string;
    // the warning reports the problem instead. The size comparison also catches a short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        qWarning() << "cannot write" << file.fileName();
    }
    return file.fileName();
}

QString CliFaultsTest::contentOnlyProviders()
{
    // Each call writes the same contents to the same file, so repeated calls within a test are
    // harmless. The location ends in `ocs/v1/`, which is why the routes on m_server begin with
    // `/ocs/v1/`.
    return writeFile(u"content-only.xml"_s,
                     providersXml(u"plain"_s, m_server.url(u"ocs/v1/"_s).toString(),
                                  "<content ocsversion=\"1.6\"/>"));
}

void CliFaultsTest::downloadIntoFifo()
{
    // The point is that the program writes into the existing pipe. Writing a new file aside and
    // renaming it over the path would leave an ordinary file there.
    const QString fifo = m_dir.filePath(u"pipe"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Read while the program writes: a pipe holds far less than the file.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    // Without O_NONBLOCK the open would wait for a writer, and the program that writes is started
    // only further down.
    QVERIFY(reader >= 0);
    QByteArray received;
    // The notifier fires only while this thread handles events, so the run below has to process
    // them as it waits. Otherwise the pipe would fill up and the program would block.
    QSocketNotifier notifier(reader, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&] {
        char buffer[65536];
        ssize_t got = 0;
        // Takes all that is there now. The loop ends on 0, when no writer holds the pipe, and on
        // -1, when it is empty for the moment; the next activation carries on.
        while ((got = ::read(reader, buffer, sizeof buffer)) > 0) {
            received.append(buffer, got);
        }
    });

    const Run run = m_demo.run({u"download"_s, u"1001"_s, u"2"_s, u"--output"_s, fifo});
    // Collects bytes that arrived after the run last handled events; without it the end of the
    // file could be missing from `received`.
    QCoreApplication::processEvents();
    ::close(reader);
    QCOMPARE(run.status, 0);
    QCOMPARE(received.size(), demoFileSize);
    struct stat status = {};
    // lstat looks at the path itself, so a symbolic link put in its place would be noticed too.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    QVERIFY2(S_ISFIFO(status.st_mode), "the pipe was replaced");
    // Nothing written aside either.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::System).filter(u"pipe"_s),
             QStringList{u"pipe"_s});
}

void CliFaultsTest::downloadIntoDevice()
{
    // A null device of our own, so that a failure cannot replace the system's.
    const QString device = m_dir.filePath(u"null"_s);
    // Making a device node usually needs root, so for an ordinary user this test is skipped rather
    // than failed.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        QSKIP("no permission to make a device node here");
    }
    const Run run = m_demo.run({u"download"_s, u"1001"_s, u"2"_s, u"--output"_s, device});
    QCOMPARE(run.status, 0);
    struct stat status = {};
    QCOMPARE(::lstat(QFile::encodeName(device).constData(), &status), 0);
    QVERIFY2(S_ISCHR(status.st_mode), "the device node was replaced");
    // The type alone would not show a node swapped for another character device; the device number
    // does.
    QCOMPARE(status.st_rdev, makedev(1, 3));
}

void CliFaultsTest::downloadToStandardOutputPath()
{
    // The file and nothing else: the line that names a saved file would corrupt it.
    const QStringList arguments{u"--providers"_s, m_demo.providers(), u"download"_s,   u"1001"_s,
                                u"2"_s,           u"--output"_s,      u"/dev/stdout"_s};
    // Standard output a pipe ...
    QProcess process;
    // No output file is set, so QProcess connects the child's standard output to a pipe, which the
    // size check below reads.
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(runGuardMs));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput().size(), demoFileSize);
    // The "saved" line must not move to standard error either: that stream stays empty.
    QCOMPARE(process.readAllStandardError(), QByteArray());
    // ... and a file that the shell opened.
    const QString file = m_dir.filePath(u"redirected"_s);
    // `/dev/stdout` now leads to a regular file, which a program could try to replace by name. The
    // size shows that the bytes went through the open file and that no extra text followed them.
    const Run run = runToFile(arguments, file);
    QCOMPARE(run.status, 0);
    QCOMPARE(QFileInfo(file).size(), demoFileSize);
}

void CliFaultsTest::failedWriteToStandardOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("table") << QStringList{u"categories"_s};
    QTest::newRow("json") << QStringList{u"--json"_s, u"categories"_s};
    // Help needs no provider, yet it must report lost output like the other commands.
    QTest::newRow("help") << QStringList{u"--help"_s};
    QTest::newRow("download to -")
        << QStringList{u"download"_s, u"1001"_s, u"2"_s, u"--output"_s, u"-"_s};
}

void CliFaultsTest::failedWriteToStandardOutput()
{
    QFETCH(QStringList, arguments);
    // On Linux, `/dev/full` can be opened like any file, but each write to it fails with "no space
    // left on device".
    if (!QFileInfo::exists(u"/dev/full"_s)) {
        QSKIP("no /dev/full");
    }
    const Run run =
        runToFile(QStringList{u"--providers"_s, m_demo.providers()} + arguments, u"/dev/full"_s);
    // A lost output is a local failure and gives 1, even though the provider's answer was fine.
    QCOMPARE(run.status, 1);
    // The failure is reported once, with no second message when the remaining output is given up.
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY2(run.err.startsWith(u"sorvane: "_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(u"cannot write to standard output"_s), qPrintable(run.err));
}

void CliFaultsTest::emptyIdsBeforeAnyRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The text between "sorvane: " and " may not be empty". The first row therefore expects an
    // error that starts with "sorvane: content: ID may not be empty".
    QTest::addColumn<QString>("message");
    QTest::newRow("content") << QStringList{u"content"_s, QString()} << u"content: ID"_s;
    QTest::newRow("downloads") << QStringList{u"downloads"_s, QString()} << u"downloads: ID"_s;
    // The content id is valid here, so the check has to reach the second argument as well.
    QTest::newRow("download item")
        << QStringList{u"download"_s, u"1001"_s, QString()} << u"download: ITEM"_s;
    // The first argument of `kb` is either the word `search` or an id, and the message names it in
    // that form.
    QTest::newRow("kb") << QStringList{u"kb"_s, QString()} << u"kb: search|ID"_s;
    QTest::newRow("vote") << QStringList{u"vote"_s, QString(), u"80"_s} << u"vote: ID"_s;
    QTest::newRow("comments") << QStringList{u"comments"_s, u"content"_s, QString()}
                              << u"comments: ID"_s;
    QTest::newRow("delete") << QStringList{u"delete"_s, QString()} << u"delete: ID"_s;
}

void CliFaultsTest::emptyIdsBeforeAnyRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    m_server.clearRoutes();
    // The count at the end must cover this row alone, and the server keeps its log from one row to
    // the next.
    m_server.clearRequests();
    // Served by the local server, so that even the providers file counts as a request.
    m_server.route("/providers.xml",
                   HttpResponse::text(200,
                                      providersXml(u"any"_s, m_server.url(u"ocs/v1/"_s).toString(),
                                                   "<content ocsversion=\"1.6\"/>"),
                                      "application/xml"));
    // With a password in the environment, the lack of one cannot be what stops `vote` or `delete`.
    const Run run = runSorvane(
        QStringList{u"--providers"_s, m_server.url(u"providers.xml"_s).toString()} + arguments,
        {u"SORVANE_PASSWORD=quill-password"_s});
    // Status 2 stands for a command line that cannot be used, as in the tests below.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY2(run.err.startsWith(u"sorvane: "_s + message + u" may not be empty"_s),
             qPrintable(run.err));
    // Zero means that the arguments were checked before the providers file was fetched.
    QCOMPARE(m_server.requestCount(), 0);
}

void CliFaultsTest::commandNamedOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The complete error output with its newline, so a command name printed twice or a second line
    // fails the comparison.
    QTest::addColumn<QString>("message");
    QTest::newRow("option value")
        << QStringList{u"search"_s, u"--sort"_s, u"random"_s}
        << u"sorvane: search: --sort takes new, alpha, high or down, not 'random'\n"_s;
    // The closed sets of the command table, each with the words of its own command.
    QTest::newRow("two orders") << QStringList{u"topics"_s, u"4"_s, u"--sort"_s, u"high"_s}
                                << u"sorvane: topics: --sort takes new or alpha, not 'high'\n"_s;
    // An empty value is quoted like any other wrong one, so the message still shows what was
    // given.
    QTest::newRow("empty order")
        << QStringList{u"kb"_s, u"search"_s, u"--sort"_s, QString()}
        << u"sorvane: kb: --sort takes new, alpha, high or down, not ''\n"_s;
    QTest::newRow("achievement type")
        << QStringList{u"add-achievement"_s, u"1083"_s,   u"--name"_s,
                       u"Spiral"_s,          u"--type"_s, u"spiral"_s}
        << u"sorvane: add-achievement: --type takes flowing, stepped, namedsteps or set, not "
           u"'spiral'\n"_s;
    // The capital S matters: these words are matched by exact case, unlike the words for `messages
    // --status`, which statusWordInAnyCase checks.
    QTest::newRow("achievement visibility")
        << QStringList{u"edit-achievement"_s, u"1083"_s, u"2"_s, u"--visibility"_s, u"Secret"_s}
        << u"sorvane: edit-achievement: --visibility takes visible, dependents or secret, not "
           u"'Secret'\n"_s;
    QTest::newRow("required option") << QStringList{u"publish"_s, u"--category"_s, u"100"_s}
                                     << u"sorvane: publish: --name is required\n"_s;
    // An edit without any new value is refused as a usage error.
    QTest::newRow("nothing to change")
        << QStringList{u"edit"_s, u"1001"_s}
        << u"sorvane: edit: nothing to change: give --name, --category or an attribute\n"_s;
}

void CliFaultsTest::commandNamedOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = m_demo.run(arguments);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err, message);
}

void CliFaultsTest::jsonFailureIsNoSuccess()
{
    // The provider says 100 but sends no item: the program fails with status 4, and the
    // document must not call the answer a success.
    m_server.clearRoutes();
    // The route exists and answers with status 100, so only the missing item can make the run
    // fail.
    m_server.route("/ocs/v1/content/data/77", HttpResponse::ocs(QByteArray()));
    const Run run =
        runSorvane({u"--providers"_s, contentOnlyProviders(), u"--json"_s, u"content"_s, u"77"_s});
    QCOMPARE(run.status, 4);
    const QJsonObject document = run.json();
    // The document repeats the exit status, so a script that reads only the JSON learns of the
    // failure.
    QCOMPARE(document.value(u"error"_s).toObject().value(u"exitStatus"_s).toInt(), 4);
    const QJsonObject meta = document.value(u"meta"_s).toObject();
    // The provider's own code is passed on unchanged as 100, while the `error` beside it says that
    // the answer was not accepted. A reader who looks at `meta` alone is not misled.
    QCOMPARE(meta.value(u"statusCode"_s).toInt(), 100);
    QCOMPARE(meta.value(u"error"_s).toString(), u"status"_s);
}

void CliFaultsTest::malformedProviderUrl_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The bracket that opens the IPv6 address is never closed, so this is not a valid URL.
    QTest::newRow("provider") << QStringList{u"--provider"_s, u"http://[::1"_s}
                              << u"--provider takes an http(s) URL, not 'http://[::1'"_s;
    // Without a scheme the text could also be read as a relative path, so it has to be refused by
    // name.
    QTest::newRow("provider without scheme")
        << QStringList{u"--provider"_s, u"127.0.0.1/ocs/v1/"_s}
        << u"--provider takes an http(s) URL, not '127.0.0.1/ocs/v1/'"_s;
    QTest::newRow("providers file")
        << QStringList{u"--providers"_s, u"http://[::1/providers.xml"_s}
        << u"--providers takes an http(s) URL, not 'http://[::1/providers.xml'"_s;
}

void CliFaultsTest::malformedProviderUrl()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // `categories` is a valid command without arguments, which leaves the URL as the only thing to
    // complain about.
    const Run run = runSorvane(arguments + QStringList{u"categories"_s});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.errLines().size(), 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
}

void CliFaultsTest::commentsFromTheContentService_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The path expected at the server. It lies under the location of the content service, since
    // the providers file names no other service.
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("comments") << QStringList{u"comments"_s, u"content"_s, u"77"_s}
                              << QByteArray("/ocs/v1/comments/data/1/77/0");
    QTest::newRow("kb entry") << QStringList{u"kb"_s, u"5"_s}
                              << QByteArray("/ocs/v1/knowledgebase/data/5");
    QTest::newRow("kb search") << QStringList{u"kb"_s, u"search"_s}
                               << QByteArray("/ocs/v1/knowledgebase/data");
}

void CliFaultsTest::commentsFromTheContentService()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, path);
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.routePrefix("/ocs/v1/", [](const HttpRequest &request) {
        // A single entry needs an item in its answer, because status 100 without one ends in
        // status 4, as jsonFailureIsNoSuccess shows. For the two lists an empty answer is enough.
        if (request.path == "/ocs/v1/knowledgebase/data/5") {
            return HttpResponse::ocs("<content details=\"full\"><id>5</id><name>How?</name>"
                                     "</content>");
        }
        return HttpResponse::ocs(QByteArray(), 100, QByteArray(), 0, 10);
    });
    const Run run = runSorvane(QStringList{u"--providers"_s, contentOnlyProviders()} + arguments);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Exactly one request: the program goes straight to the content service's address and does not
    // try another first.
    QCOMPARE(m_server.requestCount(), 1);
    QCOMPARE(m_server.lastRequest().path, path);
}

void CliFaultsTest::readsAskNoPasswordUntilNeeded()
{
    // No terminal and no SORVANE_PASSWORD: a read that needs no account still works.
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.route("/ocs/v1/content/categories",
                   HttpResponse::ocs("<category><id>1</id><name>themes</name></category>"));
    // `--user` is given but no password, so the program has an account name it cannot yet log in
    // with.
    const Run run = runSorvane(
        {u"--providers"_s, contentOnlyProviders(), u"--user"_s, u"mara"_s, u"categories"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(m_server.requestCount(), 1);
    // The request went out without credentials, although `--user` was on the command line.
    QVERIFY(!m_server.lastRequest().hasHeader("Authorization"));
}

void CliFaultsTest::readRefusedWithoutCredentialsIsAskedAgain()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.route("/ocs/v1/content/categories",
                   HttpResponse::ocs("<category><id>1</id><name>themes</name></category>"));
    // The route above answers only requests that carry this login, so a read sent without it is
    // refused first.
    m_server.requireBasicAuth("/ocs/v1/", "mara", "quill-password");
    const Run run = runSorvane(
        {u"--providers"_s, contentOnlyProviders(), u"--user"_s, u"mara"_s, u"categories"_s},
        {u"SORVANE_PASSWORD=quill-password"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(Table::read(run.out).column(u"Name"_s), QStringList{u"themes"_s});
    // The last request is the repeated one. Basic authentication sends "user:password" in Base64
    // after the scheme name.
    QCOMPARE(m_server.lastRequest().header("Authorization"),
             "Basic " + QByteArray("mara:quill-password").toBase64());

    // Without a password to give, the refusal stands.
    const Run refused = runSorvane(
        {u"--providers"_s, contentOnlyProviders(), u"--user"_s, u"mara"_s, u"categories"_s});
    // The same command without the variable: the refusal becomes status 6 with a single line, not
    // an endless retry.
    QCOMPARE(refused.status, 6);
    QCOMPARE(refused.errLines().size(), 1);
}

void CliFaultsTest::emptyPasswordIsUnset()
{
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.route("/ocs/v1/content/vote/77", HttpResponse::ocs(QByteArray()));
    // A vote needs an account, so unlike a read it cannot go out first and wait for a refusal. The
    // variable is set but empty, which must count the same as not set.
    const Run run = runSorvane({u"--providers"_s, contentOnlyProviders(), u"--user"_s, u"mara"_s,
                                u"vote"_s, u"77"_s, u"80"_s},
                               {u"SORVANE_PASSWORD="_s});
    QCOMPARE(run.status, 6);
    QVERIFY2(run.err.contains(u"--user mara needs a password"_s), qPrintable(run.err));
    // An empty password sent to the provider would show up here as a request.
    QCOMPARE(m_server.requestCount(), 0);
}

void CliFaultsTest::providersInTheOrderOfTheFiles()
{
    // The remote file is named first but arrives after the local one is read.
    m_server.clearRoutes();
    // The first file leads to the demo provider and the second to `ocs/v2/` on the local server,
    // where no route exists. Picking the wrong provider would therefore make `categories` fail.
    m_server.route("/first.xml",
                   HttpResponse::text(200,
                                      providersXml(u"first"_s, m_demo.base() + u"ocs/v1/"_s,
                                                   "<content ocsversion=\"1.6\"/>"),
                                      "application/xml"));
    const QString second =
        writeFile(u"second.xml"_s, providersXml(u"second"_s, m_server.url(u"ocs/v2/"_s).toString(),
                                                "<content ocsversion=\"1.6\"/>"));
    // The order of the options is the order to keep, whichever file is ready first.
    const QStringList files{u"--providers"_s, m_server.url(u"first.xml"_s).toString(),
                            u"--providers"_s, second};

    const Run list = runSorvane(files + QStringList{u"providers"_s});
    QCOMPARE(list.status, 0);
    QCOMPARE(Table::read(list.out).column(u"Name"_s),
             (QStringList{u"first Store"_s, u"second Store"_s}));
    const Run categories = runSorvane(files + QStringList{u"--json"_s, u"categories"_s});
    QVERIFY2(categories.status == 0, qPrintable(categories.err));
    // Without `--provider` the command uses the first provider in the list, so a changed order
    // would send requests to a different store and not merely reorder a table.
    QCOMPARE(categories.json().value(u"provider"_s).toString(), m_demo.base() + u"ocs/v1/"_s);
}

void CliFaultsTest::serverTextStaysOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // The provider's status message and a resulting id, each with line breaks, a control
    // sequence introducer and a bidi override.
    QTest::newRow("status message")
        << QStringList{u"content"_s, u"77"_s} << 4 << u"sorvane: content: "_s;
    // Succeeds, so here the cleaned text is the line on standard output.
    QTest::newRow("published id") << QStringList{u"publish"_s, u"--category"_s, u"1"_s, u"--name"_s,
                                                 u"Lantern"_s}
                                  << 0 << u"Published content item 9"_s;
}

void CliFaultsTest::serverTextStaysOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, expected);
    // XML cannot carry ESC, but it carries CSI (U+009B), the line separator and the bidi
    // override.
    const QByteArray hostile = "\n\xc2\x9b"
                               "2J\xe2\x80\xa8second line\xe2\x80\xae\r\nthird";
    // The literal above is split after \x9b because a hex escape takes in all hex digits that
    // follow, and the 2 of "2J" would become part of it.
    m_server.clearRoutes();
    m_server.route("/ocs/v1/content/data/77",
                   HttpResponse::ocs(QByteArray(), 101, "gone" + hostile));
    m_server.route("/ocs/v1/content/add",
                   HttpResponse::ocs("<content><id>9" + hostile + "</id></content>"));
    const Run run = runSorvane(QStringList{u"--providers"_s, contentOnlyProviders()} + arguments,
                               {u"SORVANE_PASSWORD=quill-password"_s});
    QCOMPARE(run.status, status);
    // Messages about failures go to standard error and results to standard output, so the status
    // decides which stream is examined.
    const QString text = status == 0 ? run.out : run.err;
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    // One newline in all, and at the end: the line breaks inside the server's text must be gone.
    QVERIFY2(text.endsWith(u'\n') && text.count(u'\n') == 1, qPrintable(text));
    QVERIFY2(isPlainLine(text), qPrintable(text));
    // Both later parts are still there, so the text was cleaned and not simply cut at the first
    // line break.
    QVERIFY2(text.contains(u"second line"_s) && text.contains(u"third"_s), qPrintable(text));
    // "gone" is part of the status message only; the published id does not contain it.
    if (status != 0) {
        QVERIFY2(text.contains(u"gone"_s), qPrintable(text));
    }
}

void CliFaultsTest::serverChosenFileNameIsTamed_data()
{
    // The last part of the download URL, still percent-encoded, and next to it the name expected
    // on disk.
    QTest::addColumn<QByteArray>("urlName");
    QTest::addColumn<QString>("saved");
    // A dot-file would be hidden in the current folder, or read by the shell at the next login.
    QTest::newRow("dot-file") << QByteArray(".bash_profile") << u"bash_profile"_s;
    QTest::newRow("dots in front") << QByteArray("...profile") << u"profile"_s;
    // Once the leading dots are removed nothing remains, so the name is built from the content id
    // 77 and the item 1.
    QTest::newRow("only dots") << QByteArray("...") << u"content-77-1"_s;
    // Escape and bell bytes would reach the terminal in the "Saved" line.
    QTest::newRow("escape and bell") << QByteArray("%1B%5B31mred%07.txt") << u"_[31mred_.txt"_s;
    // The escapes are decoded before the name is cleaned: %E2%80%AE is the single character
    // U+202E, so one underscore replaces it, not three.
    QTest::newRow("bidi override") << QByteArray("txt.%E2%80%AEexe") << u"txt._exe"_s;
    QTest::newRow("line break") << QByteArray("two%0Alines.txt") << u"two_lines.txt"_s;
    // Dots and hyphens inside a name are ordinary and must survive, or each archive would lose its
    // extension.
    QTest::newRow("plain name kept") << QByteArray("lantern-1.0.tar.gz") << u"lantern-1.0.tar.gz"_s;
}

void CliFaultsTest::serverChosenFileNameIsTamed()
{
    QFETCH(QByteArray, urlName);
    QFETCH(QString, saved);
    m_server.clearRoutes();
    m_server.clearRequests();
    // The name is appended as raw bytes, since building it through QUrl could change the escapes
    // under test.
    const QByteArray fileUrl = m_server.url(u"files/"_s).toString().toUtf8() + urlName;
    m_server.route(
        "/ocs/v1/content/download/77/1",
        HttpResponse::ocs("<content><downloadlink>" + fileUrl + "</downloadlink></content>"));
    // A prefix route, because the path differs in each row and some names contain encoded control
    // characters.
    m_server.routePrefix("/files/", [](const HttpRequest &) {
        return HttpResponse::text(200, "file body\n", "application/octet-stream");
    });
    // A new folder for each row, used as the program's working folder. Only then can the listing
    // below expect a single file.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // No `--output` is given, so the program has to take the file name from the URL.
    const Run run =
        runSorvane({u"--providers"_s, contentOnlyProviders(), u"download"_s, u"77"_s, u"1"_s}, {},
                   folder.path());
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // QDir::Hidden is needed for the dot-file rows: without it a file saved as `.bash_profile`
    // would be missing from the list instead of appearing under its wrong name.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
    QFile file(QDir(folder.path()).filePath(saved));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("file body\n"));
    // The line that reports the saved file repeats its name, so the name must be clean there too.
    QVERIFY2(isPlainLine(run.out), qPrintable(run.out));
}

void CliFaultsTest::unauthorizedWithoutChallengeIsCredentials_data()
{
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QStringList>("environment");
    // Covers both ways to arrive at a 401: nothing to log in with, and a login that does not help.
    QTest::newRow("no user") << QStringList{} << QStringList{};
    QTest::newRow("with a user") << QStringList{u"--user"_s, u"mara"_s}
                                 << QStringList{u"SORVANE_PASSWORD=quill-password"_s};
}

// A 401 that names no way to authenticate is still about credentials (6), not the network (3).
void CliFaultsTest::unauthorizedWithoutChallengeIsCredentials()
{
    QFETCH(QStringList, user);
    QFETCH(QStringList, environment);
    m_server.clearRoutes();
    m_server.clearRequests();
    // A plain 401 without a WWW-Authenticate header, so the client is not told which scheme to
    // use.
    m_server.route("/ocs/v1/content/categories", HttpResponse::text(401, "sign in first"));
    const Run run = runSorvane(QStringList{u"--providers"_s, contentOnlyProviders()} + user +
                                   QStringList{u"categories"_s},
                               environment);
    QCOMPARE(run.status, 6);
    QCOMPARE(run.errLines().size(), 1);
    // At least one and not exactly one, as the program may ask again once it has a user and a
    // password.
    QVERIFY(m_server.requestCount() >= 1);
}

void CliFaultsTest::statusWordInAnyCase_data()
{
    QTest::addColumn<QString>("word");
    // The number that goes into the query: unread is 0, read is 1 and answered is 2, in any mix of
    // capitals. A number is passed on as it is, so 7 stays 7.
    QTest::addColumn<QString>("sent");
    QTest::newRow("Unread") << u"Unread"_s << u"0"_s;
    QTest::newRow("UNREAD") << u"UNREAD"_s << u"0"_s;
    QTest::newRow("read") << u"read"_s << u"1"_s;
    QTest::newRow("Answered") << u"Answered"_s << u"2"_s;
    QTest::newRow("a number") << u"7"_s << u"7"_s;
}

void CliFaultsTest::statusWordInAnyCase()
{
    QFETCH(QString, word);
    QFETCH(QString, sent);
    m_server.clearRoutes();
    m_server.clearRequests();
    m_server.routePrefix("/ocs/v1/message/", [](const HttpRequest &) {
        return HttpResponse::ocs(QByteArray(), 100, QByteArray(), 0, 10);
    });
    // The messages command needs its own service in the providers file, so the content-only file
    // will not do here.
    const QString providers =
        writeFile(u"messages.xml"_s,
                  providersXml(u"plain"_s, m_server.url(u"ocs/v1/"_s).toString(),
                               "<content ocsversion=\"1.6\"/><message ocsversion=\"1.6\"/>"));
    const Run run = runSorvane({u"--providers"_s, providers, u"--user"_s, u"mara"_s, u"messages"_s,
                                u"1"_s, u"--status"_s, word},
                               {u"SORVANE_PASSWORD=quill-password"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // The argument 1 ends up in the path, while the status goes into the query.
    QCOMPARE(m_server.lastRequest().path, QByteArray("/ocs/v1/message/1"));
    QCOMPARE(m_server.lastRequest().queryValue(u"status"_s), sent);
}

// A relative XDG_CONFIG_HOME would read a different file in every folder the program runs in:
// the base directory rules say to ignore it, and the program falls back to ~/.config.
void CliFaultsTest::relativeConfigHomeIsIgnored()
{
    const QString home = m_dir.filePath(u"relative-home"_s);
    // The program runs in this folder, where the relative value `cfg` would lead to an existing
    // config file.
    const QString work = m_dir.filePath(u"relative-work"_s);
    QVERIFY(QDir().mkpath(home + u"/.config/sorvane"_s));
    QVERIFY(QDir().mkpath(work + u"/cfg/sorvane"_s));
    writeFile(u"relative-home/.config/sorvane/config"_s,
              "providers = " + contentOnlyProviders().toUtf8() + "\n");
    // A trap: if this file were read, the providers would come from a path that does not exist and
    // "plain Store" would not be listed.
    writeFile(u"relative-work/cfg/sorvane/config"_s, "providers = /nonexistent/stores.xml\n");
    // HOME points to the folder with the good file, so the fallback finds the test's config and
    // not the developer's.
    const Run run =
        runSorvane({u"providers"_s}, {u"XDG_CONFIG_HOME=cfg"_s, u"HOME="_s + home}, work);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(Table::read(run.out).column(u"Name"_s), QStringList{u"plain Store"_s});
}

void CliFaultsTest::tildeInConfigFileIsHome()
{
    const QString home = m_dir.filePath(u"tilde-home"_s);
    QVERIFY(QDir().mkpath(home + u"/config/sorvane"_s));
    // QFile::copy does not overwrite, so a copy that is already in place is accepted as well.
    QVERIFY(QFile::copy(contentOnlyProviders(), home + u"/stores.xml"_s) ||
            QFileInfo::exists(home + u"/stores.xml"_s));
    // A shell expands `~`, but a path read from a file never passes through one; the program has
    // to put HOME in its place.
    writeFile(u"tilde-home/config/sorvane/config"_s, "providers = ~/stores.xml\n");
    // XDG_CONFIG_HOME is absolute here and therefore respected. It lies in `config` without a dot,
    // so the fallback folder cannot supply the file by accident.
    const Run run = runSorvane({u"providers"_s},
                               {u"XDG_CONFIG_HOME="_s + home + u"/config"_s, u"HOME="_s + home});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(Table::read(run.out).column(u"Name"_s), QStringList{u"plain Store"_s});
}

void CliFaultsTest::privateDataKeyKeepsItsCase_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Both the application name and the key keep their capitals in the path; a key in lower case
    // would address a different entry.
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("set") << QStringList{u"set"_s, u"QuillPad"_s, u"ThemeColour"_s, u"Dusk"_s}
                         << QByteArray("/ocs/v1/privatedata/setattribute/QuillPad/ThemeColour");
    QTest::newRow("get") << QStringList{u"get"_s, u"QuillPad"_s, u"ThemeColour"_s}
                         << QByteArray("/ocs/v1/privatedata/getattribute/QuillPad/ThemeColour");
}

// Private-data keys are the application's own: the provider gets them as typed.
void CliFaultsTest::privateDataKeyKeepsItsCase()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, path);
    m_server.clearRoutes();
    m_server.clearRequests();
    // One answer serves both rows: status 100 without data is enough for `get` to succeed as well.
    m_server.routePrefix("/ocs/v1/privatedata/",
                         [](const HttpRequest &) { return HttpResponse::ocs(QByteArray()); });
    const Run run = runSorvane(
        QStringList{u"--providers"_s, contentOnlyProviders(), u"--user"_s, u"mara"_s, u"data"_s} +
            arguments,
        {u"SORVANE_PASSWORD=quill-password"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(m_server.requestCount(), 1);
    QCOMPARE(m_server.lastRequest().path, path);
    // Only `set` sends a value. It travels in the request body and not in the path, so it is
    // checked separately.
    if (arguments.first() == u"set"_s) {
        QVERIFY(m_server.lastRequest().body.contains("Dusk"));
    }
}

// Creates a QCoreApplication, which needs no display but provides the event handling that the pipe
// test's notifier depends on.
QTEST_GUILESS_MAIN(CliFaultsTest)
#include "tst_cli_faults.moc"
