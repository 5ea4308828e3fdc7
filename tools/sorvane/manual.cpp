// What the program says about itself beyond one command's --help: the texts of the program's
// --help, the shell completion scripts and the manual page. All of them are written from the
// command table that main() builds, so a command group added there appears in each.

#include "manual.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

// One-letter names get a single dash and longer ones two, as they are typed: the names h and help
// give -h and --help.
QStringList optionNames(const QCommandLineOption &option)
{
    QStringList names;
    for (const QString &name : option.names()) {
        names.append((name.size() == 1 ? u"-"_s : u"--"_s) + name);
    }
    return names;
}

// Keeps the order of the options and drops those flagged HiddenFromHelp. The help rows, the option
// lists of the manual page and the global part of the completion scripts pass through here.
QList<QCommandLineOption> shown(const QList<QCommandLineOption> &options)
{
    QList<QCommandLineOption> result;
    for (const QCommandLineOption &option : options) {
        if (!(option.flags() & QCommandLineOption::HiddenFromHelp)) {
            result.append(option);
        }
    }
    return result;
}

// The options of a command as its --help lists them.
QList<QCommandLineOption> commandOptions(const Command &command)
{
    // The help option is appended here, so whatever is built on this list names it after the
    // command's own options.
    return command.options + QList<QCommandLineOption>{helpOption()};
}

// What the command line takes after the command: its options, then the global ones that no
// option of the command shadows.
QList<QCommandLineOption> optionsAfter(const Command &command,
                                       const QList<QCommandLineOption> &global)
{
    QList<QCommandLineOption> options = commandOptions(command);
    // Short and long names are collected alike, since one shared name is enough for a clash.
    QStringList taken;
    for (const QCommandLineOption &option : options) {
        taken += option.names();
    }
    for (const QCommandLineOption &option : global) {
        const QStringList names = option.names();
        // A global option goes in whole or not at all. If the command has -o and --output while a
        // global option has -o and --other, the clash on o drops --other as well.
        if (std::none_of(names.cbegin(), names.cend(),
                         [&taken](const QString &name) { return taken.contains(name); })) {
            options.append(option);
        }
    }
    return options;
}

// The value name alone decides whether a shell completes file names. The test is case-sensitive
// and looks anywhere in the name, so FILE, [FILE] and FILE_OR_URL match, but file does not.
bool takesFile(const QString &valueName) { return valueName.contains(u"FILE"_s); }

// The words that an argument such as "search|ID" or "bash|zsh" stands for: its lower-case
// alternatives, and for a placeholder such as "TYPE" the words of the command's Choices.
QStringList argumentWords(const Command &command, const QString &argument)
{
    QString bare = argument;
    // Brackets and dots only mark an argument as optional or repeated and are no part of a word:
    // [search|ID] becomes search|ID, which splits into search and ID.
    bare.remove(u'[').remove(u']').remove(u"..."_s);
    QStringList words;
    for (const QString &word : bare.split(u'|')) {
        if (word.isEmpty()) {
            continue;
        }
        // A word equal to its own lower-case form is taken literally. From search|ID, search is
        // added as it stands, while ID is looked up as a placeholder and may add nothing.
        if (word == word.toLower()) {
            words.append(word);
        } else {
            words += choiceWords(command, word);
        }
    }
    return words;
}

// The words of an option that takes a closed set, under whichever of its names.
QStringList optionWords(const Command &command, const QCommandLineOption &option)
{
    // The choices may be found under one name and not under another, so each is tried, without its
    // dashes, and the first that yields words wins. An empty result means that no closed set is
    // known.
    for (const QString &name : option.names()) {
        if (const QStringList words = choiceWords(command, name); !words.isEmpty()) {
            return words;
        }
    }
    return {};
}

// Cuts at the first full stop that a blank follows: "List items. Newest first." gives "List
// items". Without such a stop the whole text is used, less a final full stop, so the stop in
// file.xml cuts nothing.
QString firstSentence(const QString &text)
{
    const qsizetype end = text.indexOf(u". "_s);
    QString sentence = end < 0 ? text : text.left(end);
    if (sentence.endsWith(u'.')) {
        sentence.chop(1);
    }
    return sentence;
}

// --- bash ---

