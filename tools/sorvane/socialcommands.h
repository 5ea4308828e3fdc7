#ifndef SORVANE_CLI_SOCIALCOMMANDS_H
#define SORVANE_CLI_SOCIALCOMMANDS_H

#include "commandline.h"

#include <QList>

namespace SorvaneCli {

/// The commands of the social services: persons and accounts, friends and fans, messages and
/// activities, in the order --help lists them.
QList<Command> socialCommands();

} // namespace SorvaneCli

#endif
