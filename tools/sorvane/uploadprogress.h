#ifndef SORVANE_CLI_UPLOADPROGRESS_H
#define SORVANE_CLI_UPLOADPROGRESS_H

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <memory>

namespace Sorvane {
class BaseJob;
}

namespace SorvaneCli {

/// A local file to upload. A regular file stays open and is streamed by the library as the body
/// goes out; a pipe or device (/dev/stdin) cannot be read twice and is read into bytes first.
struct UploadSource
{
    std::unique_ptr<QFile> file;
    QByteArray bytes;
    /// The number of bytes the upload carries.
    qint64 size = 0;
    bool streamed() const { return file != nullptr; }
};

/// Opens the file; throws a Failure (exit LocalFile) when it cannot be read.
UploadSource openUpload(const QString &path);

/// Draws the upload's progress on stderr from the job's uploadProgress(), when stderr is a
/// terminal; the line ends when the object goes.
class UploadProgress
{
public:
    explicit UploadProgress(Sorvane::BaseJob *job);
    ~UploadProgress();
    UploadProgress(const UploadProgress &) = delete;
    UploadProgress &operator=(const UploadProgress &) = delete;

private:
    void draw(qint64 sent, qint64 total);

    int m_columns;
    bool m_drawn = false;
    QMetaObject::Connection m_connection;
};

} // namespace SorvaneCli

#endif
