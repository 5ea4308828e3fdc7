#ifndef SORVANE_CLI_COMMANDLINE_H
#define SORVANE_CLI_COMMANDLINE_H

#include "session.h"

#include <Sorvane/provider.h>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>
#include <functional>
#include <memory>

namespace SorvaneCli {

class Invocation;
class Output;
class Report;

/// The closed set of words that an option or a positional argument takes: what the shell
/// completion offers for it, and for an option what the command line accepts.
struct Choices
{
    /// The option's long name ("sort"), or the argument as Command::arguments writes it ("TYPE").
    QString name;
    QStringList words;
    /// Whether other values are taken too (a number besides the words): then the words are only
    /// offered, not checked.
    bool open = false;
};

/// One command of the program: what its --help says and the function that runs it.
struct Command
{
    QString name;
    /// The positional arguments: "ID" is required, "[ID2]" optional, "[TEXT...]" takes the rest.
    QStringList arguments;
    /// One line for the program's command list.
    QString summary;
    /// The paragraph of the command's own --help.
    QString help;
    /// Options of this command. After the command they shadow global options of the same name.
    QList<QCommandLineOption> options;
    Service service = Service::Content;
    std::function<void(Invocation &)> run;
    /// A command that only reads asks for the password of --user once the provider wants
    /// credentials, and not before; one that writes asks before its first request.
    bool readOnly = false;
    /// Command lines that show the command at work, for the EXAMPLES of its --help.
    QStringList examples = {};
    /// The values of the options and arguments that take a closed set.
    QList<Choices> choices = {};
    /// Whether the pair that `sorvane login` stored stands in for --user and its password.
    bool storedLogin = true;
};

/// The options that every command takes, before or after the command's name.
QList<QCommandLineOption> globalOptions();
/// The -h, --help that every command takes.
QCommandLineOption helpOption();
/// The words of the command's Choices for an option or argument; empty when it takes any value.
QStringList choiceWords(const Command &command, const QString &name);
/// The command's name with its options and arguments, as its usage line shows it.
QString synopsis(const Command &command);

/// A command as the command line called it, with the session it runs in. The accessors check
/// what they read and throw a usage Failure for a bad value.
class Invocation
{
public:
    Invocation(const Command &command, const QCommandLineParser &parser, Session &session,
               Output &output);

    Session &session() { return m_session; }
    Output &output() { return m_output; }
    /// The provider the command talks to (see Session::provider()).
    Sorvane::Provider provider();
    /// The same for a service other than the command's own.
    Sorvane::Provider provider(Service service);
    void print(const Report &report);

    /// The positional argument, or an empty string when it was not given.
    QString argument(qsizetype index) const;
    QStringList arguments(qsizetype from = 0) const;
    /// The positional argument as a number from 0 to `maximum`.
    uint numberArgument(qsizetype index, uint maximum = UINT_MAX) const;

    bool isSet(const QString &option) const;
    QString value(const QString &option) const;
    /// Every value of a repeatable option.
    QStringList values(const QString &option) const;
    /// The same, where each value may also list several, separated by ",".
    QStringList list(const QString &option) const;
    /// The value of an option that the command cannot do without.
    QString required(const QString &option) const;
    /// The option's value, or its default, as a number from 0 to `maximum`.
    uint number(const QString &option, uint maximum = UINT_MAX) const;
    /// The value of an option with Choices in the command table: one of their words, checked
    /// before the command runs, or empty when the option is not given.
    QString choice(const QString &option) const;

    [[noreturn]] void usageError(const QString &message) const;

private:
    const Command &m_command;
    const QCommandLineParser &m_parser;
    Session &m_session;
    Output &m_output;
};

/// The command line, read: the command to run with its parser and the global settings.
struct CommandLine
{
    /// Null when --help or --version was answered and there is nothing to run.
    const Command *command = nullptr;
    std::unique_ptr<QCommandLineParser> parser;
    Session::Settings settings;
    bool json = false;
    bool debug = false;
};

/// Reads the global options before the command, then the command's options together with the
/// global ones after it, so that both `sorvane --json search` and `sorvane search --json` work.
/// Prints the help and the version itself; throws a usage Failure for what it cannot read.
CommandLine parseCommandLine(const QStringList &arguments, const QList<Command> &commands);

} // namespace SorvaneCli

#endif
