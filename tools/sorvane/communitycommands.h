#ifndef SORVANE_CLI_COMMUNITYCOMMANDS_H
#define SORVANE_CLI_COMMUNITYCOMMANDS_H

#include "commandline.h"

#include <QList>

namespace SorvaneCli {

/// The commands of the community services: forums and topics, events, achievements.
QList<Command> communityCommands();

} // namespace SorvaneCli

#endif
