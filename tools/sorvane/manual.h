#ifndef SORVANE_CLI_MANUAL_H
#define SORVANE_CLI_MANUAL_H

#include "commandline.h"

#include <QList>
#include <QString>

#include <utility>

namespace SorvaneCli {

/// Terms and their texts, as the help shows them in two columns.
using HelpRows = QList<std::pair<QString, QString>>;

/// The paragraph under the program's usage line.
QString programDescription();
/// The environment variables that the program reads.
HelpRows environmentHelp();
/// The config file and its keys.
HelpRows configHelp();
/// The exit statuses.
HelpRows exitStatusHelp();
/// Options as the help lists them: names and value, and the description with the default.
/// Options hidden from the help are left out.
HelpRows optionRows(const QList<QCommandLineOption> &options);

/// The shells that completionScript() writes for.
QStringList completionShells();
/// A completion script for bash or zsh that offers the commands of `commands` with their
/// options and the global options, and the words of the options and arguments that take a
/// closed set (Command::choices). It is written from the table the program runs with, so a
/// command added to the table is completed without further work.
QString completionScript(const QString &shell, const QList<Command> &commands,
                         const QList<QCommandLineOption> &global);
/// The manual page, in the roff of man(7), with what --help and each command's --help say.
QString manPage(const QList<Command> &commands, const QList<QCommandLineOption> &global);

} // namespace SorvaneCli

#endif
