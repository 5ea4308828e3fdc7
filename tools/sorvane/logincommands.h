#ifndef SORVANE_CLI_LOGINCOMMANDS_H
#define SORVANE_CLI_LOGINCOMMANDS_H

#include "commandline.h"

#include <QList>

namespace SorvaneCli {

/// login and logout: a provider's pair kept in the keyring for later commands.
QList<Command> loginCommands();

} // namespace SorvaneCli

#endif
