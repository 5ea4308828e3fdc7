// What users of other command-line tools expect of sorvane: -V, shell completion and a manual
// page that follow the program's command table, examples in each command's help, a config file
// behind the environment and the command line, and a download progress with speed and time left.

#include "clifixture.h"
#include "strictsuite.h"
#include <ocsserver.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;

namespace {

// The id doubles as the display name, so a test can tell from the Name column of a provider
// listing which file was read. Ids and URLs go in as they are, without XML escaping, so callers
// must pass text free of & and <.
QByteArray providersXml(const QList<std::pair<QString, QString>> &providers)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<providers>";
    for (const auto &[id, baseUrl] : providers) {
        xml += "<provider><id>" + id.toUtf8() + "</id><location>" + baseUrl.toUtf8() +
               "</location><name>" + id.toUtf8() +
               "</name><services><content ocsversion=\"1.6\"/></services></provider>";
    }
    return xml + "</providers>\n";
}

// The lines of a section of a help text ("Commands:", "Options:") up to the next blank line.
QStringList section(const QString &help, const QString &title)
{
    const QStringList lines = help.split(u'\n');
    const qsizetype start = lines.indexOf(title);
    QStringList result;
    for (qsizetype i = start + 1; start >= 0 && i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        result.append(lines.at(i));
    }
    return result;
}

// The option names of an Options section: "  -h, --help" gives -h and --help.
QStringList optionNames(const QString &help)
{
    // Exactly two spaces and then a dash mark the start of an entry, so the deeper indented lines
    // of a wrapped description do not count. The second name is an optional group, as many options
    // have one spelling only.
    static const QRegularExpression term(u"^  (-[-\\w]+)(?:, (-[-\\w]+))?"_s);
    QStringList names;
    for (const QString &line : section(help, u"Options:"_s)) {
        const QRegularExpressionMatch match = term.match(line);
        // A line that does not match has a last captured index of -1, so the loop body is skipped
        // for it. An option with one name, such as "  --json", stops at index 1.
        for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
            if (!match.captured(i).isEmpty()) {
                names.append(match.captured(i));
            }
        }
    }
    return names;
}

// The program's command table as --help lists it, each command with the options of its help.
struct Commands
{
    QStringList names;
    QStringList global;
    /// The global options, the names of each ("-h", "--help") together.
    QList<QStringList> globalOptions;
    // Keyed by command name and filled from that command's own help, so it need not hold the
    // global options. after() puts the two together.
    QMap<QString, QStringList> options;

    static Commands read()
    {
        Commands table;
        // The table comes from the program's help rather than from a list kept here, so a new
        // command or option is covered by the completion and manual page tests without a change to
        // them. The cost is one run of the program here and one more for each command below.
        const Run help = runSorvane({u"--help"_s});
        static const QRegularExpression name(u"^  ([a-z][-a-z0-9]*)"_s);
        for (const QString &line : section(help.out, u"Commands:"_s)) {
            const QRegularExpressionMatch match = name.match(line);
            if (match.hasMatch()) {
                table.names.append(match.captured(1));
            }
        }
        table.global = optionNames(help.out);
        // The same pattern as in optionNames(), run again because the flat list in `global` loses
        // which names belong to one option. after() needs that pairing.
        static const QRegularExpression term(u"^  (-[-\\w]+)(?:, (-[-\\w]+))?"_s);
        for (const QString &line : section(help.out, u"Options:"_s)) {
            const QRegularExpressionMatch match = term.match(line);
            if (match.hasMatch()) {
                table.globalOptions.append(QStringList{match.captured(1)});
                if (!match.captured(2).isEmpty()) {
                    table.globalOptions.last().append(match.captured(2));
                }
            }
        }
        for (const QString &command : std::as_const(table.names)) {
            table.options.insert(command, optionNames(runSorvane({u"help"_s, command}).out));
        }
        return table;
    }

    // What may follow the command: its options and the global ones it does not shadow.
    QStringList after(const QString &command) const
    {
        // value() gives an empty list for a command the table does not hold, in which case the
        // result is simply the global options.
        const QStringList own = options.value(command);
        QStringList result = own;
        for (const QStringList &names : globalOptions) {
            // An option is shadowed as a whole: if the command defines just one of its names,
            // neither is added. With the global pair -h and --help and a command that lists --help
            // itself, the command's entry stands and the global pair is left out.
            if (std::none_of(names.cbegin(), names.cend(),
                             [&own](const QString &name) { return own.contains(name); })) {
                result += names;
            }
        }
        return result;
    }
};

// Brings both sides of a comparison to the same form, so that neither order nor repeats matter.
// The list is taken by value, which leaves the caller's copy as it was.
QStringList sorted(QStringList list)
{
    list.removeDuplicates();
    list.sort();
    return list;
}

struct Shell
{
    // Stays -1 when the shell did not start, ran past the guard time or crashed, so a comparison
    // with a real exit code fails in these cases.
    int status = -1;
    QString out;
    QString err;
};

