#ifndef SORVANE_POSTFILEDATA_P_H
#define SORVANE_POSTFILEDATA_P_H

#include "sorvane_global.h"

#include <memory>
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace Sorvane {

class PostFileDataPrivate;

/// Builds a multipart/form-data body with a random boundary and the request that carries it.
class SORVANE_AUTOTEST_EXPORT PostFileData
{
public:
    explicit PostFileData(const QUrl &url);
    ~PostFileData();
    PostFileData(const PostFileData &) = delete;
    PostFileData &operator=(const PostFileData &) = delete;

    void addFormField(const QString &fieldName, const QString &data);
    void addFile(const QString &fileName, const QByteArray &file, const QString &mimeType,
                 const QString &fieldName = QStringLiteral("localfile"));

    /// Closes the body if it is still open; the request has the body's type and length.
    QNetworkRequest request();
    /// Closes the body if it is still open and returns it.
    QByteArray data();

    /// n characters drawn uniformly from 0-9, A-Z and a-z.
    static QString randomAlphanumeric(int n);

private:
    std::unique_ptr<PostFileDataPrivate> d;
};

} // namespace Sorvane

#endif
