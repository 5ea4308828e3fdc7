// The sorvane program as its users run it: against the demo provider on 127.0.0.1, and against
// local servers and files that fail in chosen ways. Every test runs the program and checks its
// exit status, its tables (read back into cells), its JSON documents and its one-line errors.

#include "clifixture.h"
#include "strictsuite.h"
#include <ocsserver.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

namespace {

// The program on a pseudo-terminal, as someone at a terminal runs it.
struct TerminalRun
{
    // Stays at -1 unless the program was started and closed its terminal in time, so a test that
    // expects 0 fails on a run that never got going.
    int status = -1;
    /// Everything the program wrote to the terminal.
    QByteArray transcript;
    /// The program's arguments as the system shows them to every user, NULs as blanks.
    QByteArray commandLine;
    /// Whether the terminal echoed input while the password prompt was shown.
    bool echoAtPrompt = true;
    // Set once the prompt's text has been seen. It stays false when onTerminal() was given no
    // answer to type, as no prompt is waited for then.
    bool prompted = false;
};

} // namespace

// Qt Test calls the private slots in the order of their declaration, on one object and against one
// running demo store. What a test writes is therefore seen by the later ones. The tests that write
// publish items of their own or use items 1002 and 1003; item 1001, whose exact rating, files and
// comments are checked, is left alone.
class CliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and once more before each further data row,
    // so the handling of warnings is set up anew for all of them. It matters because the helpers
    // report trouble with qWarning() and then carry on.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void cleanupTestCase();

    void help_data();
    void help();
    void programHelpListsCommandsAndStatuses();
    void version();

    void discovery_data();
    void discovery();
    void catalogue_data();
    void catalogue();

    void searchPages();
    void searchOrder_data();
    void searchOrder();
    void searchFilters_data();
    void searchFilters();
    void contentItem();
    void downloads();
    void download();
    void downloadToStandardOutput();
    void downloadProgressOnTerminal();
    void comments();
    void knowledgeBase();

    void publishEditDelete();
    void uploads();
    void votesAndComments();

    void badInput_data();
    void badInput();
    void failureAsJson();

    void passwordFromEnvironment();
    void passwordAtPrompt();

private:
    Run sorvane(const QStringList &arguments, const QStringList &environment = {},
                const QString &directory = {});
    /// The program with the demo provider's providers file.
    Run demo(const QStringList &arguments, const QStringList &environment = {},
             const QString &directory = {});
    // An empty answer means that no prompt is expected: the program then simply runs to its end on
    // the terminal.
    TerminalRun onTerminal(const QStringList &arguments, const QByteArray &answer);
    QString writeFile(const QString &name, const QByteArray &contents);
    QString providersFile(const QString &name, const QString &baseUrl);

    // Started on port 0, so the system picks the port and the address is known only after start().
    DemoProvider m_demoProvider;
    // Copied from the provider once it is up; both are empty before initTestCase() has run.
    QString m_base;
    QString m_providers;
    // One folder for the whole suite, removed with the object. Files of the same name overwrite
    // each other, so tests that need a file to last have to choose distinct names.
    QTemporaryDir m_dir;
    OcsServer m_silent;
};

// When a check in here fails, Qt Test skips the test functions, so they may rely on the demo
// provider, the temporary folder and the silent server being there.
void CliTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_demoProvider.start());
    m_base = m_demoProvider.base();
    m_providers = m_demoProvider.providers();

    // A server that takes requests and never answers them.
    HttpResponse silent;
    silent.silent = true;
    // This is the request that the "categories" command sends, which is why the "server silent"
    // row of badInput_data() runs that command. Another command would need a route of its own
    // here.
    m_silent.route("/ocs/v1/content/categories", silent);
    QVERIFY(m_silent.listenInThread());
}

// Stops the provider while the test is still in charge. The destructor of DemoProvider calls
// stop() again, which returns at once when the process no longer runs.
void CliTest::cleanupTestCase() { m_demoProvider.stop(); }

// Passes the arguments as they are, for tests that choose the source of the providers themselves
// or give none at all.
Run CliTest::sorvane(const QStringList &arguments, const QStringList &environment,
                     const QString &directory)
{
    return runSorvane(arguments, environment, directory);
}

// The --providers option is put in front of the arguments, so these may begin with further global
// options such as --json or --user, followed by the command.
Run CliTest::demo(const QStringList &arguments, const QStringList &environment,
                  const QString &directory)
{
    return m_demoProvider.run(arguments, environment, directory);
}

// Replaces a file of the same name. The path is returned even when writing failed; the warning is
// then the sign of it. The QFile is closed on return, so the program finds the whole contents on
// disk.
QString CliTest::writeFile(const QString &name, const QByteArray &contents)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        qWarning() << "cannot write" << path;
    }
    return path;
}

// Makes a providers file from the demo store's own by putting baseUrl in place of its placeholder.
// The base URL has to end in a slash, as the paths of the provider follow it directly. Returns an
// empty path when the demo's file cannot be read.
QString CliTest::providersFile(const QString &name, const QString &baseUrl)
{
    QFile file(QStringLiteral(SORVANE_DEMO_DATA_DIR "/providers.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return writeFile(name, file.readAll().replace("@BASE_URL@", baseUrl.toUtf8()));
}

// The order of the steps matters. The command line and the echo setting are read while the program
// still waits at its prompt, because after the answer it may end, and its entry under /proc and
// its terminal settings go with it.
TerminalRun CliTest::onTerminal(const QStringList &arguments, const QByteArray &answer)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With a password in the environment the program would have no reason to ask for one, and the
    // prompt would never show.
    env.remove(u"SORVANE_PASSWORD"_s);
    env.remove(u"SORVANE_PROVIDERS"_s);
    env.insert(u"TZ"_s, u"UTC"_s);
    TerminalRun run;
    Terminal terminal;
    // Without a terminal the default values are returned: status -1, no prompt and echo on, with
    // which the checks of both callers fail.
    if (!terminal.start(arguments, env, 24, 100)) {
        return run;
    }
    if (!answer.isEmpty()) {
        // The wait also ends when the program closes the terminal or the guard time is over; the
        // result tells whether the prompt was really there.
        run.prompted =
            terminal.readUntil([&] { return terminal.transcript().contains("Password for "); });
        if (run.prompted) {
            QFile commandLine(u"/proc/%1/cmdline"_s.arg(terminal.pid()));
            if (commandLine.open(QIODevice::ReadOnly)) {
                // The kernel separates the arguments by NULs. As blanks they can be searched as
                // one text, for example "--user demo vote 1003 70".
                run.commandLine = commandLine.readAll().replace('\0', ' ');
            }
            termios settings = {};
            // The master shows the settings of the terminal the program has open.
            if (::tcgetattr(terminal.master(), &settings) == 0) {
                // The member starts as true, so when the settings cannot be read the run counts as
                // echoing and the password test fails instead of passing by default.
                run.echoAtPrompt = (settings.c_lflag & ECHO) != 0;
            }
            // The newline stands for the Enter key: a terminal in line mode hands the input over
            // only when the line is complete.
            if (!terminal.type(answer + '\n')) {
                qWarning() << "cannot answer the prompt";
            }
        }
    }
    // This has to come before the transcript is copied, as finish() reads the rest of the output
    // into it. It also decides what closed() says: still false after it means that the program had
    // to be killed.
    const int status = terminal.finish();
    run.transcript = terminal.transcript();
    if (!terminal.closed()) {
        qWarning() << "sorvane" << arguments << "did not finish";
        return run;
    }
    run.status = status;
    return run;
}

// Shared by the help of the single commands and the check of the program's help. A new command is
// covered by both as soon as its name stands here; the order has no meaning.
const QStringList commandNames = {
    u"providers"_s, u"categories"_s, u"licenses"_s,  u"distributions"_s, u"homepages"_s,
    u"search"_s,    u"content"_s,    u"downloads"_s, u"download"_s,      u"comments"_s,
    u"kb"_s,        u"publish"_s,    u"edit"_s,      u"delete"_s,        u"upload"_s,
    u"preview"_s,   u"vote"_s,       u"comment"_s,
};

void CliTest::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");

    QTest::newRow("program") << QStringList{u"--help"_s}
                             << u"Usage: sorvane [OPTIONS] COMMAND [ARGUMENTS]"_s;
    QTest::newRow("help command") << QStringList{u"help"_s, u"download"_s}
                                  << u"Usage: sorvane download [OPTIONS] ID ITEM"_s;
    QTest::newRow("help before command")
        << QStringList{u"--help"_s, u"vote"_s} << u"Usage: sorvane vote [OPTIONS] ID RATING"_s;
    // For these rows just the start of the usage line is given, as the arguments differ from
    // command to command; the rows above spell out the full line for three cases.
    for (const QString &command : commandNames) {
        QTest::addRow("%s --help", qPrintable(command))
            << QStringList{command, u"--help"_s} << u"Usage: sorvane "_s + command;
    }
}