Shell runShell(const QString &shell, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(shell, arguments);
    process.write(input);
    // Closing the channel gives the shell an end of file on its standard input. Left open, a shell
    // that reads from it would wait until the guard time runs out.
    process.closeWriteChannel();
    Shell result;
    // False covers a program that could not be started as well as one that ran too long. Both
    // return the untouched result, with status -1 and no output.
    if (!process.waitForFinished(runGuardMs)) {
        process.kill();
        // Waits for the killed process to be gone, as QProcess complains when it is destroyed
        // while its process still runs.
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// What stderr showed when it was a terminal `columns` wide.
QByteArray runOnTerminal(const QStringList &arguments, int columns, int *status)
{
    int master = -1;
    int slave = -1;
    winsize size = {};
    size.ws_row = 24;
    // The width the program finds when it asks the terminal for its size; the progress line has to
    // fit in it.
    size.ws_col = ushort(columns);
    // On failure *status is not touched, so the caller has to set it beforehand to a value that
    // reads as a failed run.
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        qWarning() << "no pseudo-terminal";
        return {};
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variables of whoever runs the tests would otherwise reach the program and change which
    // providers or password it uses. The config folder below is pointed at a path that is not
    // there for the same reason.
    env.remove(u"SORVANE_PASSWORD"_s);
    env.remove(u"SORVANE_PROVIDERS"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, u"/nonexistent/sorvane-tests"_s);
    process.setProcessEnvironment(env);
    // Runs in the child after QProcess has set up its channels and before the program is executed,
    // so dup2() replaces the stderr pipe with the terminal while stdout stays a pipe. setsid()
    // takes the child out of the session of the test's own terminal. Only calls that are allowed
    // between fork and exec belong here.
    process.setChildProcessModifier([slave] {
        ::setsid();
        ::dup2(slave, STDERR_FILENO);
    });
    process.start(program, arguments);
    QByteArray shown;
    char buffer[4096];
    // Reads until nothing is waiting. The master side was made non-blocking above, so an empty
    // terminal ends the loop with -1; a blocking read would hang, because this process holds the
    // slave side open as well and no end of file would come.
    const auto drain = [&] {
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
            shown.append(buffer, n);
        }
    };
    // Waits in slices of 20 ms and empties the terminal after each. Waiting for the exit in one go
    // could lock up: once the terminal's buffer is full the program blocks on its next write and
    // does not finish.
    for (int waited = 0; process.state() != QProcess::NotRunning && waited < runGuardMs;
         waited += 20) {
        process.waitForFinished(20);
        drain();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // Picks up what a process killed just above still wrote after the loop's last read. It has to
    // come before the two descriptors are closed.
    drain();
    ::close(slave);
    ::close(master);
    *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return shown;
}

} // namespace

// The fixtures are set up once in initTestCase() and shared by the tests: a demo store, a scripted
// local server, a temporary folder and the command table. Qt Test calls the _data functions after
// initTestCase(), which is why examplesRunAgainstTheDemoStore_data() can build its rows from
// m_commands. Tests that write into m_dir pick their own file names so as not to disturb each
// other.
class CliConventionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each data row, so the
    // setting is renewed for every one of them.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void cleanupTestCase() { m_demo.stop(); }

    void shortVersionOption_data();
    void shortVersionOption();

    void bashCompletion();
    void bashCompletionOfValues_data();
    void bashCompletionOfValues();
    void zshCompletion();
    void zshCompletionOfValues_data();
    void zshCompletionOfValues();
    void completionOfAnUnknownShell();
    void manPage();

    void examplesInTheHelp();
    void examplesRunAgainstTheDemoStore_data();
    void examplesRunAgainstTheDemoStore();

    void configPrecedenceOfProviderFiles_data();
    void configPrecedenceOfProviderFiles();
    void configPrecedenceOfProviderUserAndTimeout_data();
    void configPrecedenceOfProviderUserAndTimeout();
    void malformedConfigLine_data();
    void malformedConfigLine();

    void downloadProgressOnTerminal_data();
    void downloadProgressOnTerminal();

private:
    /// A config folder (for XDG_CONFIG_HOME) whose sorvane/config holds `lines`.
    QString configHome(const QString &name, const QByteArray &lines);
    QString writeFile(const QString &path, const QByteArray &contents);
    /// What the bash script offers after the words typed so far, sorted.
    QStringList bashComplete(const QStringList &words);

    DemoProvider m_demo;
    QTemporaryDir m_dir;
    // Answers with routes set by a test and records the requests it gets, where m_demo is a ready
    // store. The config tests use it to see which address and which user a run really picked.
    OcsServer m_server;
    Commands m_commands;
    // Path of the generated script, not its text. It is empty until the first call of
    // bashComplete(), which writes the file and keeps the path for later calls.
    QString m_bashScript;
};

void CliConventionsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_demo.start());
    QVERIFY(m_server.listenInThread());
    // The table is parsed from printed text, so a change in the layout of the help could leave it
    // empty, and the loops over it would then pass without checking a thing. The checks that
    // follow catch this, for the commands as well as for their options.
    m_commands = Commands::read();
    // The table holds at least the commands of the first release.
    for (const QString &command : {u"search"_s, u"download"_s, u"publish"_s, u"completion"_s}) {
        QVERIFY2(m_commands.names.contains(command), qPrintable(command));
    }
    QVERIFY(m_commands.options.value(u"search"_s).contains(u"--category"_s));
}

// Creates missing parent folders and replaces a file that is already there, so data rows can reuse
// a name. The path is returned to let a caller write the file and pass its name on in one
// expression. A failed write is only logged, and the path comes back all the same.
QString CliConventionsTest::writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        qWarning() << "cannot write" << path;
    }
    return path;
}

// With the name "files" the folder is <temporary folder>/files and the config is
// files/sorvane/config below it. Calling it again with the same name overwrites the earlier
// config, which the data rows rely on.
QString CliConventionsTest::configHome(const QString &name, const QByteArray &lines)
{
    const QString home = m_dir.filePath(name);
    writeFile(home + u"/sorvane/config"_s, lines);
    return home;
}

