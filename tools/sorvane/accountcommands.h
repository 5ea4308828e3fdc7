#ifndef SORVANE_CLI_ACCOUNTCOMMANDS_H
#define SORVANE_CLI_ACCOUNTCOMMANDS_H

#include "commandline.h"

#include <QList>

namespace SorvaneCli {

/// The commands of the account data: the provider's configuration, the balance and private data.
QList<Command> accountCommands();

} // namespace SorvaneCli

#endif