QString bashScript(const QList<Command> &commands, const QList<QCommandLineOption> &global)
{
    const auto words = [](const QList<QCommandLineOption> &options) {
        QStringList all;
        for (const QCommandLineOption &option : options) {
            all += optionNames(option);
        }
        return all.join(u' ');
    };
    // Names of the options that take a value, with their dashes because the script compares them
    // with the typed words. An empty value name marks a plain switch. With filesOnly, only values
    // that takesFile() accepts count.
    const auto valued = [](const QList<QCommandLineOption> &options, bool filesOnly) {
        QStringList all;
        for (const QCommandLineOption &option : options) {
            if (!option.valueName().isEmpty() && (!filesOnly || takesFile(option.valueName()))) {
                all += optionNames(option);
            }
        }
        return all;
    };
    QStringList names{u"help"_s};
    // Starts with the global file options, because they can also stand before the command, where
    // no command's list applies.
    QStringList files = valued(global, true);
    QString optionCases;
    QString valueCases;
    QString argumentCases;
    for (const Command &command : commands) {
        names.append(command.name);
        const QList<QCommandLineOption> options = optionsAfter(command, global);
        files += valued(options, true);
        // One branch of the script's first case block: once the command is known, these two lists
        // replace the global ones that the script starts with.
        optionCases += u"    %1) options='%2'; values='%3' ;;\n"_s.arg(
            command.name, words(options), valued(options, false).join(u' '));
        for (const QCommandLineOption &option : options) {
            // The branches are keyed by command and option, so the same option can offer different
            // words under two commands. Each spelling needs its own branch, as the script matches
            // the word before the cursor exactly.
            if (const QStringList choices = optionWords(command, option); !choices.isEmpty()) {
                for (const QString &name : optionNames(option)) {
                    valueCases +=
                        u"        %1:%2) COMPREPLY=($(compgen -W '%3' -- \"$cur\")) ;;\n"_s.arg(
                            command.name, name, choices.join(u' '));
                }
            }
        }
        // The index counts from 0 like the script's n, the number of arguments already typed after
        // the command. For `sorvane completion` with the cursor on the next word, n is 0 and the
        // branch completion:0 applies.
        for (qsizetype i = 0; i < command.arguments.size(); ++i) {
            const QString &argument = command.arguments.at(i);
            // File names take precedence over a word list. The compopt call makes bash treat the
            // matches as file names, for example by adding a slash to folders; its error output is
            // dropped so that it cannot disturb the prompt.
            if (takesFile(argument)) {
                argumentCases += u"    %1:%2) compopt -o filenames 2>/dev/null; "
                                 u"COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"_s.arg(command.name)
                                     .arg(i);
            } else if (const QStringList choices = argumentWords(command, argument);
                       !choices.isEmpty()) {
                // The words go in last, so that no later arg() call can take a percent sign in
                // them for a place marker.
                argumentCases += u"    %1:%2) COMPREPLY=($(compgen -W '%3' -- \"$cur\")) ;;\n"_s
                                     .arg(command.name)
                                     .arg(i)
                                     .arg(choices.join(u' '));
            }
        }
    }
    // The global options are collected again with each command, so their names repeat. One list
    // serves the whole script, and it is consulted only after the branches for closed sets, which
    // therefore win.
    files.removeDuplicates();
    const QStringList globalValues = valued(global, false);
    // The script's first loop finds the command, the second counts its arguments in n. Both skip
    // the word after an option listed as taking a value: in `sorvane --timeout 5 search`, 5 would
    // otherwise pass for the command. If the word before the cursor awaits a value, the function
    // offers only words or files for it and returns, so no command or option appears in its place.
    // The markers follow the order of the arguments below, not their place in the text: %7 stands
    // before %6.
    return u"# bash completion for sorvane, written by 'sorvane completion bash' from the\n"
           u"# program's command table. Load it with: source <(sorvane completion bash)\n"
           u"_sorvane()\n"
           u"{\n"
           u"    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           u"    local commands='%1'\n"
           u"    local global='%2'\n"
           u"    local global_values='%3'\n"
           u"    local files='%4'\n"
           u"    local command= i n=0\n"
           u"    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           u"        case \" $global_values \" in\n"
           u"        *\" ${COMP_WORDS[i]} \"*) ((i++)); continue ;;\n"
           u"        esac\n"
           u"        case ${COMP_WORDS[i]} in\n"
           u"        -*) ;;\n"
           u"        *) command=${COMP_WORDS[i]}; break ;;\n"
           u"        esac\n"
           u"    done\n"
           u"    local options=$global values=$global_values\n"
           u"    case $command in\n"
           u"%5"
           u"    esac\n"
           u"    for ((i++; i < COMP_CWORD; i++)); do\n"
           u"        case \" $values \" in\n"
           u"        *\" ${COMP_WORDS[i]} \"*) ((i++)); continue ;;\n"
           u"        esac\n"
           u"        case ${COMP_WORDS[i]} in\n"
           u"        -*) ;;\n"
           u"        *) ((n++)) ;;\n"
           u"        esac\n"
           u"    done\n"
           u"    case \" $values \" in\n"
           u"    *\" $prev \"*)\n"
           u"        case $command:$prev in\n"
           u"%7"
           u"        *)\n"
           u"            case \" $files \" in\n"
           u"            *\" $prev \"*) compopt -o filenames 2>/dev/null; "
           u"COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
           u"            esac ;;\n"
           u"        esac\n"
           u"        return ;;\n"
           u"    esac\n"
           u"    if [[ $cur == -* ]]; then\n"
           u"        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           u"        return\n"
           u"    fi\n"
           u"    if [[ -z $command ]]; then\n"
           u"        COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n"
           u"        return\n"
           u"    fi\n"
           u"    case $command:$n in\n"
           u"    help:0) COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\")) ;;\n"
           u"%6"
           u"    esac\n"
           u"}\n"
           u"complete -F _sorvane sorvane\n"_s.arg(names.join(u' '), words(global),
                                                   globalValues.join(u' '), files.join(u' '),
                                                   optionCases, argumentCases, valueCases);
}

