#ifndef SORVANE_PUBLISHERFIELD_H
#define SORVANE_PUBLISHERFIELD_H

#include "parser.h"
#include "sorvane_global.h"

#include <QString>

namespace Sorvane {

class PublisherFieldPrivate;

/// The value a user gave for one field of a publisher, as stored for a project.
class SORVANE_EXPORT PublisherField
{
    Q_GADGET
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString type READ type WRITE setType)
    Q_PROPERTY(QString data READ data WRITE setData)
    SORVANE_DECLARE_RECORD(PublisherField)

public:
    /// Reads "field" elements.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<PublisherField>
    {
    public:
        QStringList xmlElement() const override;
        PublisherField parseXml(QXmlStreamReader &xml) override;
    };

    /// The name of the publisher's field the value is for.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The field's type, as the server names it ("fieldtype").
    ///@{
    QString type() const;
    void setType(const QString &type);
    ///@}
    /// The value stored for the field.
    ///@{
    QString data() const;
    void setData(const QString &data);
    ///@}

    /// Always true: an empty value is a value too.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::PublisherField)
Q_DECLARE_METATYPE(Sorvane::PublisherField)

#endif
