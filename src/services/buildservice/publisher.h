#ifndef SORVANE_PUBLISHER_H
#define SORVANE_PUBLISHER_H

#include "parser.h"
#include "sorvane_global.h"
#include "target.h"

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QString>

namespace Sorvane {

class PublisherPrivate;

/// A field that a publisher asks the user to fill in before it publishes.
struct SORVANE_EXPORT Field
{
    Q_GADGET
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(int fieldsize MEMBER fieldsize)
    Q_PROPERTY(bool required MEMBER required)
    Q_PROPERTY(QStringList options MEMBER options)

public:
    /// The kind of input, as the server names it.
    QString type;
    /// The field's name; a saved value names its field by it.
    QString name;
    /// The size the server gives for the input; 0 when it gives none.
    int fieldsize = 0;
    /// Whether the user must fill it in; true only for the text "true".
    bool required = false;
    /// The values the field may take, in the server's order; empty for a free field.
    QList<QString> options;

    /// Equal when every member is.
    friend bool operator==(const Field &a, const Field &b)
    {
        return a.type == b.type && a.name == b.name && a.fieldsize == b.fieldsize &&
               a.required == b.required && a.options == b.options;
    }
    /// True when any member differs.
    friend bool operator!=(const Field &a, const Field &b) { return !(a == b); }
    /// Writes every member, for logs.
    friend QDebug operator<<(QDebug debug, const Field &field)
    {
        QDebugStateSaver saver(debug);
        debug.nospace() << "Field(type: " << field.type << ", name: " << field.name
                        << ", fieldsize: " << field.fieldsize << ", required: " << field.required
                        << ", options: " << field.options << ')';
        return debug;
    }
};

/// A service that publishes the results of build jobs, with the fields it asks for and the
/// targets it takes.
class SORVANE_EXPORT Publisher
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString url READ url WRITE setUrl)
    Q_PROPERTY(QList<Sorvane::Field> fields READ fields)
    Q_PROPERTY(QList<Sorvane::Target> targets READ targets)
    SORVANE_DECLARE_RECORD(Publisher)

public:
    /// Reads "publisher" elements, and "user" elements that carry one.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Publisher>
    {
    public:
        QStringList xmlElement() const override;
        Publisher parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's id of the publisher, which publishBuildJob() sends.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The publisher's name.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The page where a user registers with the publisher ("registrationurl"), as the server
    /// wrote it.
    ///@{
    QString url() const;
    void setUrl(const QString &url);
    ///@}
    /// The fields to fill in, in the server's order; addField() appends one.
    ///@{
    QList<Field> fields() const;
    void addField(const Field &field);
    ///@}
    /// The targets it publishes to, by name, in the server's order; addTarget() appends one.
    ///@{
    QList<Target> targets() const;
    void addTarget(const Target &target);
    ///@}

    /// True when the publisher has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Publisher)
Q_DECLARE_METATYPE(Sorvane::Publisher)
Q_DECLARE_METATYPE(Sorvane::Field)

#endif
