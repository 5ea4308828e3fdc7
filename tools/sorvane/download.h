#ifndef SORVANE_CLI_DOWNLOAD_H
#define SORVANE_CLI_DOWNLOAD_H

#include <QString>
#include <QUrl>

namespace SorvaneCli {

class Session;

struct SavedFile
{
    /// Where the file went; "-" for standard output.
    QString path;
    qint64 bytes = 0;
    /// The server's content type.
    QString contentType;
};

/// Fetches `url` into the file at `path` ("-" writes to standard output) within the session's
/// deadline. The file appears only once it is complete. A progress bar goes to stderr when that
/// is a terminal. Throws a Failure for a file that cannot be written and for transport errors.
SavedFile downloadFile(Session &session, const QUrl &url, const QString &path);

/// Whether `path` ("-", /dev/stdout, /dev/fd/1) sends the file to standard output.
bool writesToStandardOutput(const QString &path);

/// The name of the file that a URL names, for saving it in the current folder: never a hidden
/// file, never a control or format character (those become _), `fallback` when nothing is left.
QString fileNameFor(const QUrl &url, const QString &fallback);

} // namespace SorvaneCli

#endif
