#ifndef SORVANE_LICENSE_H
#define SORVANE_LICENSE_H

#include "parser.h"
#include "sorvane_global.h"

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class LicensePrivate;

/// A license under which content is published.
class SORVANE_EXPORT License
{
    Q_GADGET
    Q_PROPERTY(uint id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    SORVANE_DECLARE_RECORD(License)

public:
    /// Reads "license" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<License>
    {
    public:
        QStringList xmlElement() const override;
        License parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's number; all bits set until one is read.
    ///@{
    uint id() const;
    void setId(uint id);
    ///@}
    /// The license's name.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// Where the license text is ("link"), read in tolerant mode.
    ///@{
    QUrl url() const;
    void setUrl(const QUrl &url);
    ///@}
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::License)
Q_DECLARE_METATYPE(Sorvane::License)

#endif