// --- zsh ---

// A text inside a single-quoted word of the script.
QString zshQuoted(const QString &text)
{
    // A single-quoted shell word cannot contain a single quote, not even an escaped one. The word
    // is closed, an escaped quote added and the word reopened: provider's becomes provider'\''s.
    QString result = text;
    return result.replace(u"'"_s, u"'\\''"_s);
}

// An option's description inside the brackets of an _arguments spec.
QString zshDescription(const QString &text)
{
    QString result = firstSentence(text);
    // Brackets end the description, a colon would read as the start of the value's message.
    result.replace(u"\\"_s, u"\\\\"_s).replace(u"["_s, u"\\["_s).replace(u"]"_s, u"\\]"_s);
    // The colon with a blank must be replaced first, or the second step would already have escaped
    // it: "Order: a:b" becomes "Order - a\:b". Quoting for the shell comes last, as it wraps the
    // finished text.
    result.replace(u": "_s, u" - "_s).replace(u":"_s, u"\\:"_s);
    return zshQuoted(result);
}

// The specs of `options`; those that take a closed set among the Choices of `command` complete
// its words.
QString zshOptionSpecs(const QList<QCommandLineOption> &options, const QString &indent,
                       const Command *command = nullptr)
{
    QString specs;
    for (const QCommandLineOption &option : options) {
        // Without a command there is nothing to look choices up in, so the global list used before
        // the command completes only file names.
        const QStringList choices = command ? optionWords(*command, option) : QStringList();
        // A single blank as the action tells _arguments that a value is required but cannot be
        // completed; zsh then shows the message alone.
        QString action = u" "_s;
        if (!choices.isEmpty()) {
            action = u'(' + zshQuoted(choices.join(u' ')) + u')';
        } else if (takesFile(option.valueName())) {
            action = u"_files"_s;
        }
        for (const QString &name : optionNames(option)) {
            // The star lets the option be given more than once. Without it zsh would stop offering
            // the option after its first use.
            QString spec = u'*' + name;
            if (!option.valueName().isEmpty()) {
                // The size includes the dashes, so 2 means a short name such as -o, whose value is
                // the next word. For a long name the equals sign allows both --output=x and
                // --output x. With the value name FILE the specs end in ]:FILE:_files.
                spec += (name.size() > 2 ? u"="_s : QString()) + u'[' +
                        zshDescription(option.description()) + u"]:"_s + option.valueName() + u':' +
                        action;
            } else {
                spec += u'[' + zshDescription(option.description()) + u']';
            }
            specs += indent + u'\'' + spec + u"'\n"_s;
        }
    }
    return specs;
}