void CliConventionsTest::shortVersionOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-V") << QStringList{u"-V"_s};
    QTest::newRow("--version") << QStringList{u"--version"_s};
    // The option has to win over a command that would otherwise go to a provider; this row names
    // no provider at all.
    QTest::newRow("-V after a command") << QStringList{u"categories"_s, u"-V"_s};
}

void CliConventionsTest::shortVersionOption()
{
    QFETCH(QStringList, arguments);
    const Run run = runSorvane(arguments);
    QCOMPARE(run.status, 0);
    // Three numbers and nothing after them but the line end: "sorvane 1.4.0" passes, "sorvane 1.4"
    // does not.
    QVERIFY2(QRegularExpression(u"^sorvane \\d+\\.\\d+\\.\\d+\\n$"_s).match(run.out).hasMatch(),
             qPrintable(run.out));
    QCOMPARE(run.out, runSorvane({u"--version"_s}).out);
    QCOMPARE(run.err, QString());
}

QStringList CliConventionsTest::bashComplete(const QStringList &words)
{
    // The program is asked for the script once for the whole suite. bashCompletion() writes a file
    // of its own for the syntax check, so the two do not depend on each other.
    if (m_bashScript.isEmpty()) {
        const Run script = runSorvane({u"completion"_s, u"bash"_s});
        if (script.status != 0) {
            qWarning().noquote() << "completion bash failed:" << script.err;
        }
        m_bashScript = writeFile(m_dir.filePath(u"sorvane.bash"_s), script.out.toUtf8());
    }
    // After bash -c the first operand becomes $0, here the script to source, and the rest become
    // "$@", the typed words. The last word is the one being completed, so its index is the count
    // less one: "sorvane search --sort" and an empty word give 4 words and COMP_CWORD 3. The empty
    // word stands for a cursor after a space. The function is called directly, as bash does on a
    // Tab, and its COMPREPLY is printed one entry to a line.
    const Shell run = runShell(u"bash"_s, QStringList{u"-c"_s,
                                                      u"source \"$0\"; COMP_WORDS=(\"$@\"); "
                                                      u"COMP_CWORD=$(($# - 1)); _sorvane; "
                                                      u"printf '%s\\n' \"${COMPREPLY[@]}\""_s,
                                                      m_bashScript} +
                                              words);
    if (run.status != 0 || !run.err.isEmpty()) {
        qWarning().noquote() << words << run.err;
    }
    // With nothing to offer, printf still prints one empty line. Skipping empty parts turns this
    // into an empty list, which the rows without an offer compare with.
    return sorted(run.out.split(u'\n', Qt::SkipEmptyParts));
}

void CliConventionsTest::bashCompletion()
{
    const Run script = runSorvane({u"completion"_s, u"bash"_s});
    QCOMPARE(script.status, 0);
    const QString path = writeFile(m_dir.filePath(u"sorvane-syntax.bash"_s), script.out.toUtf8());
    // bash -n parses the script without running it, which also finds mistakes in branches that the
    // calls below do not reach.
    const Shell syntax = runShell(u"bash"_s, {u"-n"_s, path});
    QVERIFY2(syntax.status == 0, qPrintable(syntax.err));

    // The script at work: what it offers after the words typed so far.
    QCOMPARE(bashComplete({u"sorvane"_s, QString()}),
             sorted(m_commands.names + QStringList{u"help"_s}));
    // A lone dash asks for options. Before a command is typed only the global ones apply.
    QCOMPARE(bashComplete({u"sorvane"_s, u"-"_s}), sorted(m_commands.global));
    for (const QString &command : std::as_const(m_commands.names)) {
        QCOMPARE(bashComplete({u"sorvane"_s, command, u"-"_s}), sorted(m_commands.after(command)));
        // Global options with their values before the command do not hide it.
        QCOMPARE(bashComplete({u"sorvane"_s, u"--timeout"_s, u"9"_s, command, u"-"_s}),
                 sorted(m_commands.after(command)));
    }
    // The argument of help is itself a command name. The prefix has to fit search alone, so a new
    // command that starts with "sea" needs a longer prefix here.
    QCOMPARE(bashComplete({u"sorvane"_s, u"help"_s, u"sea"_s}), QStringList{u"search"_s});
    QCOMPARE(bashComplete({u"sorvane"_s, u"completion"_s, QString()}),
             (QStringList{u"bash"_s, u"zsh"_s}));
}

