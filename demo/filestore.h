#ifndef SORVANE_DEMO_FILESTORE_H
#define SORVANE_DEMO_FILESTORE_H

#include <ocsserver.h>

#include <QHash>
#include <QUrl>

namespace SorvaneDemo {

/// The files the store serves beside the API: download files, preview pictures, icons and
/// detail pages. Records link to them with relative references ("files/1001/aurora.tar.gz"),
/// which the answers resolve against the server's base URL; absolute links point elsewhere and
/// are left alone. Files named in the data are made at start-up, uploads replace them in memory.
class FileStore
{
public:
    struct File
    {
        QByteArray data;
        QByteArray mimeType;
    };

    /// The server's base URL, known once it listens.
    void setBaseUrl(const QUrl &baseUrl) { m_baseUrl = baseUrl; }
    /// Download files are sent in pieces of 64 KiB with this pause between them, so that a
    /// client on the same machine still sees its progress; 0 sends them at once.
    void setPieceDelay(int milliseconds) { m_pieceDelayMs = milliseconds; }

    /// Whether `link` names a file of this store: a non-empty relative reference.
    static bool isLocal(const QString &link);
    /// `link` as a client sees it: local links resolved against the base URL.
    QString absolute(const QString &link) const;

    /// Serves `file` under the local `link`; other links are ignored.
    void put(const QString &link, const File &file);
    void remove(const QString &link);

    /// Answers GET and HEAD for the file at the request's path.
    LocalOcs::HttpResponse serve(const LocalOcs::HttpRequest &request) const;

    /// `kibibytes` KiB of stand-in content for a download: lines of text for text types,
    /// reproducible noise for everything else (the same path always gives the same bytes).
    static File makeDownload(const QString &path, uint kibibytes, const QByteArray &mimeType);
    /// An SVG picture of `width` by `height` showing a title and a caption.
    static File makePicture(const QString &title, const QString &caption, int width, int height);
    /// A plain HTML page with a title and paragraphs.
    static File makePage(const QString &title, const QStringList &paragraphs);

    /// The MIME type of an uploaded file: what the part says, unless that is the
    /// application/octet-stream that OCS clients send for everything and the name says more.
    static QByteArray uploadType(const QString &fileName, const QByteArray &partType);
    /// A file name safe to use as one path segment.
    static QString safeName(const QString &fileName);

private:
    QUrl m_baseUrl;
    int m_pieceDelayMs = 0;
    QHash<QString, File> m_files; ///< by path below the base URL, decoded
};

} // namespace SorvaneDemo

#endif
