/*
 * Turns the program's arguments into a command with its settings, and gives the running command
 * access to them through Invocation. parseCommandLine() parses twice: first the global options
 * before the command word, then the command's own options with the global ones they do not shadow.
 * Help, version, manual page and completion script are printed on the spot, and the line returned
 * then has no command filled in. Otherwise arguments and closed choices are checked before the
 * config file is read, and the settings follow, the command line standing before the config file.
 * Wrong usage is thrown as a Failure with Exit::Usage.
 */
#include "commandline.h"

#include "config.h"
#include "failure.h"
#include "manual.h"
#include "output.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

// The right edge of the help in columns, counted from the start of the line and so including the
// indent.
constexpr int helpWidth = 80;

} // namespace

// The one list of global options: both parsing passes, the help, the manual page and the
// completion script are built from it. The timeout has a default of 300, so its value is a number
// even when nobody gives one.
QList<QCommandLineOption> globalOptions()
{
    // Made apart from the list because its flag has to be set on the finished option.
    QCommandLineOption manual(u"help-man"_s, u"Print the manual page, in roff."_s);
    manual.setFlags(QCommandLineOption::HiddenFromHelp);
    return {
        {u"providers"_s,
         u"Read the providers file FILE_OR_URL, a path or an http(s) URL; may be repeated. "
         u"Default: the files in $SORVANE_PROVIDERS, else those of the config file, else the "
         u"library's default provider files."_s,
         u"FILE_OR_URL"_s},
        {u"provider"_s,
         u"Talk to the provider with this base URL, one that the providers files name. "
         u"Default: the first one offering the command's service."_s,
         u"BASE_URL"_s},
        {u"user"_s,
         u"Log in as NAME. The password comes from $SORVANE_PASSWORD or is asked on the "
         u"terminal, never from the command line; commands that only read ask for it only "
         u"when the provider wants credentials."_s,
         u"NAME"_s},
        {u"json"_s, u"Print one JSON document: the records' fields under \"data\" and the answer's "
                    u"status code, message and totals under \"meta\"."_s},
        {u"timeout"_s,
         u"Give up after SECONDS in all; 0 for no limit. Each transfer also gives up after 30 "
         u"seconds without data."_s,
         u"SECONDS"_s, u"300"_s},
        {u"debug"_s,
         u"Print the library's debug messages (the categories velk.sorvane.*) on stderr."_s},
        {u"cache"_s,
         u"Keep the provider's answers in an HTTP cache ($XDG_CACHE_HOME/sorvane) as the "
         u"provider allows, and ask it again only for stale ones; apart per --user. The config "
         u"key 'cache = yes' does the same."_s},
        {u"platform-plugin"_s,
         u"Use the platform plugin sorvane_telvo when it is installed, with its credential "
         u"store and its default provider files."_s},
        {{u"h"_s, u"help"_s}, u"Show this help; after a command, the command's help."_s},
        {{u"V"_s, u"version"_s}, u"Show the program's version."_s},
        manual,
    };
}

// The result is empty when the command has no set of that name. Open sets are returned too,
// although checkChoices() does not enforce them.
QStringList choiceWords(const Command &command, const QString &name)
{
    for (const Choices &choices : command.choices) {
        if (choices.name == name) {
            return choices.words;
        }
    }
    return {};
}

// Serves the text of a command's help only. While parsing, --help after a command is recognised
// through the global option of the same names.
QCommandLineOption helpOption() { return {{u"h"_s, u"help"_s}, u"Show this help."_s}; }

// The job command gives "job [OPTIONS] ID", and build, which has no options of its own, gives
// "build PROJECT-ID SERVICE-ID TARGET". Global options do not count here.
QString synopsis(const Command &command)
{
    QString text = command.name;
    if (!command.options.isEmpty()) {
        text += u" [OPTIONS]"_s;
    }
    if (!command.arguments.isEmpty()) {
        text += u' ' + command.arguments.join(u' ');
    }
    return text;
}