void CliConventionsTest::bashCompletionOfValues_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");
    // The expected words are in alphabetical order because bashComplete() sorts what it returns;
    // the order in which the script offers them is not checked here.
    const QStringList fourOrders = {u"alpha"_s, u"down"_s, u"high"_s, u"new"_s};
    const QStringList twoOrders = {u"alpha"_s, u"new"_s};
    const QStringList commentTypes = {u"content"_s, u"event"_s, u"forum"_s, u"knowledgebase"_s};
    QTest::newRow("search --sort")
        << QStringList{u"search"_s, u"--sort"_s, QString()} << fourOrders;
    // The search word before the option must not upset the completion of its value, and the letter
    // typed so far narrows four orders down to one.
    QTest::newRow("search --sort, begun")
        << QStringList{u"search"_s, u"aurora"_s, u"--sort"_s, u"h"_s} << QStringList{u"high"_s};
    QTest::newRow("kb --sort") << QStringList{u"kb"_s, u"search"_s, u"--sort"_s, QString()}
                               << fourOrders;
    // Topics and events know two orders only.
    QTest::newRow("topics --sort")
        << QStringList{u"topics"_s, u"4"_s, u"--sort"_s, QString()} << twoOrders;
    QTest::newRow("events --sort") << QStringList{u"events"_s, u"--sort"_s, QString()} << twoOrders;
    QTest::newRow("messages --status")
        << QStringList{u"messages"_s, u"0"_s, u"--status"_s, QString()}
        << QStringList{u"answered"_s, u"read"_s, u"unread"_s};
    QTest::newRow("add-achievement --type")
        << QStringList{u"add-achievement"_s, u"1083"_s, u"--type"_s, QString()}
        << QStringList{u"flowing"_s, u"namedsteps"_s, u"set"_s, u"stepped"_s};
    QTest::newRow("edit-achievement --visibility")
        << QStringList{u"edit-achievement"_s, u"--visibility"_s, u"s"_s}
        << QStringList{u"secret"_s};
    QTest::newRow("comments TYPE") << QStringList{u"comments"_s, QString()} << commentTypes;
    // "Thanks" is the value of --subject and must not be taken for the first argument. Were it
    // counted, the word being typed would be the one after TYPE and nothing would be offered.
    QTest::newRow("comment TYPE, begun")
        << QStringList{u"comment"_s, u"--subject"_s, u"Thanks"_s, u"k"_s}
        << QStringList{u"knowledgebase"_s};
    QTest::newRow("after global options")
        << QStringList{u"--json"_s, u"--timeout"_s, u"9"_s, u"comments"_s, QString()}
        << commentTypes;
    // Words of the command line itself stay as they were.
    QTest::newRow("data action") << QStringList{u"data"_s, QString()}
                                 << QStringList{u"get"_s, u"set"_s};
    // Open values and the arguments after TYPE are left to the user.
    QTest::newRow("comments ID") << QStringList{u"comments"_s, u"content"_s, QString()}
                                 << QStringList();
    QTest::newRow("search --category")
        << QStringList{u"search"_s, u"--category"_s, QString()} << QStringList();
    // add-achievement and publisher-field share an option name, but only the first has a fixed set
    // of values. An empty result shows that the values are looked up by command and not by option
    // name alone.
    QTest::newRow("another command's --type")
        << QStringList{u"publisher-field"_s, u"2"_s, u"--type"_s, QString()} << QStringList();
}

void CliConventionsTest::bashCompletionOfValues()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    // The program name goes in front because bash keeps it as word 0 of COMP_WORDS.
    QCOMPARE(bashComplete(QStringList{u"sorvane"_s} + words), offered);
}

void CliConventionsTest::zshCompletion()
{
    const Run script = runSorvane({u"completion"_s, u"zsh"_s});
    QCOMPARE(script.status, 0);
    // zsh's completion system looks for the #compdef tag on the first line of the file; further
    // down the script would not be taken up for the command.
    QVERIFY(script.out.startsWith(u"#compdef sorvane\n"_s));
    for (const QString &command : std::as_const(m_commands.names)) {
        QVERIFY2(script.out.contains(u"\n        '"_s + command + u':'), qPrintable(command));
        // The command's branch offers each of its options.
        const qsizetype start = script.out.indexOf(u"\n        ("_s + command + u")\n"_s);
        QVERIFY2(start >= 0, qPrintable(command));
        // Cuts out one case branch, from its label to the next ";;". The label was searched with
        // its brackets and line breaks, so "comment" does not land in the branch of "comments".
        const QString branch = script.out.mid(start, script.out.indexOf(u";;"_s, start) - start);
        for (const QString &option : m_commands.after(command)) {
            // A flag is followed directly by its description in square brackets, an option with a
            // value by an equals sign first. Checking the character after the name keeps
            // --provider from being found inside --providers. The star in front lets an option be
            // given more than once.
            QVERIFY2(branch.contains(u"'*"_s + option + u'[') ||
                         branch.contains(u"'*"_s + option + u"=["_s),
                     qPrintable(command + u' ' + option));
        }
    }
    for (const QString &option : std::as_const(m_commands.global)) {
        QVERIFY2(script.out.contains(u"'*"_s + option), qPrintable(option));
    }
    // zsh is optional on the test machine. The checks above read the script as text and run
    // without it; only the syntax check needs the shell.
    const QString zsh = QStandardPaths::findExecutable(u"zsh"_s);
    if (zsh.isEmpty()) {
        qInfo("zsh is not installed: the syntax check of the zsh script is left out");
        return;
    }
    const QString path = writeFile(m_dir.filePath(u"_sorvane"_s), script.out.toUtf8());
    const Shell syntax = runShell(zsh, {u"-n"_s, path});
    QVERIFY2(syntax.status == 0, qPrintable(syntax.err));
}

void CliConventionsTest::zshCompletionOfValues_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("specs");
    // Builds the start of the spec for --sort, up to the opening bracket of the value list. The
    // rows add the values, so both the description and the words offered are checked for each
    // command.
    const auto sort = [](const QString &words) -> QString {
        return u"'*--sort=[Order the results - "_s + words + u"]:ORDER:("_s;
    };
    QTest::newRow("search") << u"search"_s
                            << QStringList{
                                   sort(u"new, alpha, high (rating) or down (downloads)"_s) +
                                   u"new alpha high down)'"_s};
    QTest::newRow("topics") << u"topics"_s
                            << QStringList{sort(u"new or alpha"_s) + u"new alpha)'"_s};
    // Only the end of the spec is given, which leaves the description free to change. Values here
    // are in the order the script lists them, unlike the sorted ones in the bash rows.
    QTest::newRow("messages") << u"messages"_s << QStringList{u":STATUS:(unread read answered)'"_s};
    QTest::newRow("comments") << u"comments"_s
                              << QStringList{u"':TYPE:(content forum knowledgebase event)'"_s};
    QTest::newRow("comment") << u"comment"_s
                             << QStringList{u"':TYPE:(content forum knowledgebase event)'"_s};
    QTest::newRow("add-achievement") << u"add-achievement"_s
                                     << QStringList{u":TYPE:(flowing stepped namedsteps set)'"_s,
                                                    u":WORD:(visible dependents secret)'"_s};
}