QString zshArgumentSpecs(const Command &command, const QString &indent)
{
    QString specs;
    for (const QString &argument : command.arguments) {
        const bool optional = argument.startsWith(u'[');
        const bool rest = argument.contains(u"..."_s);
        QString message = argument;
        // The message shown for the argument is its bare name; the brackets and dots are expressed
        // by the prefix of the spec instead.
        message.remove(u'[').remove(u']').remove(u"..."_s);
        const QStringList choices = argumentWords(command, argument);
        QString action = u" "_s;
        if (takesFile(argument)) {
            action = u"_files"_s;
        } else if (!choices.isEmpty()) {
            action = u'(' + choices.join(u' ') + u')';
        }
        // A repeated argument takes the star even when it is optional too, since the star already
        // allows none at all. So [FILE]... gives *:FILE:_files, [FILE] gives ::FILE:_files and
        // FILE gives :FILE:_files.
        const QString prefix = rest ? u"*:"_s : optional ? u"::"_s : u":"_s;
        specs += indent + u'\'' + prefix + zshQuoted(message) + u':' + action + u"'\n"_s;
    }
    return specs;
}

QString zshScript(const QList<Command> &commands, const QList<QCommandLineOption> &global)
{
    QString list = u"        'help:Show the help of the program or of one command'\n"_s;
    QString cases;
    for (const Command &command : commands) {
        // Works on a copy because replace() changes the string in place, and the case label below
        // needs the name unescaped. In the list for _describe the first plain colon separates the
        // name from its summary.
        QString name = command.name;
        list += u"        '"_s + zshQuoted(name.replace(u":"_s, u"\\:"_s)) + u':' +
                zshQuoted(command.summary) + u"'\n"_s;
        cases += u"        (%1)\n            _arguments \\\n"_s.arg(command.name);
        QString specs =
            zshOptionSpecs(optionsAfter(command, global), u"                "_s, &command) +
            zshArgumentSpecs(command, u"                "_s);
        // Drops the last line break so that the replacement below puts a continuation backslash
        // between the specs but not after the last one, where `&& ret=0` has to follow on the same
        // line.
        specs.chop(1);
        cases += specs.replace(u"\n"_s, u" \\\n"_s) + u" && ret=0 ;;\n"_s;
    }
    QString globalSpecs = zshOptionSpecs(global, u"        "_s);
    // The first _arguments call handles the global options and sets the state; with `*::` zsh
    // narrows the words to the command and what follows it, so the inner call sees only that part.
    // The ending covers both ways of loading: as an autoloaded function the file's body runs as
    // _sorvane and must call the function just defined, while a sourced file only registers it.
    // All three texts go in with one arg() call, so percent signs in summaries are not read as
    // markers.
    return u"#compdef sorvane\n"
           u"# zsh completion for sorvane, written by 'sorvane completion zsh' from the\n"
           u"# program's command table. Save it as _sorvane in a folder of $fpath, or load it\n"
           u"# with: source <(sorvane completion zsh)\n"
           u"_sorvane() {\n"
           u"    local curcontext=$curcontext state line ret=1\n"
           u"    local -a global commands\n"
           u"    global=(\n"
           u"%1"
           u"    )\n"
           u"    commands=(\n"
           u"%2"
           u"    )\n"
           u"    _arguments -C $global ': :->command' '*:: :->argument' && ret=0\n"
           u"    case $state in\n"
           u"    (command)\n"
           u"        _describe -t commands 'sorvane command' commands && ret=0 ;;\n"
           u"    (argument)\n"
           u"        curcontext=${curcontext%:*:*}:sorvane-$line[1]:\n"
           u"        case $line[1] in\n"
           u"        (help)\n"
           u"            _describe -t commands 'sorvane command' commands && ret=0 ;;\n"
           u"%3"
           u"        esac ;;\n"
           u"    esac\n"
           u"    return ret\n"
           u"}\n"
           u"if [[ $funcstack[1] == _sorvane ]]; then\n"
           u"    _sorvane \"$@\"\n"
           u"else\n"
           u"    compdef _sorvane sorvane\n"
           u"fi\n"_s.arg(globalSpecs, list, cases);
}