namespace {

// The commands about the program itself. They have no run function: parseCommandLine() answers
// them, as it answers --help, with the whole command table at hand.
QList<Command> programCommands()
{
    Command completion;
    completion.name = u"completion"_s;
    // A single required argument whose name spells out the shells, so the usage line shows the
    // possible values.
    completion.arguments = {completionShells().join(u'|')};
    completion.summary = u"Print a shell completion script"_s;
    completion.help = u"Writes a script for bash or zsh that completes the commands, their "
                      u"options and the global options. Load it in the shell's startup file."_s;
    completion.service = Service::None;
    completion.readOnly = true;
    completion.examples = {
        u"source <(sorvane completion bash)"_s,
        u"sorvane completion zsh > \"${fpath[1]}/_sorvane\""_s,
    };
    return {completion};
}

// Breaks text into lines of at most `width` columns, each after `indent` blanks but the first.
QString wrapped(const QString &text, qsizetype indent, qsizetype width)
{
    QString result;
    // Starts at the indent, not at 0, because the caller has already filled the line up to there.
    qsizetype column = indent;
    // Runs of blanks count as one, since empty parts are skipped.
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. With width 80 and column 74, a word of 5 ends at 80
        // and fits, while one of 6 would reach 81 and moves to the next line. The first word of a
        // line is exempt: a word longer than the line sticks out instead of leaving an empty line
        // before it.
        if (column > indent && column + 1 + word.size() > width) {
            result += u'\n' + QString(indent, u' ');
            column = indent;
        } else if (column > indent) {
            result += u' ';
            ++column;
        }
        result += word;
        column += word.size();
    }
    return result;
}

// Two columns: the terms, and their texts wrapped beside them.
QString twoColumns(const QList<std::pair<QString, QString>> &rows)
{
    qsizetype width = 0;
    for (const auto &row : rows) {
        width = std::max(width, row.first.size());
    }
    // Caps the first column so that one long term does not squeeze all the texts. With the cap
    // reached, the texts begin after 2 + 28 + 2 = 32 columns; with a longest term of 12, after 16.
    width = std::min<qsizetype>(width, 28);
    const qsizetype indent = 2 + width + 2;
    QString text;
    for (const auto &[term, description] : rows) {
        QString line = u"  "_s + term;
        // A term beyond the cap gets a line to itself, and its text starts on the next one at the
        // common indent. Shorter terms are padded: with an indent of 16, a term of 5 makes a line
        // of 7 and gets 9 blanks.
        if (term.size() > width) {
            line += u'\n' + QString(indent, u' ');
        } else {
            line += QString(indent - line.size(), u' ');
        }
        text += line + wrapped(description, indent, helpWidth) + u'\n';
    }
    return text;
}

QString optionsText(const QList<QCommandLineOption> &options)
{
    return twoColumns(optionRows(options));
}

