#ifndef SORVANE_CLI_COMMANDS_H
#define SORVANE_CLI_COMMANDS_H

#include "commandline.h"
#include "output.h"

#include <Sorvane/comment.h>

#include <QList>

namespace Sorvane {
class Content;
}

namespace SorvaneCli {

/// The commands that read from the provider, in the order --help lists them.
QList<Command> readingCommands();
/// The commands that change what the provider stores.
QList<Command> writingCommands();

// Shared by both groups.

/// The comment type that the argument names: a wire code (1, 4, 7, 8) or its word.
Sorvane::Comment::Type commentType(const Invocation &invocation, qsizetype index);
/// The words of TYPE that the shell completion offers.
Choices commentTypeChoices();
/// The words that commentType() takes, for the help texts.
QString commentTypeWords();
/// The fields that show one content item.
QList<Column> contentFields();

} // namespace SorvaneCli

#endif