// --- man ---

// Text for roff: its escape character and hyphens written out, no line that starts a request,
// characters beyond ASCII by their code point.
QString roff(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        // Escapes are produced character by character, so the backslashes written here are never
        // escaped again.
        if (c == u'\\') {
            result += u"\\e"_s;
        } else if (c == u'-') {
            result += u"\\-"_s;
        } else if (c.unicode() > 0x7e) {
            // The code is padded to four upper-case hexadecimal digits: é, 0xe9, becomes \[u00E9].
            result += u"\\[u"_s +
                      QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0') + u']';
        } else {
            result += c;
        }
    }
    // A line that begins with a full stop or an apostrophe is a request to roff and would vanish
    // from the page. The prefix \& prints nothing but moves that character away from the line's
    // start.
    if (result.startsWith(u'.') || result.startsWith(u'\'')) {
        result.prepend(u"\\&"_s);
    }
    return result;
}

QString roffRows(const HelpRows &rows, bool bold)
{
    QString text;
    for (const auto &[term, description] : rows) {
        // .TP takes the next line as the term and indents the text after it, so each must end with
        // a line break. The term is escaped before the font codes are added, or their backslashes
        // would be printed.
        text += u".TP\n"_s + (bold ? u"\\fB"_s + roff(term) + u"\\fR"_s : roff(term)) + u'\n' +
                roff(description) + u'\n';
    }
    return text;
}

QString roffOptions(const QList<QCommandLineOption> &options)
{
    QString text;
    for (const QCommandLineOption &option : shown(options)) {
        // The one-element list gives a row only for an option that is not hidden, which shown()
        // has ensured; constFirst() must not be called on an empty list. The row is copied, as the
        // list is a temporary. Only its description, with the default, is used.
        const auto [term, description] = optionRows({option}).constFirst();
        // The names and the value are set again instead of taking the row's term, because they
        // need different fonts: bold for -o, --output and italic for FILE.
        QString head = u"\\fB"_s + roff(optionNames(option).join(u", "_s)) + u"\\fR"_s;
        if (!option.valueName().isEmpty()) {
            head += u" \\fI"_s + roff(option.valueName()) + u"\\fR"_s;
        }
        text += u".TP\n"_s + head + u'\n' + roff(description) + u'\n';
    }
    return text;
}

} // namespace

QString programDescription()
{
    return u"Talks to Open Collaboration Services providers: lists their catalogue, searches and "
           u"shows content items with their downloads, comments and knowledge base, downloads "
           u"files, and publishes with an account."_s;
}

HelpRows environmentHelp()
{
    return {
        {u"SORVANE_PROVIDERS"_s,
         u"Providers files or URLs, separated by blanks, read when --providers is not given."_s},
        {u"SORVANE_PASSWORD"_s,
         u"The password for --user; when it is unset or empty the password is asked on the "
         u"terminal."_s},
        {u"XDG_CONFIG_HOME"_s,
         u"The folder of the config file sorvane/config; default ~/.config."_s},
    };
}

HelpRows configHelp()
{
    return {
        {u"$XDG_CONFIG_HOME/sorvane/config"_s,
         u"Read before each command when it exists: lines of 'key = value' with the keys "
         u"below; lines starting with '#' and blank lines are skipped, any other line is a "
         u"usage error. A command-line option wins over the environment, and both over the "
         u"file."_s},
        {u"providers = FILE_OR_URL..."_s,
         u"Providers files or URLs, separated by blanks, read when neither --providers nor "
         u"$SORVANE_PROVIDERS names one; a relative path is taken from the config file's "
         u"folder, ~/ from the home folder."_s},
        {u"provider = BASE_URL"_s, u"The provider to talk to when --provider is not given."_s},
        {u"user = NAME"_s, u"The account to log in with when --user is not given."_s},
        {u"timeout = SECONDS"_s, u"The overall limit when --timeout is not given."_s},
    };
}