void CliTest::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);

    const Run run = sorvane(arguments);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.startsWith(usage), qPrintable(run.out));
    QVERIFY(run.out.contains(u"--help"_s));
    QCOMPARE(run.err, QString());
}

void CliTest::programHelpListsCommandsAndStatuses()
{
    const Run run = sorvane({u"--help"_s});
    QCOMPARE(run.status, 0);
    for (const QString &command : commandNames) {
        // The line break and two blanks make sure that the name opens an entry of the list and is
        // not just mentioned in a text. The \b keeps "download" from being found in the entry of
        // "downloads", and "comment" in that of "comments".
        QVERIFY2(run.out.contains(QRegularExpression(u"\\n  "_s + command + u"\\b"_s)),
                 qPrintable(command));
    }
    // These are the statuses the other tests meet: 0 for success, 1 for a local file, 2 for wrong
    // usage, 3 for no answer, 4 for a refused request, 5 for the providers file and 6 for
    // credentials.
    for (int status = 0; status <= 6; ++status) {
        QVERIFY2(run.out.contains(u"\n  %1  "_s.arg(status)), qPrintable(run.out));
    }
    for (const QString &option :
         {u"--providers FILE_OR_URL"_s, u"--provider BASE_URL"_s, u"--user NAME"_s, u"--json"_s,
          u"--debug"_s, u"--timeout SECONDS"_s, u"SORVANE_PASSWORD"_s}) {
        QVERIFY2(run.out.contains(option), qPrintable(option));
    }
}

void CliTest::version()
{
    // The option has to work both on its own and after a command. Only the major version is
    // compared, so a minor release needs no change here.
    for (const QStringList &arguments :
         {QStringList{u"--version"_s}, QStringList{u"categories"_s, u"--version"_s}}) {
        const Run run = sorvane(arguments);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(u"sorvane 6."_s), qPrintable(run.out));
    }
}

void CliTest::discovery_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");

    // The source is filled in by the test, which knows the demo's address.
    QTest::newRow("providers URL") << QStringList{u"--providers"_s, u"@URL@"_s} << QStringList();
    QTest::newRow("providers file") << QStringList{u"--providers"_s, u"@FILE@"_s} << QStringList();
    // No --providers option is given in this row, so the variable alone has to lead the program to
    // the provider.
    QTest::newRow("environment") << QStringList() << QStringList{u"SORVANE_PROVIDERS=@URL@"_s};
    QTest::newRow("provider without slash")
        << QStringList{u"--providers"_s, u"@URL@"_s, u"--provider"_s, u"@API@"_s} << QStringList();
    // @COMMAND@ marks where the command goes; the rows without it get the command at the end.
    QTest::newRow("options after the command")
        << QStringList{u"@COMMAND@"_s, u"--providers"_s, u"@URL@"_s} << QStringList();
}

// Each row runs the program twice, for the table and for the JSON document, and both have to
// describe the same single provider whichever way it was found.
void CliTest::discovery()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);

    const QString file = providersFile(u"local-providers.xml"_s, m_base);
    const QString api = m_base + u"ocs/v1/"_s;
    const auto fill = [&](QStringList list) {
        for (QString &item : list) {
            item.replace(u"@URL@"_s, m_providers).replace(u"@FILE@"_s, file);
            // The base URL is cut by its last character, the slash, just for the arguments; the
            // results are compared with the full one.
            item.replace(u"@API@"_s, api.chopped(1));
        }
        return list;
    };
    QStringList tableArguments = fill(arguments);
    QStringList jsonArguments = tableArguments;
    // The position is looked up after filling in, as the marker is none of the values that fill()
    // replaces. It is -1 for rows without the marker, and then the command is appended.
    const qsizetype command = tableArguments.indexOf(u"@COMMAND@"_s);
    if (command >= 0) {
        tableArguments[command] = u"providers"_s;
        jsonArguments[command] = u"providers"_s;
    } else {
        tableArguments.append(u"providers"_s);
        jsonArguments.append(u"providers"_s);
    }
    // Goes to the very front, before the command. In the last row the call becomes "--json
    // providers --providers URL", with global options on both sides of the command.
    jsonArguments.prepend(u"--json"_s);

    const Run table = sorvane(tableArguments, fill(environment));
    QCOMPARE(table.status, 0);
    QCOMPARE(table.err, QString());
    const Table rows = Table::read(table.out);
    QCOMPARE(rows.headers, (QStringList{u"Name"_s, u"Base URL"_s, u"Services"_s}));
    QVERIFY(rows.aligned);
    QCOMPARE(rows.rows.size(), 1);
    QCOMPARE(rows.rows.at(0).at(0), u"Sorvane Demo Store"_s);
    // The address is shown as the providers file has it, with its slash, even in the row that
    // asked for it without one.
    QCOMPARE(rows.rows.at(0).at(1), api);
    // Every service of the provider file, the event service and those beyond the content and
    // social ones included.
    const QStringList services{
        u"content"_s,     u"comment"_s,      u"knowledgebase"_s, u"forum"_s,      u"event"_s,
        u"achievement"_s, u"person"_s,       u"friend"_s,        u"fan"_s,        u"message"_s,
        u"activity"_s,    u"buildservice"_s, u"config"_s,        u"privatedata"_s};
    for (const QString &service : services) {
        QVERIFY2(rows.rows.at(0).at(2).contains(service + u" 1.6"_s),
                 qPrintable(rows.rows.at(0).at(2)));
    }

    const Run json = sorvane(jsonArguments, fill(environment));
    QCOMPARE(json.status, 0);
    const QJsonObject document = json.json();
    QCOMPARE(document.value(u"command"_s).toString(), u"providers"_s);
    const QJsonObject provider = document.value(u"data"_s).toArray().at(0).toObject();
    QCOMPARE(provider.value(u"name"_s).toString(), u"Sorvane Demo Store"_s);
    QCOMPARE(provider.value(u"baseUrl"_s).toString(), api);
    QCOMPARE(provider.value(u"icon"_s).toString(), m_base + u"icon.svg"_s);
    const QJsonObject versions = provider.value(u"services"_s).toObject();
    // The table check above proves that the expected services are present; equal sizes here prove
    // that there are no others.
    QCOMPARE(versions.size(), services.size());
    for (const QString &service : services) {
        QCOMPARE(versions.value(service).toString(), u"1.6"_s);
    }
}