void CliConventionsTest::zshCompletionOfValues()
{
    QFETCH(QString, command);
    QFETCH(QStringList, specs);
    const Run script = runSorvane({u"completion"_s, u"zsh"_s});
    QCOMPARE(script.status, 0);
    const qsizetype start = script.out.indexOf(u"\n        ("_s + command + u")\n"_s);
    QVERIFY2(start >= 0, qPrintable(command));
    const QString branch = script.out.mid(start, script.out.indexOf(u";;"_s, start) - start);
    for (const QString &spec : specs) {
        // The failure message carries the whole branch, so a changed spec can be read from the
        // test log.
        QVERIFY2(branch.contains(spec), qPrintable(spec + u'\n' + branch));
    }
    // The values belong to their command: the publisher field's --type is free text.
    const qsizetype other = script.out.indexOf(u"\n        (publisher-field)\n"_s);
    QVERIFY(other >= 0);
    const QString free = script.out.mid(other, script.out.indexOf(u";;"_s, other) - other);
    // A single space as the action tells zsh that a value is expected but that there are no
    // matches to offer for it.
    QVERIFY2(free.contains(u"]:TYPE: '"_s), qPrintable(free));
}

void CliConventionsTest::completionOfAnUnknownShell()
{
    const Run run = runSorvane({u"completion"_s, u"fish"_s});
    QCOMPARE(run.status, 2);
    // The output of completion is meant for a file or for a shell to source, so the complaint goes
    // to stderr alone and stdout stays empty.
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, u"sorvane: completion: the shells are bash, zsh, not 'fish'\n"_s);
}

void CliConventionsTest::manPage()
{
    // The path of the built page comes in as a macro at compile time and has to be a string
    // literal for QStringLiteral.
    QFile file(QStringLiteral(SORVANE_MAN_PAGE));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString page = QString::fromUtf8(file.readAll());
    // The page the build wrote is what the program says now.
    QCOMPARE(page, runSorvane({u"--help-man"_s}).out);
    QVERIFY(page.startsWith(u".TH SORVANE 1 "_s));
    // The page writes its hyphens as \- so that they print as plain minus signs that can be
    // copied, and names from the help have to be converted before they are searched:
    // "add-achievement" becomes "add\-achievement". The text is taken by value because replace()
    // changes it in place.
    const auto roff = [](QString text) { return text.replace(u"-"_s, u"\\-"_s); };
    for (const QString &command : std::as_const(m_commands.names)) {
        QVERIFY2(page.contains(u".SS \"sorvane "_s + roff(command)), qPrintable(command));
        for (const QString &option : m_commands.options.value(command)) {
            QVERIFY2(page.contains(roff(option)), qPrintable(command + u' ' + option));
        }
    }
    for (const QString &option : std::as_const(m_commands.global)) {
        const QRegularExpression head(u"^\\\\fB(.*, )?"_s +
                                          QRegularExpression::escape(roff(option)) + u"[,\\\\]"_s,
                                      QRegularExpression::MultilineOption);
        QVERIFY2(head.match(page).hasMatch(), qPrintable(option));
    }
    for (const QString &heading :
         {u".SH OPTIONS"_s, u".SH ENVIRONMENT"_s, u".SH FILES"_s, u".SH \"EXIT STATUS\""_s}) {
        QVERIFY2(page.contains(heading), qPrintable(heading));
    }
    // The hidden option that writes the page is no part of it.
    QVERIFY(!page.contains(u"help\\-man"_s));
    if (!QStandardPaths::findExecutable(u"groff"_s).isEmpty()) {
        // Formats the page with every warning switched on and throws the result away, so that what
        // reaches stderr is a complaint about the markup. The check runs only where groff is
        // installed.
        const Shell groff = runShell(u"groff"_s, {u"-man"_s, u"-ww"_s, u"-z"_s, file.fileName()});
        QCOMPARE(groff.status, 0);
        QCOMPARE(groff.err, QString());
    }
}

// The examples of a command's help, as the help prints them.
QStringList helpExamples(const QString &command)
{
    return section(runSorvane({u"help"_s, command}).out, u"Examples:"_s);
}

