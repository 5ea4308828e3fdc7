#ifndef SORVANE_DEMO_FORM_H
#define SORVANE_DEMO_FORM_H

#include <ocsserver.h>

#include <QByteArray>
#include <QList>
#include <QString>

namespace SorvaneDemo {

/// The fields of a POST body: application/x-www-form-urlencoded, or multipart/form-data with
/// text parts and file parts. OCS clients send item data the first way and uploads (and the
/// deletions that go with them) the second; the store takes either everywhere.
class Form
{
public:
    struct Part
    {
        QString name;
        bool isFile = false; ///< the part names a file name (which may be empty)
        QString fileName;
        QByteArray contentType;
        QByteArray data; ///< the value as UTF-8 for a text part, the file's bytes for a file part
    };

    /// Reads the body of `request`; false with a description in `error` when a multipart body
    /// is malformed.
    bool read(const LocalOcs::HttpRequest &request, QString &error);

    /// The parts in the order of the body.
    const QList<Part> &parts() const { return m_parts; }
    bool has(const QString &name) const { return part(name) != nullptr; }
    /// The text of the last part of that name (a later field wins, as on PHP servers); null when
    /// there is none.
    QString value(const QString &name) const;
    /// The last file part of that name, or null.
    const Part *file(const QString &name) const;

private:
    const Part *part(const QString &name) const;
    bool readMultipart(const QByteArray &body, const QByteArray &boundary, QString &error);

    QList<Part> m_parts;
};

} // namespace SorvaneDemo

#endif