void CliTest::catalogue_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("element");
    // Each column's header, its member in the JSON records and its element in the data file.
    QTest::addColumn<QList<QStringList>>("columns");

    // The three names differ where the formats do: the display name is "Display name" in the
    // table, "displayName" in JSON and "display_name" in the data file.
    const QStringList id{u"ID"_s, u"id"_s, u"id"_s};
    const QStringList name{u"Name"_s, u"name"_s, u"name"_s};
    QTest::newRow("categories")
        << u"categories"_s << u"categories.xml"_s << u"category"_s
        << QList<QStringList>{id, name, {u"Display name"_s, u"displayName"_s, u"display_name"_s}};
    QTest::newRow("licenses") << u"licenses"_s << u"licenses.xml"_s << u"license"_s
                              << QList<QStringList>{id, name, {u"Link"_s, u"url"_s, u"link"_s}};
    QTest::newRow("distributions") << u"distributions"_s << u"distributions.xml"_s
                                   << u"distribution"_s << QList<QStringList>{id, name};
    // The element of a record is not always the singular of the command; for the home pages it is
    // "homepagetype".
    QTest::newRow("homepages") << u"homepages"_s << u"homepages.xml"_s << u"homepagetype"_s
                               << QList<QStringList>{id, name};
}

// The expected values are read from the very data files of the demo store, so a record added there
// needs no change here. Number, order and contents of the records have to agree in the file, the
// JSON document and the table.
void CliTest::catalogue()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, element);
    QFETCH(QList<QStringList>, columns);

    const QList<QMap<QString, QString>> expected = dataRecords(file, element);
    // With no records the loops below would compare nothing and the test would pass without having
    // checked anything.
    QVERIFY(!expected.isEmpty());

    const Run json = demo({u"--json"_s, command});
    QCOMPARE(json.status, 0);
    const QJsonObject document = json.json();
    QCOMPARE(document.value(u"provider"_s).toString(), m_base + u"ocs/v1/"_s);
    const QJsonObject meta = document.value(u"meta"_s).toObject();
    QCOMPARE(meta.value(u"statusCode"_s).toInt(), 100);
    QCOMPARE(meta.value(u"error"_s).toString(), u"success"_s);
    QCOMPARE(meta.value(u"totalItems"_s).toInt(), expected.size());
    const QJsonArray records = document.value(u"data"_s).toArray();
    QCOMPARE(records.size(), expected.size());

    const Run table = demo({command});
    QCOMPARE(table.status, 0);
    QCOMPARE(table.err, QString());
    const Table rows = Table::read(table.out);
    QVERIFY(rows.aligned);
    QCOMPARE(rows.rows.size(), expected.size());
    for (const QStringList &column : columns) {
        QVERIFY2(rows.headers.contains(column.at(0)), qPrintable(rows.headers.join(u'|')));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QString want = expected.at(i).value(column.at(2));
            // text() turns a JSON number into its digits, so an id may be a number or a string in
            // the document and still be compared with the text of the file.
            QCOMPARE(text(records.at(i).toObject().value(column.at(1))), want);
            // The same index is used for the file, the document and the table, so this fails on a
            // changed order as well as on a changed value.
            QCOMPARE(rows.column(column.at(0)).at(i), want);
        }
    }
}

// Fetches the whole store as one page, then again in pages of seven, and expects the same ids in
// the same order. Both use the same sort order, as otherwise the two lists could not be compared.
void CliTest::searchPages()
{
    const Run all =
        demo({u"--json"_s, u"search"_s, u"--sort"_s, u"alpha"_s, u"--pagesize"_s, u"1000"_s});
    QCOMPARE(all.status, 0);
    const QStringList everything = ids(all.data());
    const int total = all.json().value(u"meta"_s).toObject().value(u"totalItems"_s).toInt();
    // Shows that the large page really held everything; a server that cut it short would make the
    // list useless as the measure for the pages.
    QCOMPARE(everything.size(), total);
    // More than 14 items are also what makes the second page a full one with a page after it,
    // which the last check of this test relies on.
    QVERIFY2(total > 14, "the store should fill more than two pages of seven");

    QStringList paged;
    // The loop ends once as many items have come in as the total says. The bound of 100 pages
    // leaves room for 700 items and keeps a server that returns too little from being asked for
    // ever.
    for (int page = 0; paged.size() < total && page < 100; ++page) {
        const Run run = demo({u"--json"_s, u"search"_s, u"--sort"_s, u"alpha"_s, u"--pagesize"_s,
                              u"7"_s, u"--page"_s, QString::number(page)});
        QCOMPARE(run.status, 0);
        const QJsonArray items = run.data();
        QVERIFY(!items.isEmpty());
        QVERIFY(items.size() <= 7);
        QCOMPARE(run.json().value(u"meta"_s).toObject().value(u"totalItems"_s).toInt(), total);
        paged += ids(items);
    }
    // A length alone would not show an item repeated at the edge of one page and lost at the next;
    // the comparison of the lists does.
    QCOMPARE(paged, everything);

    // The table of the second page says where it stands and how to go on.
    const Run table =
        demo({u"search"_s, u"--sort"_s, u"alpha"_s, u"--pagesize"_s, u"7"_s, u"--page"_s, u"1"_s});
    QCOMPARE(table.status, 0);
    const Table rows = Table::read(table.out);
    QVERIFY(rows.aligned);
    QCOMPARE(rows.headers, (QStringList{u"ID"_s, u"Name"_s, u"Category"_s, u"Version"_s, u"Score"_s,
                                        u"Downloads"_s, u"Changed"_s}));
    // Pages count from 0, so --page 1 with seven items skips the first seven and holds indexes 7
    // to 13, which the line below the table calls items 8-14.
    QCOMPARE(rows.column(u"ID"_s), everything.mid(7, 7));
    QVERIFY2(table.out.contains(u"Items 8-14 of %1 (page 1), next: --page 2."_s.arg(total)),
             qPrintable(table.out));
}

