#ifndef SORVANE_CLI_FAILURE_H
#define SORVANE_CLI_FAILURE_H

#include <Sorvane/metadata.h>

#include <QString>

#include <optional>

namespace SorvaneCli {

/// The program's exit statuses, as --help lists them.
enum class Exit : int {
    Ok = 0,
    LocalFile = 1,   ///< a file named on the command line could not be read or written
    Usage = 2,       ///< unknown command or option, missing or malformed argument
    Transport = 3,   ///< network failure, HTTP error status, or the time ran out
    Status = 4,      ///< the provider answered with an OCS status code other than 100
    Discovery = 5,   ///< a providers file did not load, or no provider fits
    Credentials = 6, ///< the provider wants credentials that are missing or were refused
};

/// Why a command stopped. It is thrown only from code that main() calls directly, never from a
/// slot, so it never crosses Qt's event loop; main() catches it, prints the message as one line
/// and exits with the status.
struct Failure
{
    Exit exit;
    QString message;
    /// The answer that failed, so that --json can show what the provider said.
    std::optional<Sorvane::Metadata> metadata = std::nullopt;
};

} // namespace SorvaneCli

#endif