void CliConventionsTest::examplesInTheHelp()
{
    // Every command shows examples, as the last part of its help; every example uses options
    // and arguments the command takes (--help after them parses them first).
    for (const QString &command : std::as_const(m_commands.names)) {
        const Run help = runSorvane({u"help"_s, command});
        QCOMPARE(help.status, 0);
        const QStringList examples = section(help.out, u"Examples:"_s);
        QVERIFY2(!examples.isEmpty(), qPrintable(command));
        // section() stops at a blank line, so joining its lines again and comparing them with the
        // end of the help proves two things: the examples have no gap between them, and no other
        // section follows.
        QVERIFY2(help.out.endsWith(u"\nExamples:\n"_s + examples.join(u'\n') + u'\n'),
                 qPrintable(help.out));
        for (const QString &example : examples) {
            QVERIFY2(example.startsWith(u"  "_s), qPrintable(example));
            // Splits at spaces and honours double quotes, so a quoted search phrase stays one
            // word. A pipe or redirection sign becomes a word of its own only when there are
            // spaces around it, and the loop below counts on that.
            QStringList words = QProcess::splitCommand(example.trimmed());
            // A line that begins with another program, for instance one that pipes into sorvane,
            // cannot be handed over word by word. It only has to mention the command.
            if (words.value(0) != u"sorvane"_s) {
                QVERIFY2(example.contains(u"sorvane "_s + command), qPrintable(example));
                continue;
            }
            // What follows a pipe or a redirection belongs to the shell and not to sorvane. The
            // cut is made for each sign in turn, so an example with both is shortened to the
            // earlier one.
            for (const QString &end : {u"|"_s, u">"_s}) {
                if (words.contains(end)) {
                    words = words.mid(0, words.indexOf(end));
                }
            }
            QVERIFY2(words.contains(command), qPrintable(example));
            // The trailing --help keeps the example from being carried out, so no provider is
            // needed here. An option the command does not know shows as a non-zero status, and the
            // Usage line checked below shows that the words led to the right command.
            const Run parsed = runSorvane(words.mid(1) + QStringList{u"--help"_s});
            QVERIFY2(parsed.status == 0, qPrintable(example + u": "_s + parsed.err));
            QVERIFY2(parsed.out.startsWith(u"Usage: sorvane "_s + command), qPrintable(example));
        }
    }
}

void CliConventionsTest::examplesRunAgainstTheDemoStore_data()
{
    QTest::addColumn<QString>("command");
    // login and logout need a keyring daemon, and their suite runs them against one; the
    // example of register stands for a password that only its reader knows; completion talks to
    // no provider.
    const QStringList elsewhere = {u"login"_s, u"logout"_s, u"register"_s, u"completion"_s};
    // A new command gets a row by itself. If none of its examples can run against the demo store,
    // the count at the end of the test fails the row, and the command then belongs in the list
    // above.
    for (const QString &command : std::as_const(m_commands.names)) {
        if (!elsewhere.contains(command)) {
            QTest::newRow(qPrintable(command)) << command;
        }
    }
}

void CliConventionsTest::examplesRunAgainstTheDemoStore()
{
    // Each example as a reader would paste it, against a demo store of its own so that the
    // writes of one command leave the others' data alone. Examples that talk to another
    // provider or feed a pipe or a file of the shell are read by examplesInTheHelp() only.
    QFETCH(QString, command);
    // One store and one folder serve all the examples of a row, so a later example sees what an
    // earlier one of the same command changed.
    DemoProvider demo;
    QVERIFY(demo.start());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Counts the examples that were really run. Without it a command whose examples are all
    // skipped would pass untested.
    int ran = 0;
    for (const QString &example : helpExamples(command)) {
        const QStringList words = QProcess::splitCommand(example.trimmed());
        const bool elsewhere = words.contains(u"--providers"_s) || words.contains(u"--provider"_s);
        if (words.value(0) != u"sorvane"_s || words.contains(u"|"_s) || words.contains(u">"_s) ||
            elsewhere) {
            continue;
        }
        // The files an example uploads, made up where it runs.
        for (qsizetype i = 1; i < words.size(); ++i) {
            static const QRegularExpression upload(u"^[\\w.-]+\\.(tar\\.gz|png)$"_s);
            // A name after --output is a file the command writes itself, so it must not be there
            // beforehand. The pattern takes bare names such as theme-1.0.tar.gz; a path with a
            // slash does not match. Starting at word 1 keeps the look at the previous word within
            // the list.
            if (upload.match(words.at(i)).hasMatch() && words.at(i - 1) != u"--output"_s) {
                writeFile(folder.filePath(words.at(i)), QByteArray(2048, 'x'));
            }
        }
        const Run run =
            demo.run(words.mid(1), {u"SORVANE_PASSWORD="_s + demoPassword}, folder.path());
        QVERIFY2(run.status == 0, qPrintable(example + u": "_s + run.err));
        QVERIFY2(!run.out.isEmpty(), qPrintable(example));
        ++ran;
    }
    QVERIFY2(ran > 0, "no example of the command runs against the demo store");
}

void CliConventionsTest::configPrecedenceOfProviderFiles_data()
{
    QTest::addColumn<bool>("inEnvironment");
    QTest::addColumn<bool>("onCommandLine");
    QTest::addColumn<QString>("expected");
    // The expected value is the id of the one provider in the winning file.
    QTest::newRow("file") << false << false << u"from-file"_s;
    QTest::newRow("environment over file") << true << false << u"from-environment"_s;
    QTest::newRow("command line over both") << true << true << u"from-command-line"_s;
    QTest::newRow("command line over file") << false << true << u"from-command-line"_s;
}