void CliTest::searchOrder_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("member");

    // Pairs the word that --sort takes with the member of the JSON records that has to come out in
    // descending order.
    QTest::newRow("most downloaded") << u"down"_s << u"downloads"_s;
    QTest::newRow("highest rated") << u"high"_s << u"rating"_s;
}

void CliTest::searchOrder()
{
    QFETCH(QString, sort);
    QFETCH(QString, member);

    const Run run = demo({u"--json"_s, u"search"_s, u"--sort"_s, sort, u"--pagesize"_s, u"50"_s});
    QCOMPARE(run.status, 0);
    QList<int> values;
    for (const QJsonValue &item : run.data()) {
        values.append(item.toObject().value(member).toInt());
    }
    // A list of one value is sorted in any case and would prove nothing.
    QVERIFY(values.size() > 1);
    // With std::greater the values may not rise, but equal neighbours are fine: 91, 91, 80 passes,
    // 80, 91 does not.
    QVERIFY2(std::is_sorted(values.cbegin(), values.cend(), std::greater<int>()),
             qPrintable(run.out));
}

// The option's name and the attribute it filters by differ: --category is looked up in "typeid",
// --license in "licensetype" and --publisher in "personid".
void CliTest::searchFilters_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("accepted");

    QTest::newRow("category") << QStringList{u"--category"_s, u"100"_s} << u"typeid"_s
                              << QStringList{u"100"_s};
    // A list separated by a comma asks for items of either category, so both ids are accepted.
    QTest::newRow("two categories") << QStringList{u"--category"_s, u"100,101"_s} << u"typeid"_s
                                    << QStringList{u"100"_s, u"101"_s};
    QTest::newRow("license") << QStringList{u"--license"_s, u"6"_s} << u"licensetype"_s
                             << QStringList{u"6"_s};
    QTest::newRow("publisher") << QStringList{u"--publisher"_s, u"kaiaw"_s} << u"personid"_s
                               << QStringList{u"kaiaw"_s};
}

void CliTest::searchFilters()
{
    QFETCH(QStringList, filter);
    QFETCH(QString, attribute);
    QFETCH(QStringList, accepted);

    const Run run = demo(QStringList{u"--json"_s, u"search"_s, u"--pagesize"_s, u"100"_s} + filter);
    QCOMPARE(run.status, 0);
    const QJsonArray items = run.data();
    // A filter that matches nothing would pass the loop below without a single comparison.
    QVERIFY(!items.isEmpty());
    for (const QJsonValue &item : items) {
        const QString value =
            item.toObject().value(u"attributes"_s).toObject().value(attribute).toString();
        QVERIFY2(accepted.contains(value), qPrintable(value));
    }

    // Depends on none of the row's values, but runs with each row. The two words are given as
    // separate arguments, without quotes around them as one text.
    const Run found = demo({u"--json"_s, u"search"_s, u"northern"_s, u"lights"_s});
    QCOMPARE(found.status, 0);
    QVERIFY2(ids(found.data()).contains(u"1001"_s), qPrintable(found.out));
}