// Qt ends its parser errors with a full stop; ours add a hint after them.
QString parserError(const QCommandLineParser &parser)
{
    QString text = parser.errorText();
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

// The stream is a temporary, so it is flushed as the statement ends and the text is out before
// anything that follows.
void printText(const QString &text) { QTextStream(stdout) << text; }

// Unlike synopsis(), the terms leave out "[OPTIONS]", which keeps the first column of the command
// list short.
void printProgramHelp(const QList<Command> &commands)
{
    QList<std::pair<QString, QString>> list;
    for (const Command &command : commands) {
        list.append(
            {command.name +
                 (command.arguments.isEmpty() ? QString() : u' ' + command.arguments.join(u' ')),
             command.summary});
    }
    printText(u"Usage: sorvane [OPTIONS] COMMAND [ARGUMENTS]\n\n"_s +
              wrapped(programDescription(), 0, helpWidth) + u"\n\nCommands:\n"_s +
              twoColumns(list) + u"\nOptions:\n"_s + optionsText(globalOptions()) +
              u"\nEnvironment:\n"_s + twoColumns(environmentHelp()) + u"\nConfig file:\n"_s +
              twoColumns(configHelp()) + u"\nExit status:\n"_s + twoColumns(exitStatusHelp()) +
              u"\nRun 'sorvane COMMAND --help' or 'sorvane help COMMAND' for the options of one "
              u"command.\n"_s);
}

void printCommandHelp(const Command &command)
{
    QString text = u"Usage: sorvane "_s + synopsis(command) + u"\n\n"_s +
                   wrapped(command.summary + u". "_s + command.help, 0, helpWidth) + u'\n';
    // A copy, because the help option belongs in the text but not in the command's own list.
    QList<QCommandLineOption> options = command.options;
    options.append(helpOption());
    text += u"\nOptions:\n"_s + optionsText(options) +
            u"\nThe global options (sorvane --help) may stand before or after the command.\n"_s;
    // Last, where a reader who scrolled past the options looks first.
    if (!command.examples.isEmpty()) {
        text += u"\nExamples:\n"_s;
        for (const QString &example : command.examples) {
            text += u"  "_s + example + u'\n';
        }
    }
    printText(text);
}

// The pointer leads into the list that was passed, so the list must outlive it unchanged.
// parseCommandLine() also relies on this when it works out the command's position.
const Command *findCommand(const QList<Command> &commands, const QString &name)
{
    const auto it = std::find_if(commands.cbegin(), commands.cend(),
                                 [&name](const Command &command) { return command.name == name; });
    if (it == commands.cend()) {
        throw Failure{Exit::Usage, u"unknown command '%1' (see sorvane --help)"_s.arg(name)};
    }
    return &*it;
}

void checkArgumentCount(const Command &command, const QStringList &given)
{
    // A name that starts with a bracket is optional, and one that contains "..." takes any number
    // of words. For "PROJECT-ID NAME [DATA]" two are required; with one given, the argument at
    // index 1, NAME, is reported as missing. This works because required arguments come first.
    qsizetype required = 0;
    bool unlimited = false;
    for (const QString &argument : command.arguments) {
        required += argument.startsWith(u'[') ? 0 : 1;
        unlimited = unlimited || argument.contains(u"..."_s);
    }
    if (given.size() < required) {
        throw Failure{Exit::Usage,
                      u"%1: missing argument %2 (usage: sorvane %3)"_s.arg(
                          command.name, command.arguments.at(given.size()), synopsis(command))};
    }
    // The first word beyond the declared arguments is the one named in the message.
    if (!unlimited && given.size() > command.arguments.size()) {
        throw Failure{Exit::Usage,
                      u"%1: unexpected argument '%2' (usage: sorvane %3)"_s.arg(
                          command.name, given.at(command.arguments.size()), synopsis(command))};
    }
    // An empty id would name the whole collection, or nothing, depending on the provider; it
    // is never what was meant.
    for (qsizetype i = 0; i < std::min(given.size(), command.arguments.size()); ++i) {
        // An optional argument may be empty. Only words that have a declared argument at their
        // position are looked at, so the further words of a "..." argument are not checked.
        if (given.at(i).isEmpty() && !command.arguments.at(i).startsWith(u'[')) {
            throw Failure{Exit::Usage,
                          u"%1: %2 may not be empty (usage: sorvane %3)"_s.arg(
                              command.name, command.arguments.at(i), synopsis(command))};
        }
    }
}

// An http(s) URL that does not parse is a typo on the command line, not a provider problem.
void checkUrl(const QString &text, const QString &what, bool required)
{
    // Without required, a text that is no web address is taken for a path and accepted here; with
    // it, anything but an http(s) URL is refused.
    const bool web = text.startsWith(u"http://"_s, Qt::CaseInsensitive) ||
                     text.startsWith(u"https://"_s, Qt::CaseInsensitive);
    if (!web && !required) {
        return;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!web || !url.isValid() || url.host().isEmpty()) {
        throw Failure{Exit::Usage,
                      u"%1 takes an http(s) URL, not '%2' (see sorvane --help)"_s.arg(what, text)};
    }
}

// A word outside a closed set is refused before the command sends anything or asks for a
// password.
void checkChoices(const Command &command, const QCommandLineParser &parser)
{
    for (const Choices &choices : command.choices) {
        // A set of choices may belong to something other than an option of this command. That is
        // found out before isSet() is called, because QCommandLineParser warns when asked about an
        // option it does not know.
        const bool option = std::any_of(command.options.cbegin(), command.options.cend(),
                                        [&choices](const QCommandLineOption &own) {
                                            return own.names().contains(choices.name);
                                        });
        if (choices.open || !option || !parser.isSet(choices.name)) {
            continue;
        }
        // Of an option given several times, this is the last value, the same one that
        // Invocation::choice() returns.
        const QString value = parser.value(choices.name);
        if (choices.words.contains(value)) {
            continue;
        }
        QString list = choices.words.join(u", "_s);
        // Turns "a, b, c" into "a, b or c" for the message. A single word has no comma to replace.
        if (choices.words.size() > 1) {
            list.replace(list.lastIndexOf(u", "_s), 2, u" or "_s);
        }
        throw Failure{Exit::Usage, u"%1: --%2 takes %3, not '%4'"_s.arg(command.name, choices.name,
                                                                        list, value)};
    }
}

uint parseNumber(const QString &text, uint maximum, const QString &what)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // toUInt() also fails on an empty text, a negative number and one too large for the type, so
    // all of these get the same message as a value above the maximum.
    if (!ok || value > maximum) {
        throw Failure{Exit::Usage, u"%1 takes a number from 0 to %2, not '%3'"_s.arg(
                                       what, QString::number(maximum), text)};
    }
    return value;
}

} // namespace

