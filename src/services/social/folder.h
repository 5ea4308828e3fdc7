#ifndef SORVANE_FOLDER_H
#define SORVANE_FOLDER_H

#include "parser.h"
#include "sorvane_global.h"

#include <QMetaType>
#include <QString>

namespace Sorvane {

class FolderPrivate;

/// A folder in which the provider keeps private messages.
class SORVANE_EXPORT Folder
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(int messageCount READ messageCount WRITE setMessageCount)
    Q_PROPERTY(QString type READ type WRITE setType)
    SORVANE_DECLARE_RECORD(Folder)

public:
    /// Reads "folder" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Folder>
    {
    public:
        QStringList xmlElement() const override;
        Folder parseXml(QXmlStreamReader &xml) override;
    };

    /// The id used in message paths.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The name to show to users.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The number of messages as the server counts them; 0 when it sent no number.
    ///@{
    int messageCount() const;
    void setMessageCount(int messageCount);
    ///@}
    /// The server's word for the kind of folder (inbox, send, ...).
    ///@{
    QString type() const;
    void setType(const QString &type);
    ///@}

    /// True when the folder has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Folder)
Q_DECLARE_METATYPE(Sorvane::Folder)

#endif