void CliTest::contentItem()
{
    const Run run = demo({u"content"_s, u"1001"_s});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    for (const QString &line :
         {u"ID:\\s+1001"_s, u"Name:\\s+Aurora Borealis Wallpapers"_s, u"Version:\\s+2\\.1"_s,
          u"Author:\\s+kaiaw"_s, u"Tags:\\s+wallpaper, photography"_s}) {
        // The group at the front ties the label to the start of a line, and \s+ leaves the width
        // of the padding after it open. The lines are patterns, so the point of "2.1" is escaped.
        QVERIFY2(run.out.contains(QRegularExpression(u"(^|\\n)"_s + line)), qPrintable(line));
    }
    const Table downloads = Table::read(run.out.mid(run.out.indexOf(u"Downloads\n"_s)));
    QVERIFY(downloads.aligned);
    QCOMPARE(downloads.column(u"#"_s), (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(downloads.column(u"Name"_s), (QStringList{u"aurora-borealis-4k-2.1.tar.gz"_s,
                                                       u"aurora-borealis-1440p-2.1.tar.gz"_s}));
    QCOMPARE(downloads.column(u"Size"_s), (QStringList{u"6.0 MiB"_s, u"1.0 MiB"_s}));

    const Run json = demo({u"--json"_s, u"content"_s, u"1001"_s});
    QCOMPARE(json.status, 0);
    const QJsonObject item = json.json().value(u"data"_s).toObject();
    QCOMPARE(item.value(u"id"_s).toString(), u"1001"_s);
    QCOMPARE(item.value(u"rating"_s).toInt(), 91);
    QCOMPARE(item.value(u"tags"_s).toArray().first().toString(), u"wallpaper"_s);
    const QJsonObject attributes = item.value(u"attributes"_s).toObject();
    QCOMPARE(attributes.value(u"version"_s).toString(), u"2.1"_s);
    // Attributes of the downloads carry the number of the file at their end, so "downloadname2"
    // has to match row 2 of the table above.
    QCOMPARE(attributes.value(u"downloadname2"_s).toString(),
             u"aurora-borealis-1440p-2.1.tar.gz"_s);
}

void CliTest::downloads()
{
    const Run run = demo({u"--json"_s, u"downloads"_s, u"1001"_s});
    QCOMPARE(run.status, 0);
    const QJsonArray items = run.data();
    QCOMPARE(items.size(), 2);
    const QJsonObject first = items.at(0).toObject();
    QCOMPARE(first.value(u"id"_s).toInt(), 1);
    // The size is given in KiB: 6144 KiB are 6.0 MiB, the value the table of the content item
    // shows for the same file.
    QCOMPARE(first.value(u"size"_s).toInt(), 6144);
    QCOMPARE(first.value(u"hasPrice"_s).toBool(), false);
    QCOMPARE(first.value(u"distributionType"_s).toString(), u"Any"_s);
    // Host and port change from run to run, so just the end of the address is compared.
    QVERIFY(
        first.value(u"link"_s).toString().endsWith(u"files/1001/aurora-borealis-4k-2.1.tar.gz"_s));

    const Run table = demo({u"downloads"_s, u"1001"_s});
    QCOMPARE(table.status, 0);
    const Table rows = Table::read(table.out);
    QVERIFY(rows.aligned);
    QCOMPARE(rows.headers, (QStringList{u"#"_s, u"Name"_s, u"Type"_s, u"Size"_s, u"Link"_s}));
    // Both outputs have to give the same full address. As the last column the link is read up to
    // the end of its line, so it cannot be cut off by the width of the rule.
    QCOMPARE(rows.column(u"Link"_s).at(0), first.value(u"link"_s).toString());
}

// Goes through three cases on the same file: it does not exist yet, it exists and is not named,
// and it exists and is named by --output. Each builds on what the one before left behind.
void CliTest::download()
{
    // A folder of its own, so that the list of its files further down shows nothing but what the
    // program wrote.
    const QString folder = m_dir.filePath(u"downloads"_s);
    QVERIFY(QDir().mkpath(folder));

    // Named after its location, in the current folder.
    const Run run = demo({u"download"_s, u"1001"_s, u"2"_s}, {}, folder);
    QCOMPARE(run.status, 0);
    // No progress bar when stderr is not a terminal.
    QCOMPARE(run.err, QString());
    const QString saved = folder + u"/aurora-borealis-1440p-2.1.tar.gz"_s;
    QCOMPARE(QFileInfo(saved).size(), 1024 * 1024);
    QVERIFY2(run.out.startsWith(u"Saved aurora-borealis-1440p-2.1.tar.gz (1.0 MiB) from "_s),
             qPrintable(run.out));
    // The saved file has to be the sole one, which rules out a partial or temporary file left
    // beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             QStringList{u"aurora-borealis-1440p-2.1.tar.gz"_s});

    // An existing file stays as it is unless --output names it.
    QFile(saved).resize(10);
    // The file was cut to ten bytes before this run, so its size tells an untouched file (10) from
    // one downloaded anew (1048576).
    const Run again = demo({u"download"_s, u"1001"_s, u"2"_s}, {}, folder);
    QCOMPARE(again.status, 1);
    QVERIFY2(again.err.contains(u"exists already"_s), qPrintable(again.err));
    QCOMPARE(QFileInfo(saved).size(), 10);

    // The path is absolute, so no working directory is passed. This time the ten bytes have to be
    // replaced by the full download.
    const Run json = demo({u"--json"_s, u"download"_s, u"1001"_s, u"2"_s, u"--output"_s, saved});
    QCOMPARE(json.status, 0);
    QCOMPARE(QFileInfo(saved).size(), 1024 * 1024);
    const QJsonObject data = json.json().value(u"data"_s).toObject();
    QCOMPARE(data.value(u"file"_s).toString(), saved);
    QCOMPARE(data.value(u"bytes"_s).toInteger(), 1024 * 1024);
    QVERIFY(data.value(u"url"_s).toString().startsWith(m_base));
    QCOMPARE(json.json().value(u"meta"_s).toObject().value(u"statusCode"_s).toInt(), 100);
}

// Uses a QProcess directly because the bytes matter here: runSorvane() decodes the output as
// UTF-8, which would change the size of binary data.
void CliTest::downloadToStandardOutput()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"SORVANE_PROVIDERS"_s);
    process.setProcessEnvironment(env);
    process.start(program, {u"--providers"_s, m_providers, u"download"_s, u"1001"_s, u"2"_s,
                            u"--output"_s, u"-"_s});
    QVERIFY(process.waitForFinished(runGuardMs));
    QCOMPARE(process.exitCode(), 0);
    // The exact size also shows that no message such as "Saved ..." was mixed into the data.
    QCOMPARE(process.readAllStandardOutput().size(), 1024 * 1024);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void CliTest::downloadProgressOnTerminal()
{
    const QString saved = m_dir.filePath(u"on-terminal.tar.gz"_s);
    // The empty answer tells onTerminal() to wait for no prompt. The first file is taken because
    // its 6 MiB arrive in more than one piece, with something to draw on the way.
    const TerminalRun run = onTerminal(
        {u"--providers"_s, m_providers, u"download"_s, u"1001"_s, u"1"_s, u"--output"_s, saved},
        QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(QFileInfo(saved).size(), 6 * 1024 * 1024);
    // The bar is redrawn in place and ends complete.
    QVERIFY2(run.transcript.contains("\r["), run.transcript.constData());
    // The sizes are 6 * 1024 * 1024 bytes on both sides; the text proves that the last state drawn
    // was the full one and not a step before it.
    QVERIFY2(run.transcript.contains("100% 6.0 MiB of 6.0 MiB"), run.transcript.constData());
}

void CliTest::comments()
{
    const Run json = demo({u"--json"_s, u"comments"_s, u"1"_s, u"1001"_s, u"0"_s});
    QCOMPARE(json.status, 0);
    const QJsonObject first = json.data().at(0).toObject();
    QCOMPARE(first.value(u"id"_s).toString(), u"1"_s);
    QCOMPARE(first.value(u"subject"_s).toString(), u"Stunning"_s);
    // Goes down two levels, from comment 1 to its first answer and from there to the answer to
    // that one, so the nesting itself is checked and not just the ids.
    const QJsonObject third = first.value(u"children"_s)
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(u"children"_s)
                                  .toArray()
                                  .at(0)
                                  .toObject();
    QCOMPARE(third.value(u"id"_s).toString(), u"3"_s);
    QCOMPARE(third.value(u"user"_s).toString(), u"mbrandt"_s);

    // The word for the type and a missing ID2 ask for the same comments.
    const Run table = demo({u"comments"_s, u"content"_s, u"1001"_s});
    QCOMPARE(table.status, 0);
    const Table rows = Table::read(table.out);
    QVERIFY(rows.aligned);
    // The table is flat, so an answer has to follow the comment it answers. Just the first four
    // rows are compared, as more may come after them.
    QCOMPARE(rows.column(u"ID"_s).mid(0, 4), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    // Each answer one step deeper than the comment it answers.
    const QStringList subjects = table.out.split(u'\n').mid(2, 4);
    // The lines are taken from the raw text, after the header and the rule, because Table::read()
    // trims the cells and the indentation would be lost. It grows by two blanks a level: two for
    // the first answer, four for the answer to it.
    QVERIFY2(subjects.at(1).contains(u"  \u21b3 Re: Stunning"_s), qPrintable(table.out));
    QVERIFY2(subjects.at(2).contains(u"    \u21b3 Re: Re: Stunning"_s), qPrintable(table.out));
    // The hour is fixed because runSorvane() sets TZ to UTC; in the machine's own time zone it
    // would differ from place to place.
    QCOMPARE(rows.column(u"Date"_s).at(0), u"2023-01-04 17:22"_s);
}

void CliTest::knowledgeBase()
{
    // The records of this file are called "content" too, although they are questions and answers.
    const QList<QMap<QString, QString>> entries = dataRecords(u"knowledgebase.xml"_s, u"content"_s);
    QVERIFY(!entries.isEmpty());
    const QMap<QString, QString> &entry = entries.first();

    const Run search = demo({u"--json"_s, u"kb"_s, u"search"_s, u"--pagesize"_s, u"100"_s});
    QCOMPARE(search.status, 0);
    // Holds as long as the file has no more than the 100 entries that one page was asked to take.
    QCOMPARE(ids(search.data()).size(), entries.size());
    QVERIFY(ids(search.data()).contains(entry.value(u"id"_s)));

    const Run table = demo({u"kb"_s, u"search"_s, u"--pagesize"_s, u"100"_s});
    QCOMPARE(table.status, 0);
    const Table rows = Table::read(table.out);
    QVERIFY(rows.aligned);
    QCOMPARE(rows.headers,
             (QStringList{u"ID"_s, u"Content"_s, u"Status"_s, u"Changed"_s, u"Question"_s}));
    QCOMPARE(rows.rows.size(), entries.size());

    // The same command shows a single entry when it is given an id in place of the word "search".
    const Run one = demo({u"kb"_s, entry.value(u"id"_s)});
    QCOMPARE(one.status, 0);
    // The question is plain text that may hold characters with a meaning in patterns, such as a
    // question mark, so it is escaped before it becomes part of one.
    QVERIFY2(one.out.contains(QRegularExpression(
                 u"(^|\\n)Question:\\s+"_s + QRegularExpression::escape(entry.value(u"name"_s)))),
             qPrintable(one.out));
    QVERIFY(one.out.contains(u"\nAnswer:"_s));
}

// Follows one item through its life. The id that the provider gives it when it is published is
// used by all later steps, so these cannot run on their own.
void CliTest::publishEditDelete()
{
    // The password goes in through the environment, the user's name as an option; reading the item
    // back needs neither.
    const QStringList login = {u"SORVANE_PASSWORD="_s + demoPassword};
    const QStringList user = {u"--user"_s, demoUser};

    // The JSON document is asked for because the id of the new item is needed as a value and not
    // as part of a sentence.
    const Run published =
        demo(user + QStringList{u"--json"_s, u"publish"_s, u"--category"_s, u"100"_s, u"--name"_s,
                                u"Test Pattern"_s, u"--version"_s, u"0.1"_s, u"--set"_s,
                                u"language=en"_s},
             login);
    QCOMPARE(published.status, 0);
    const QJsonObject created = published.json().value(u"data"_s).toObject();
    const QString id = created.value(u"id"_s).toString();
    QVERIFY(!id.isEmpty());
    QCOMPARE(created.value(u"name"_s).toString(), u"Test Pattern"_s);

    const Run edited =
        demo(user + QStringList{u"edit"_s, id, u"--summary"_s, u"Bars of colour."_s}, login);
    QCOMPARE(edited.status, 0);
    QCOMPARE(edited.out, u"Changed content item %1.\n"_s.arg(id));

    // The edit kept what it did not name.
    const Run shown = demo({u"--json"_s, u"content"_s, id});
    QCOMPARE(shown.status, 0);
    const QJsonObject item = shown.json().value(u"data"_s).toObject();
    QCOMPARE(item.value(u"name"_s).toString(), u"Test Pattern"_s);
    const QJsonObject attributes = item.value(u"attributes"_s).toObject();
    QCOMPARE(attributes.value(u"summary"_s).toString(), u"Bars of colour."_s);
    // Version and category were set when publishing and not mentioned in the edit; an edit that
    // sent just its own fields as the new state would have lost them.
    QCOMPARE(attributes.value(u"version"_s).toString(), u"0.1"_s);
    QCOMPARE(attributes.value(u"typeid"_s).toString(), u"100"_s);

    const Run deleted = demo(user + QStringList{u"delete"_s, id}, login);
    QCOMPARE(deleted.status, 0);
    QCOMPARE(deleted.out, u"Deleted content item %1.\n"_s.arg(id));
    const Run gone = demo({u"content"_s, id});
    // Status 4 is the provider's refusal, the same that an id which never existed gets, so the
    // item is really gone from the store.
    QCOMPARE(gone.status, 4);
}

// Publishes an item to work on and deletes it at the end, so that uploading and removing files
// never touches the items the other tests read.
void CliTest::uploads()
{
    const QStringList login = {u"SORVANE_PASSWORD="_s + demoPassword};
    const QStringList user = {u"--user"_s, demoUser};
    const Run published = demo(user + QStringList{u"--json"_s, u"publish"_s, u"--category"_s,
                                                  u"101"_s, u"--name"_s, u"Upload Target"_s},
                               login);
    QCOMPARE(published.status, 0);
    const QString id = published.json().value(u"data"_s).toObject().value(u"id"_s).toString();

    // 20 bytes a hundred times are 2000 bytes, or 1.95 KiB, which the message below rounds to 2.0
    // KiB.
    const QByteArray bytes = QByteArray("sorvane upload test\n").repeated(100);
    const QString file = writeFile(u"upload-test.txt"_s, bytes);
    const Run uploaded = demo(user + QStringList{u"upload"_s, id, file}, login);
    QCOMPARE(uploaded.status, 0);
    QCOMPARE(
        uploaded.out,
        u"Uploaded upload-test.txt (2.0 KiB) as the download file of content item %1.\n"_s.arg(id));

    // What went up comes down again.
    const QString back = m_dir.filePath(u"upload-back.txt"_s);
    // The uploaded file is the item's sole download and so has number 1. It is written to another
    // name than the original, or the comparison would read the file that was sent.
    const Run fetched = demo({u"download"_s, id, u"1"_s, u"--output"_s, back});
    QCOMPARE(fetched.status, 0);
    QFile downloaded(back);
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QCOMPARE(downloaded.readAll(), bytes);

    const QString picture =
        writeFile(u"preview.svg"_s, "<svg xmlns='http://www.w3.org/2000/svg'/>");
    const Run preview = demo(user + QStringList{u"preview"_s, id, u"1"_s, picture}, login);
    QCOMPARE(preview.status, 0);
    const Run withPreview = demo({u"--json"_s, u"content"_s, id});
    // The number at the end of the attribute is the one given to the preview command, 1 in both
    // places.
    QVERIFY(!withPreview.json()
                 .value(u"data"_s)
                 .toObject()
                 .value(u"attributes"_s)
                 .toObject()
                 .value(u"previewpic1"_s)
                 .toString()
                 .isEmpty());
    // With --remove no file is named: the number alone says which preview goes.
    QCOMPARE(demo(user + QStringList{u"preview"_s, id, u"1"_s, u"--remove"_s}, login).status, 0);
    QCOMPARE(demo(user + QStringList{u"upload"_s, id, u"--remove"_s}, login).status, 0);
    const Run bare = demo({u"--json"_s, u"downloads"_s, id});
    // An item without files gives an empty array in the document; QJsonArray() compares equal to
    // just that.
    QCOMPARE(bare.data(), QJsonArray());
    QCOMPARE(demo(user + QStringList{u"delete"_s, id}, login).status, 0);
}

// The votes and comments stay in the store after the test, so they go to item 1002, which no other
// test looks at by its id.
void CliTest::votesAndComments()
{
    const QStringList login = {u"SORVANE_PASSWORD="_s + demoPassword};
    const QStringList user = {u"--user"_s, demoUser};

    const Run vote = demo(user + QStringList{u"--json"_s, u"vote"_s, u"1002"_s, u"100"_s}, login);
    QCOMPARE(vote.status, 0);
    const QJsonObject voted = vote.json();
    QCOMPARE(voted.value(u"meta"_s).toObject().value(u"statusCode"_s).toInt(), 100);
    QCOMPARE(voted.value(u"data"_s).toObject().value(u"rating"_s).toInt(), 100);

    const Run posted =
        demo(user + QStringList{u"--json"_s, u"comment"_s, u"1"_s, u"1002"_s, u"--subject"_s,
                                u"From the tests"_s, u"--message"_s, u"Nice mountains."_s},
             login);
    QCOMPARE(posted.status, 0);
    const QString id = posted.json().value(u"data"_s).toObject().value(u"id"_s).toString();
    QVERIFY(!id.isEmpty());

    // The same item as before, this time with the word for the type and without a subject.
    // --parent takes the id the first comment has just been given, so this one has to come second.
    const Run answered = demo(user + QStringList{u"comment"_s, u"content"_s, u"1002"_s,
                                                 u"--parent"_s, id, u"--message"_s, u"Agreed."_s},
                              login);
    QCOMPARE(answered.status, 0);
    QVERIFY(answered.out.startsWith(u"Posted comment "_s));

    // The large page makes sure that the new comment is among those returned, wherever the
    // provider sorts it in.
    const Run thread =
        demo({u"--json"_s, u"comments"_s, u"1"_s, u"1002"_s, u"--pagesize"_s, u"100"_s});
    QCOMPARE(thread.status, 0);
    const QJsonArray comments = thread.data();
    const auto ours =
        std::find_if(comments.begin(), comments.end(), [&id](const QJsonValue &comment) {
            // Searches the top level only; the answer is not found here but among the children of
            // its parent. The comparison holds for an id that is a string in the document, not for
            // a number.
            return comment.toObject().value(u"id"_s) == id;
        });
    // Has to stand before the iterator is used, as nothing may be read at the end of the array.
    QVERIFY(ours != comments.end());
    const QJsonObject comment = ours->toObject();
    QCOMPARE(comment.value(u"subject"_s).toString(), u"From the tests"_s);
    QCOMPARE(comment.value(u"user"_s).toString(), demoUser);
    QCOMPARE(comment.value(u"children"_s).toArray().at(0).toObject().value(u"text"_s).toString(),
             u"Agreed."_s);

    // With --comment the id is that of a comment and not of a content item, which the wording of
    // the confirmation reflects.
    const Run commentVote = demo(user + QStringList{u"vote"_s, u"--comment"_s, id, u"80"_s}, login);
    QCOMPARE(commentVote.status, 0);
    QCOMPARE(commentVote.out, u"Voted 80 on comment %1.\n"_s.arg(id));
}

// The rows are grouped by the exit status they expect: 2 for wrong usage, then 1, 5, 3, 4 and 6.
// The message is a part of the error line, long enough to tell the case from its neighbours.
void CliTest::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // @DEMO@ stands for the demo's providers file, @DOWN@ for one whose provider does not
    // listen, @SILENT@ for one whose provider never answers, @EMPTY@ for one without providers.
    const QStringList demo{u"--providers"_s, u"@DEMO@"_s};
    const QStringList none;
    QTest::newRow("no command") << QStringList() << none << 2 << u"no command given"_s;
    QTest::newRow("unknown command")
        << QStringList{u"frobnicate"_s} << none << 2 << u"unknown command 'frobnicate'"_s;
    QTest::newRow("unknown option") << QStringList{u"search"_s, u"--colour"_s} << none << 2
                                    << u"search: Unknown option 'colour'"_s;
    QTest::newRow("unknown global option")
        << QStringList{u"--colour"_s, u"search"_s} << none << 2 << u"Unknown option 'colour'"_s;
    QTest::newRow("password option") << QStringList{u"--password"_s, u"secret"_s, u"vote"_s} << none
                                     << 2 << u"Unknown option 'password'"_s;
    QTest::newRow("missing argument") << QStringList{u"download"_s, u"1001"_s} << none << 2
                                      << u"download: missing argument ITEM"_s;
    QTest::newRow("missing option value")
        << QStringList{u"search"_s, u"--page"_s} << none << 2 << u"Missing value after '--page'"_s;
    QTest::newRow("extra argument") << QStringList{u"content"_s, u"1"_s, u"2"_s} << none << 2
                                    << u"content: unexpected argument '2'"_s;
    QTest::newRow("negative page") << demo + QStringList{u"search"_s, u"--page"_s, u"-1"_s} << none
                                   << 2 << u"--page takes a number from 0 to"_s;
    QTest::newRow("unknown sort") << demo + QStringList{u"search"_s, u"--sort"_s, u"random"_s}
                                  << none << 2 << u"--sort takes new, alpha, high or down"_s;
    QTest::newRow("unknown comment type") << demo + QStringList{u"comments"_s, u"2"_s, u"1001"_s}
                                          << none << 2 << u"TYPE is one of content (1)"_s;
    QTest::newRow("rating too high") << demo + QStringList{u"vote"_s, u"1001"_s, u"101"_s} << none
                                     << 2 << u"RATING takes a number from 0 to 100"_s;
    QTest::newRow("publish without name")
        << demo + QStringList{u"publish"_s, u"--category"_s, u"100"_s} << none << 2
        << u"publish: --name is required"_s;
    QTest::newRow("upload without file") << demo + QStringList{u"upload"_s, u"1001"_s} << none << 2
                                         << u"missing argument FILE (or --remove)"_s;
    QTest::newRow("edit without change")
        << demo + QStringList{u"edit"_s, u"1001"_s} << none << 2 << u"edit: nothing to change"_s;
    // As a step of a path ".." would lead out of the place the request is meant for. The program
    // has to turn it down itself, with the status for wrong usage.
    QTest::newRow("dot id") << demo + QStringList{u"content"_s, u".."_s} << none << 2
                            << u"these arguments do not form a request"_s;

    // The item exists and the command is well formed, so this is neither wrong usage nor a
    // refusal: a local file that cannot be read has status 1.
    QTest::newRow("upload of a missing file")
        << demo + QStringList{u"upload"_s, u"1001"_s, u"/nonexistent/file"_s} << none << 1
        << u"cannot read /nonexistent/file"_s;

    QTest::newRow("providers file missing")
        << QStringList{u"--providers"_s, u"/nonexistent/providers.xml"_s, u"categories"_s} << none
        << 5 << u"cannot read the providers file /nonexistent/providers.xml"_s;
    // The placeholder stands in the message too, as the program repeats the address it was given;
    // badInput() fills in both.
    QTest::newRow("providers URL not found")
        << QStringList{u"--providers"_s, u"@BASE@missing.xml"_s, u"categories"_s} << none << 5
        << u"cannot load the providers file @BASE@missing.xml: content not found"_s;
    QTest::newRow("providers server down")
        << QStringList{u"--providers"_s, u"http://127.0.0.1:@PORT@/providers.xml"_s,
                       u"categories"_s}
        << none << 5 << u"connection refused"_s;
    QTest::newRow("providers file without providers")
        << QStringList{u"--providers"_s, u"@EMPTY@"_s, u"categories"_s} << none << 5
        << u"cannot load the providers file "_s;
    // The providers file itself is fine here. The address is just looked up among its entries, so
    // it does not matter that nothing listens there.
    QTest::newRow("provider not in the file")
        << demo + QStringList{u"--provider"_s, u"http://127.0.0.1:1/ocs/v1/"_s, u"categories"_s}
        << none << 5 << u"no provider http://127.0.0.1:1/ocs/v1/ in @DEMO@"_s;

    // The providers file can be read and the provider it names is down, which gives status 3. In
    // "providers server down" above it is the file that cannot be fetched, which gives 5.
    QTest::newRow("server down")
        << QStringList{u"--providers"_s, u"@DOWN@"_s, u"categories"_s} << none << 3
        << u"categories: the request failed before an answer arrived: Connection refused"_s;
    // One second keeps the row short, as the silent server makes the program wait out the whole
    // time.
    QTest::newRow("server silent")
        << QStringList{u"--providers"_s, u"@SILENT@"_s, u"--timeout"_s, u"1"_s, u"categories"_s}
        << none << 3 << u"no answer within 1 s"_s;
    QTest::newRow("unknown item")
        << demo + QStringList{u"content"_s, u"999999"_s} << none << 4
        << u"content: the provider refused the request with OCS status 101: no content item "
           u"has the id"_s;
    QTest::newRow("unknown download")
        << demo + QStringList{u"download"_s, u"1001"_s, u"9"_s} << none << 4
        << u"download: the provider refused the request with OCS status 101"_s;

    QTest::newRow("write without credentials")
        << demo + QStringList{u"vote"_s, u"1001"_s, u"50"_s} << none << 6
        << u"the provider asks for credentials: give --user NAME"_s;
    QTest::newRow("refused credentials")
        << demo + QStringList{u"--user"_s, u"demo"_s, u"vote"_s, u"1001"_s, u"50"_s}
        << QStringList{u"SORVANE_PASSWORD=not-the-password"_s} << 6
        << u"the provider refused the credentials of demo"_s;
    // The password is the right one for another user. The answer has the same wording as for a
    // wrong password, with the name that was tried.
    QTest::newRow("unknown user") << demo + QStringList{u"--user"_s, u"mallory"_s, u"delete"_s,
                                                        u"1001"_s}
                                  << QStringList{u"SORVANE_PASSWORD=demo-password"_s} << 6
                                  << u"the provider refused the credentials of mallory"_s;
    // runSorvane() takes the password out of the environment and gives the program a session
    // without a terminal, so neither way to a password is left and the program must say so instead
    // of waiting.
    QTest::newRow("no password without a terminal")
        << demo + QStringList{u"--user"_s, u"demo"_s, u"vote"_s, u"1001"_s, u"50"_s} << none << 6
        << u"--user demo needs a password: set SORVANE_PASSWORD or run on a terminal"_s;
}

void CliTest::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, status);
    QFETCH(QString, message);

    // A port that nothing listens on: taken from the system, then given back.
    QTcpServer probe;
    // Listening without a port number makes the system choose a free one.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(probe.serverPort());
    // Closed before the program runs; a connection to the port is then refused at once instead of
    // being left waiting.
    probe.close();

    // Made anew for each row, since the closed port differs each time and the file for @DOWN@ has
    // to name the current one.
    const QMap<QString, QString> values = {
        {u"@DEMO@"_s, m_providers},
        {u"@BASE@"_s, m_base},
        {u"@PORT@"_s, closedPort},
        {u"@DOWN@"_s, providersFile(u"down.xml"_s, u"http://127.0.0.1:"_s + closedPort + u'/')},
        {u"@SILENT@"_s, providersFile(u"silent.xml"_s, m_silent.baseUrl().toString())},
        {u"@EMPTY@"_s, writeFile(u"empty.xml"_s, "<providers/>\n")},
    };
    const auto fill = [&values](QString text) {
        // None of the values contains a placeholder, so the order in which the map goes through
        // them makes no difference.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            text.replace(it.key(), it.value());
        }
        return text;
    };
    for (QString &argument : arguments) {
        argument = fill(argument);
    }

    // The environment is passed as it stands; no row uses a placeholder in it.
    const Run run = sorvane(arguments, environment);
    QCOMPARE(run.status, status);
    // One line on stderr, nothing on stdout.
    QCOMPARE(run.errLines().size(), 1);
    // The prefix names the program, so that the line can be told apart in the output of a script.
    // The line count above leaves out empty parts, so the final line break does not add one.
    QVERIFY2(run.err.startsWith(u"sorvane: "_s), qPrintable(run.err));
    QVERIFY2(run.err.contains(fill(message)), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

// With --json a failure is reported twice: as the usual single line on stderr and as a document on
// stdout, so a reader of the document need not parse the text.
void CliTest::failureAsJson()
{
    const Run run = demo({u"--json"_s, u"content"_s, u"999999"_s});
    QCOMPARE(run.status, 4);
    QCOMPARE(run.errLines().size(), 1);
    const QJsonObject document = run.json();
    QCOMPARE(document.value(u"command"_s).toString(), u"content"_s);
    const QJsonObject error = document.value(u"error"_s).toObject();
    // Repeats the exit status of the process, so the two have to agree.
    QCOMPARE(error.value(u"exitStatus"_s).toInt(), 4);
    QVERIFY(error.value(u"message"_s)
                .toString()
                .startsWith(u"the provider refused the request with OCS status 101"_s));
    // The library counts every code from 100 to 199 as an answer; the program wants 100.
    const QJsonObject meta = document.value(u"meta"_s).toObject();
    QCOMPARE(meta.value(u"statusCode"_s).toInt(), 101);
    QVERIFY(meta.value(u"message"_s).toString().contains(u"999999"_s));
}

// Checks the result as well as the silence: a run that failed early would not print the password
// either, but would prove nothing.
void CliTest::passwordFromEnvironment()
{
    // --debug too, so that the library's traces are searched as well.
    const Run run = demo({u"--debug"_s, u"--user"_s, demoUser, u"vote"_s, u"1003"_s, u"60"_s},
                         {u"SORVANE_PASSWORD="_s + demoPassword});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, u"Voted 60 on content item 1003.\n"_s);
    QVERIFY(!run.out.contains(demoPassword));
    QVERIFY(!run.err.contains(demoPassword));
}