// The numbers are written by hand, while main() returns the value of its Exit status. A change to
// Exit has to be repeated here.
HelpRows exitStatusHelp()
{
    return {
        {u"0"_s, u"success"_s},
        {u"1"_s, u"a local file could not be read or written, or standard output not written"_s},
        {u"2"_s, u"usage error: unknown command or option, missing or malformed argument, a "
                 u"malformed line in the config file"_s},
        {u"3"_s, u"transport error: the server is down or silent, answered with an HTTP error, or "
                 u"--timeout passed"_s},
        {u"4"_s, u"status error: the provider answered, but with a status code other than 100 (the "
                 u"message says why)"_s},
        {u"5"_s,
         u"provider problem: a providers file did not load, no provider has the base URL of "
         u"--provider, or none offers the service"_s},
        {u"6"_s, u"the provider wants credentials that are missing or that it refused"_s},
    };
}

HelpRows optionRows(const QList<QCommandLineOption> &options)
{
    HelpRows rows;
    for (const QCommandLineOption &option : shown(options)) {
        QString term = optionNames(option).join(u", "_s);
        if (!option.valueName().isEmpty()) {
            term += u' ' + option.valueName();
        }
        // A default is added to the text only when the option has one; a default of 30 appends "
        // (default: 30)", and several are joined by commas.
        QString description = option.description();
        if (!option.defaultValues().isEmpty()) {
            description += u" (default: "_s + option.defaultValues().join(u", "_s) + u')';
        }
        rows.append({term, description});
    }
    return rows;
}

// A shell added here also needs its own branch in completionScript(), which would otherwise answer
// with the bash script.
QStringList completionShells() { return {u"bash"_s, u"zsh"_s}; }

QString completionScript(const QString &shell, const QList<Command> &commands,
                         const QList<QCommandLineOption> &global)
{
    // The global options are filtered once here, so both script writers can use their list as it
    // is. Any shell name other than zsh selects bash, so an unknown name has to be refused before
    // this call.
    const QList<QCommandLineOption> options = shown(global);
    return shell == u"zsh"_s ? zshScript(commands, options) : bashScript(commands, options);
}

QString manPage(const QList<Command> &commands, const QList<QCommandLineOption> &global)
{
    // SORVANE_CLI_VERSION has to be a string literal, since it is joined with its neighbours at
    // compile time. Requests count only at the start of a line, so each piece of text must end
    // with a line break before the next one.
    QString page = u".TH SORVANE 1 \"\" \"sorvane " SORVANE_CLI_VERSION "\" \"User Commands\"\n"
                   u".SH NAME\n"
                   u"sorvane \\- a client for Open Collaboration Services providers\n"
                   u".SH SYNOPSIS\n"
                   u".B sorvane\n"
                   u"[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
                   u".br\n"
                   u".B sorvane help\n"
                   u"[\\fICOMMAND\\fR]\n"
                   u".SH DESCRIPTION\n"_s +
                   roff(programDescription()) +
                   u"\nThe global options may stand before or after the command.\n"
                   u".SH COMMANDS\n"_s;
    for (const Command &command : commands) {
        // The summary is joined to the help with a full stop, so it should not end with one
        // itself. Only the command's own options and its help option are listed here; the global
        // ones follow once under OPTIONS.
        page += u".SS \"sorvane "_s + roff(synopsis(command)) + u"\"\n"_s +
                roff(command.summary + u". "_s + command.help) + u'\n' +
                roffOptions(commandOptions(command));
        if (!command.examples.isEmpty()) {
            // .nf turns off filling, so each example keeps its own line, and .RS indents the
            // block. Both are undone after the loop, or the following sections would be set the
            // same way.
            page += u".PP\nExamples:\n.PP\n.RS 4\n.nf\n"_s;
            for (const QString &example : command.examples) {
                page += roff(example) + u'\n';
            }
            page += u".fi\n.RE\n"_s;
        }
    }
    page += u".SH OPTIONS\n"_s + roffOptions(global) + u".SH ENVIRONMENT\n"_s +
            roffRows(environmentHelp(), true) + u".SH FILES\n"_s + roffRows(configHelp(), true) +
            u".SH \"EXIT STATUS\"\n"_s + roffRows(exitStatusHelp(), true);
    return page;
}

} // namespace SorvaneCli
