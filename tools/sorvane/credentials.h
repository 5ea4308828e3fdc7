#ifndef SORVANE_CLI_CREDENTIALS_H
#define SORVANE_CLI_CREDENTIALS_H

#include <QString>

namespace SorvaneCli {

/// The password of `user` for the provider at `where`: the environment variable
/// SORVANE_PASSWORD when it is set, otherwise asked on the controlling terminal with echo off.
/// Passwords never come from the command line, where every user of the machine can read them.
/// Throws a Failure with Exit::Credentials when there is neither.
QString readPassword(const QString &user, const QString &where);

} // namespace SorvaneCli

#endif