void CliConventionsTest::configPrecedenceOfProviderFiles()
{
    QFETCH(bool, inEnvironment);
    QFETCH(bool, onCommandLine);
    QFETCH(QString, expected);
    // All three files point to the same server and differ only in the provider's id, so the id
    // alone tells which file was used.
    const QString base = m_server.url(u"ocs/v1/"_s).toString();
    // A relative path in the config file is read from the config file's folder.
    const QString home = configHome(u"files"_s, "# where the stores are\n"
                                                "providers = from-file.xml\n");
    writeFile(home + u"/sorvane/from-file.xml"_s, providersXml({{u"from-file"_s, base}}));
    const QString environment = writeFile(m_dir.filePath(u"from-environment.xml"_s),
                                          providersXml({{u"from-environment"_s, base}}));
    const QString commandLine = writeFile(m_dir.filePath(u"from-command-line.xml"_s),
                                          providersXml({{u"from-command-line"_s, base}}));
    QStringList arguments;
    if (onCommandLine) {
        arguments << u"--providers"_s << commandLine;
    }
    QStringList env{u"XDG_CONFIG_HOME="_s + home};
    if (inEnvironment) {
        env << u"SORVANE_PROVIDERS="_s + environment;
    }
    const Run run = runSorvane(arguments + QStringList{u"providers"_s}, env);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // Compares the whole column and not just its first entry: a source of higher rank replaces the
    // lower ones, and a merged list would show two or three names.
    QCOMPARE(Table::read(run.out).column(u"Name"_s), QStringList{expected});

    // Without XDG_CONFIG_HOME the file is ~/.config/sorvane/config.
    if (!inEnvironment && !onCommandLine) {
        // An empty XDG_CONFIG_HOME counts as unset, so the program turns to HOME. This first run
        // has to come before the config is written: it shows that no provider is found there yet,
        // which makes the success of the second run the work of the new file.
        const Run fallback = runSorvane(
            {u"providers"_s}, {u"XDG_CONFIG_HOME="_s, u"HOME="_s + m_dir.filePath(u"h"_s)});
        QCOMPARE(fallback.status, 5);
        configHome(u"h/.config"_s, "providers = " + commandLine.toUtf8() + "\n");
        const Run home = runSorvane({u"providers"_s},
                                    {u"XDG_CONFIG_HOME="_s, u"HOME="_s + m_dir.filePath(u"h"_s)});
        QVERIFY2(home.status == 0, qPrintable(home.err));
        QCOMPARE(Table::read(home.out).column(u"Name"_s), QStringList{u"from-command-line"_s});
    }
}

void CliConventionsTest::configPrecedenceOfProviderUserAndTimeout_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QByteArray>("user");
    QTest::newRow("file") << QStringList() << u"ocs/v2/"_s << QByteArray("mara");
    // The @ marks a path that the test function turns into a full URL of the local server.
    QTest::newRow("command line") << QStringList{u"--provider"_s, u"@ocs/v1/"_s,  u"--user"_s,
                                                 u"olwen"_s,      u"--timeout"_s, u"20"_s}
                                  << u"ocs/v1/"_s << QByteArray("olwen");
    // The options stand after the command here and still override the file. No --provider is
    // given, so the provider remains the file's, ocs/v2/.
    QTest::newRow("after the command")
        << QStringList{u"vote"_s, u"--user"_s, u"olwen"_s, u"--timeout"_s, u"20"_s} << u"ocs/v2/"_s
        << QByteArray("olwen");
}

void CliConventionsTest::configPrecedenceOfProviderUserAndTimeout()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, provider);
    QFETCH(QByteArray, user);
    // Both providers live on one server and differ by path. The config names the second of them,
    // so a program that ignored the key and took the first entry would be caught.
    const QString first = m_server.url(u"ocs/v1/"_s).toString();
    const QString second = m_server.url(u"ocs/v2/"_s).toString();
    const QString files = writeFile(m_dir.filePath(u"two.xml"_s),
                                    providersXml({{u"first"_s, first}, {u"second"_s, second}}));
    // The timeout of the file does not read as a number: only a command line that gives one
    // runs at all.
    const bool timeoutGiven = arguments.contains(u"--timeout"_s);
    // malformedConfigLine() shows that "timeout = soon" alone ends a run with status 2. The rows
    // that pass --timeout 20 have to succeed in spite of it, which proves that the command line
    // replaces the file's value before that is read as a number.
    const QByteArray timeout = timeoutGiven ? "soon" : "20";
    // The user line is indented and has no spaces around its equals sign on purpose, so these rows
    // also check that the parser accepts this form.
    const QString home = configHome(
        u"settings"_s, "providers = " + files.toUtf8() + "\nprovider = " + second.toUtf8() +
                           "\n  user=mara\ntimeout = " + timeout + "\n");
    for (QString &argument : arguments) {
        if (argument.startsWith(u'@')) {
            argument = m_server.url(argument.mid(1)).toString();
        }
    }
    // A row that puts options after the command brings the command itself; for the others it is
    // added after their options.
    if (!arguments.contains(u"vote"_s)) {
        arguments << u"vote"_s;
    }
    m_server.clearRoutes();
    // The server is shared by the rows, and lastRequest() below must not return a request left
    // over from an earlier one.
    m_server.clearRequests();
    // Both providers answer the vote, so a wrong choice of provider shows in the compared
    // addresses rather than as a request that found no route.
    m_server.route("/ocs/v1/content/vote/77", HttpResponse::ocs(QByteArray()));
    m_server.route("/ocs/v2/content/vote/77", HttpResponse::ocs(QByteArray()));
    m_server.requireBasicAuth("/ocs/", user, "quill-password");
    const Run run =
        runSorvane(QStringList{u"--json"_s} + arguments + QStringList{u"77"_s, u"80"_s},
                   {u"XDG_CONFIG_HOME="_s + home, u"SORVANE_PASSWORD=quill-password"_s});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(run.json().value(u"provider"_s).toString(), m_server.url(provider).toString());
    // The first request meets the challenge, the second carries the credentials.
    QCOMPARE(m_server.lastRequest().path, u"/%1content/vote/77"_s.arg(provider).toUtf8());
    // Basic authentication sends the user and password joined by a colon in base64. The check
    // therefore covers the user chosen from file or command line along with the password from the
    // environment.
    QCOMPARE(m_server.lastRequest().header("Authorization"),
             "Basic " + QByteArray(user + ":quill-password").toBase64());
}