Invocation::Invocation(const Command &command, const QCommandLineParser &parser, Session &session,
                       Output &output)
    : m_command(command), m_parser(parser), m_session(session), m_output(output)
{}

// Uses the service that the command's table entry declares.
Sorvane::Provider Invocation::provider() { return provider(m_command.service); }

Sorvane::Provider Invocation::provider(Service service)
{
    Sorvane::Provider provider = m_session.provider(service);
    // Tells the output which provider is being used before the command makes its request, so this
    // must not be left out by code that asks the session for a provider directly.
    m_output.setProvider(provider.baseUrl().toString());
    return provider;
}

void Invocation::print(const Report &report) { m_output.print(report); }

QString Invocation::argument(qsizetype index) const
{
    // An index past the end gives an empty string, so commands can ask for an optional argument
    // without counting first.
    return m_parser.positionalArguments().value(index);
}

QStringList Invocation::arguments(qsizetype from) const
{
    return m_parser.positionalArguments().mid(from);
}

uint Invocation::numberArgument(qsizetype index, uint maximum) const
{
    // The message names the argument as the command table spells it.
    return parseNumber(argument(index), maximum, m_command.arguments.value(index));
}

bool Invocation::isSet(const QString &option) const { return m_parser.isSet(option); }

QString Invocation::value(const QString &option) const { return m_parser.value(option); }

QStringList Invocation::values(const QString &option) const { return m_parser.values(option); }

QStringList Invocation::list(const QString &option) const
{
    QStringList result;
    // Repeating the option and separating with commas can be mixed: "a,b" followed by "c" gives a,
    // b and c. Empty parts, as in "a,,b", are dropped.
    for (const QString &value : m_parser.values(option)) {
        result += value.split(u',', Qt::SkipEmptyParts);
    }
    return result;
}

QString Invocation::required(const QString &option) const
{
    // An option given with an empty value counts as missing.
    if (!m_parser.isSet(option) || m_parser.value(option).isEmpty()) {
        usageError(u"--%1 is required"_s.arg(option));
    }
    return m_parser.value(option);
}

uint Invocation::number(const QString &option, uint maximum) const
{
    // An option that is neither given nor has a default yields an empty text, which is refused as
    // no number; callers test isSet() first when it may be left out.
    return parseNumber(m_parser.value(option), maximum, u"--"_s + option);
}

QString Invocation::choice(const QString &option) const
{
    // parseCommandLine() has checked the value against the words.
    return m_parser.isSet(option) ? m_parser.value(option) : QString();
}

// Does not return, and the commands rely on that: they go on after a call as if the condition had
// been ruled out.
void Invocation::usageError(const QString &message) const
{
    // The output names the command before every message.
    throw Failure{Exit::Usage, message};
}