void CliTest::passwordAtPrompt()
{
    // The password is the answer to type and appears in no argument. The "--user demo vote 1003
    // 70" part is what is looked for in the command line later.
    const TerminalRun run = onTerminal(
        {u"--providers"_s, m_providers, u"--user"_s, demoUser, u"vote"_s, u"1003"_s, u"70"_s},
        demoPassword.toUtf8());
    QVERIFY2(run.prompted, run.transcript.constData());
    // The prompt has to name both the user and the provider's base URL, so that whoever types the
    // password sees where it goes.
    QVERIFY2(run.transcript.contains(
                 QByteArray("Password for demo at " + m_base.toUtf8() + "ocs/v1/: ")),
             run.transcript.constData());
    QVERIFY(!run.echoAtPrompt);
    // Shows that the command line was really read; with an empty one the check for the password
    // below would pass without meaning.
    QVERIFY2(run.commandLine.contains("--user demo vote 1003 70"), run.commandLine.constData());
    QVERIFY(!run.commandLine.contains(demoPassword.toUtf8()));
    QCOMPARE(run.status, 0);
    QVERIFY2(run.transcript.contains("Voted 70 on content item 1003."), run.transcript.constData());
    // A terminal with echo on sends typed text back through the master, so the password would turn
    // up here. This covers the whole run, while echoAtPrompt is a single look at the settings.
    QVERIFY(!run.transcript.contains(demoPassword.toUtf8()));
}

// Creates a QCoreApplication, which the event loops of the fixture need, and no GUI, so the suite
// runs without a display. The moc file is included because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