void CliConventionsTest::malformedConfigLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("no equals sign")
        << QByteArray("timeout 30") << u"expected 'key = value', not 'timeout 30'"_s;
    QTest::newRow("no key") << QByteArray("= 30") << u"expected 'key = value', not '= 30'"_s;
    QTest::newRow("unknown key")
        << QByteArray("colour = always")
        << u"unknown key 'colour'; the keys are providers, provider, user, timeout, cache"_s;
    QTest::newRow("timeout not a number")
        << QByteArray("timeout = soon")
        << u"timeout takes a number from 0 to 2147483647, not 'soon'"_s;
    QTest::newRow("provider not a URL")
        << QByteArray("provider = http://[::1") << u"provider takes an http(s) URL"_s;
}

void CliConventionsTest::malformedConfigLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, message);
    // A comment and an empty line come first, so the faulty line is the third. The ":3:" expected
    // below shows that skipped lines are counted and that the number agrees with an editor's.
    const QString home = configHome(u"malformed"_s, "# sorvane settings\n\n" + line + "\n");
    const Run run = m_demo.run({u"categories"_s}, {u"XDG_CONFIG_HOME="_s + home});
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    // One line and no usage text after it, so the file position is not lost among other output.
    QCOMPARE(run.errLines().size(), 1);
    const QString where = home + u"/sorvane/config:3: "_s;
    QVERIFY2(run.err.startsWith(u"sorvane: "_s + where), qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The help does not depend on the file.
    QCOMPARE(runSorvane({u"--help"_s}, {u"XDG_CONFIG_HOME="_s + home}).status, 0);
}

void CliConventionsTest::downloadProgressOnTerminal_data()
{
    QTest::addColumn<int>("columns");
    QTest::newRow("40 columns") << 40;
    QTest::newRow("80 columns") << 80;
    QTest::newRow("200 columns") << 200;
}

void CliConventionsTest::downloadProgressOnTerminal()
{
    QFETCH(int, columns);
    // The width is part of the name, so each row downloads to a new file and the size check below
    // cannot be met by an earlier row's download.
    const QString path = m_dir.filePath(u"progress-%1.bin"_s.arg(columns));
    // Starts as a failure because runOnTerminal() leaves it alone when there is no
    // pseudo-terminal.
    int status = -1;
    const QString shown =
        QString::fromUtf8(runOnTerminal({u"--providers"_s, m_demo.providers(), u"download"_s,
                                         u"1001"_s, u"1"_s, u"--output"_s, path},
                                        columns, &status));
    QCOMPARE(status, 0);
    QVERIFY(QFileInfo(path).size() > 0);
    // Each redraw starts at the line's start and ends by clearing the rest of it.
    QStringList frames = shown.split(u'\r', Qt::SkipEmptyParts);
    // The program's closing line feed reaches the master as \r\n, so the split at \r leaves a last
    // piece with only \n in it. It is dropped here, or it would be taken for the summary.
    frames.removeIf([](const QString &frame) { return frame.trimmed().isEmpty(); });
    // At least one frame from the running download and the summary; with fewer the loop below
    // would have nothing to check.
    QVERIFY2(frames.size() >= 2, qPrintable(shown));
    // At most one decimal: "312 KiB/s" and "1.4 MiB/s" fit, "1.45 MiB/s" does not.
    const QString speed = u"\\d+(\\.\\d)? (B|KiB|MiB|GiB)/s"_s;
    // Before the size is known a frame shows the time spent instead of the time left.
    const QRegularExpression running(u"^(\\[[# ]+\\] )?( *\\d+% )?.*, "_s + speed +
                                     u", ((\\d+:\\d\\d|--:--) left|\\d+:\\d\\d)\\x1b\\[K$"_s);
    // The pattern for running frames also accepts those that show only the time spent, so this
    // makes sure that the time left appeared at least once.
    QVERIFY2(shown.contains(u" left\x1b[K"_s), qPrintable(shown));
    // The bar is optional because a narrow terminal may have no room for it. Where it is shown it
    // has to be full, with no blanks inside, and the time is now the total, as in "in 0:03".
    const QRegularExpression complete(u"^(\\[#+\\] )?100% .*, "_s + speed +
                                      u", in \\d+:\\d\\d\\x1b\\[K$"_s);
    // The last frame sums up, and the line ends.
    QVERIFY2(shown.endsWith(u"\x1b[K\r\n"_s), qPrintable(shown));
    // Taking the summary off the list leaves only the frames of the running download for the loop.
    const QString summary = frames.takeLast().trimmed();
    for (const QString &frame : std::as_const(frames)) {
        QVERIFY2(running.match(frame).hasMatch(), qPrintable(frame));
        // The 3 stands for the characters of the clearing sequence (escape, bracket, K), which
        // take up no room on the screen. The rest must be shorter than the width, so 39 characters
        // at most for 40 columns. A line that wrapped could not be redrawn, as \r returns only to
        // the start of the row the cursor is on.
        QVERIFY2(frame.size() - 3 < columns, qPrintable(frame));
    }
    QVERIFY2(complete.match(summary).hasMatch(), qPrintable(summary));
    QVERIFY2(summary.size() - 3 < columns, qPrintable(summary));
}

// Runs the class with a QCoreApplication, so no display is needed. The moc file included after it
// holds the code for Q_OBJECT, which a class defined in a .cpp file has to include itself.
QTEST_GUILESS_MAIN(CliConventionsTest)
#include "tst_cli_conventions.moc"