CommandLine parseCommandLine(const QStringList &arguments, const QList<Command> &commands)
{
    const QList<QCommandLineOption> global = globalOptions();
    QCommandLineParser before;
    // Stops at the first word that is no option and leaves the rest unparsed. In "sorvane --json
    // project edit 2 --version 0.9.1" this pass sees only --json, and --version is left for the
    // command, whose option it is.
    before.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    before.addOptions(global);
    if (!before.parse(arguments)) {
        throw Failure{Exit::Usage, parserError(before) + u" (see sorvane --help)"_s};
    }

    // The commands of every group, then those about the program itself, which are answered here.
    const QList<Command> table = commands + programCommands();
    // Returned as it stands wherever the request is answered by printing; command and parser are
    // filled in only at the end.
    CommandLine line;
    const auto printVersion = [] { printText(u"sorvane " SORVANE_CLI_VERSION "\n"_s); };
    if (before.isSet(u"version"_s)) {
        printVersion();
        return line;
    }
    if (before.isSet(u"help-man"_s)) {
        // The build writes the installed manual page with this.
        printText(manPage(table, global));
        return line;
    }
    QStringList rest = before.positionalArguments();
    // "help" is no entry of the table, so it is caught before the search for a command. Words
    // after the second are ignored.
    if (!rest.isEmpty() && rest.constFirst() == u"help"_s) {
        // "sorvane help search" is "sorvane search --help".
        if (rest.size() == 1) {
            printProgramHelp(table);
        } else {
            printCommandHelp(*findCommand(table, rest.at(1)));
        }
        return line;
    }
    if (rest.isEmpty()) {
        if (before.isSet(u"help"_s)) {
            printProgramHelp(table);
            return line;
        }
        throw Failure{Exit::Usage, u"no command given (see sorvane --help)"_s};
    }
    // Takes the command's word off, so that rest holds only its options and arguments.
    const Command &command = *findCommand(table, rest.takeFirst());
    // The position in the joined table tells the two kinds apart: the given commands come first,
    // so with 40 of them, 0 to 39 are theirs and 40 is completion.
    const qsizetype index = &command - table.constData();
    if (before.isSet(u"help"_s)) {
        printCommandHelp(command);
        return line;
    }

    // After the command, its own options and the global ones it does not shadow.
    auto after = std::make_unique<QCommandLineParser>();
    after->addOptions(command.options);
    // One shared name is enough, a short one included, since a parser cannot hold two options with
    // the same name. The command's own option wins.
    const auto shadowed = [&command](const QCommandLineOption &option) {
        return std::any_of(command.options.cbegin(), command.options.cend(),
                           [&option](const QCommandLineOption &own) {
                               const QStringList names = option.names();
                               return std::any_of(names.cbegin(), names.cend(),
                                                  [&own](const QString &name) {
                                                      return own.names().contains(name);
                                                  });
                           });
    };
    QStringList afterGlobal;
    for (const QCommandLineOption &option : global) {
        if (!shadowed(option)) {
            after->addOption(option);
            // The last name is the long one, "help" of "h" and "help"; the lookups below use long
            // names.
            afterGlobal.append(option.names().constLast());
        }
    }
    // The parser takes the first entry for the program's name and skips it, so that name is put in
    // front again.
    if (!after->parse(QStringList{arguments.constFirst()} + rest)) {
        throw Failure{Exit::Usage, command.name + u": "_s + parserError(*after) +
                                       u" (see sorvane "_s + command.name + u" --help)"_s};
    }
    // Comes before the argument checks, so that "sorvane build --help" works without the arguments
    // build requires.
    if (after->isSet(u"help"_s)) {
        printCommandHelp(command);
        return line;
    }
    // publish and edit have a --version of their own: the item's.
    if (afterGlobal.contains(u"version"_s) && after->isSet(u"version"_s)) {
        printVersion();
        return line;
    }
    checkArgumentCount(command, after->positionalArguments());
    checkChoices(command, *after);
    // Only completion gets here, and checkArgumentCount() has made sure that its one argument
    // exists.
    if (index >= commands.size()) {
        const QString shell = after->positionalArguments().constFirst();
        if (!completionShells().contains(shell)) {
            throw Failure{Exit::Usage, u"%1: the shells are %2, not '%3'"_s.arg(
                                           command.name, completionShells().join(u", "_s), shell)};
        }
        printText(completionScript(shell, table, global));
        return line;
    }

    // A global option counts on either side of the command. A name that the command shadows is
    // looked up only in front of it.
    const auto isSet = [&](const QString &name) {
        return (afterGlobal.contains(name) && after->isSet(name)) || before.isSet(name);
    };
    // The later position wins: "--timeout 10 projects --timeout 20" gives 20. When the option is
    // set nowhere, the first parser supplies the default.
    const auto value = [&](const QString &name) {
        return afterGlobal.contains(name) && after->isSet(name) ? after->value(name)
                                                                : before.value(name);
    };
    Session::Settings &settings = line.settings;
    // Files add up instead of replacing each other: those before the command come first, then
    // those after it.
    settings.providerFiles = before.values(u"providers"_s);
    if (afterGlobal.contains(u"providers"_s)) {
        settings.providerFiles += after->values(u"providers"_s);
    }
    // The environment counts only when the command line names no file; its value is a list
    // separated by blanks.
    if (settings.providerFiles.isEmpty()) {
        settings.providerFiles =
            qEnvironmentVariable("SORVANE_PROVIDERS").split(u' ', Qt::SkipEmptyParts);
    }
    for (const QString &file : std::as_const(settings.providerFiles)) {
        checkUrl(file, u"--providers"_s, false);
    }
    // The config file stands behind the command line and the environment.
    const ConfigFile config = ConfigFile::read();
    // Checked apart from the loop above so that a mistake is reported with its place in the config
    // file and not as one of --providers.
    if (settings.providerFiles.isEmpty()) {
        settings.providerFiles = config.providerFiles();
        for (const QString &file : std::as_const(settings.providerFiles)) {
            checkUrl(file, config.where(u"providers"_s), false);
        }
    }
    // Picks the command line's value over the config file's and notes in where which of them it
    // was, for error messages. With neither, the option's default comes back and where names the
    // option.
    const auto setting = [&](const QString &name, QString *where) {
        if (isSet(name) || !config.contains(name)) {
            *where = u"--"_s + name;
            return value(name);
        }
        *where = config.where(name);
        return config.value(name);
    };
    QString where;
    settings.providerUrl = setting(u"provider"_s, &where);
    // Empty means that no provider was chosen, which is allowed. where still describes this
    // setting; the next call of setting() overwrites it.
    if (!settings.providerUrl.isEmpty()) {
        checkUrl(settings.providerUrl, where, true);
    }
    settings.user = setting(u"user"_s, &where);
    const QString timeout = setting(u"timeout"_s, &where);
    // A bad number is thus blamed on --timeout or on the config file, whichever it came from. With
    // neither, the default of 300 passes through the same check.
    settings.timeout = std::chrono::seconds(parseNumber(timeout, INT_MAX, where));
    settings.platformPlugin = isSet(u"platform-plugin"_s);
    settings.storedLogin = command.storedLogin;
    settings.cache = isSet(u"cache"_s);
    // --cache can only switch the cache on, and then the config file's word is not looked at.
    // Without it, an unknown word is an error rather than a silent no.
    if (!settings.cache && config.contains(u"cache"_s)) {
        const QString cache = config.value(u"cache"_s);
        static const QStringList yes = {u"yes"_s, u"true"_s, u"on"_s, u"1"_s};
        static const QStringList no = {u"no"_s, u"false"_s, u"off"_s, u"0"_s};
        if (!yes.contains(cache) && !no.contains(cache)) {
            throw Failure{Exit::Usage,
                          u"%1: takes yes or no, not '%2'"_s.arg(config.where(u"cache"_s), cache)};
        }
        settings.cache = yes.contains(cache);
    }
    line.json = isSet(u"json"_s);
    line.debug = isSet(u"debug"_s);
    // Points into the caller's list, not into table, which is destroyed on return. The caller has
    // to keep its list alive as long as the line.
    line.command = &commands.at(index);
    // Moved last, because isSet and value read this parser until here.
    line.parser = std::move(after);
    return line;
}

} // namespace SorvaneCli
