#ifndef SORVANE_CLI_BUILDCOMMANDS_H
#define SORVANE_CLI_BUILDCOMMANDS_H

#include "commandline.h"

#include <QList>

namespace SorvaneCli {

/// The commands of the build service: projects, build services, build jobs, publishing and
/// remote accounts.
QList<Command> buildCommands();

} // namespace SorvaneCli

#endif
