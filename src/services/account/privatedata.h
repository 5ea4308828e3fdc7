#ifndef SORVANE_PRIVATEDATA_H
#define SORVANE_PRIVATEDATA_H

#include "parser.h"
#include "sorvane_global.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace Sorvane {

class PrivateDataPrivate;

/// Key-value data that the provider keeps privately for the user, with the time each key was
/// last set.
class SORVANE_EXPORT PrivateData
{
    Q_GADGET
    Q_PROPERTY(QStringList keys READ keys)
    SORVANE_DECLARE_RECORD(PrivateData)

public:
    /// Reads every "privatedata" entry of the answer's data section into one record.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<PrivateData>
    {
    public:
        QStringList xmlElement() const override;
        PrivateData parseXml(QXmlStreamReader &xml) override;
    };

    /// Stores the value under the key and stamps the key with the present moment.
    void setAttribute(const QString &key, const QString &value);
    /// The key's value, or an empty string when it has none.
    QString attribute(const QString &key) const;
    /// Stamps the key without touching its value; a key may have a time and no value.
    void setTimestamp(const QString &key, const QDateTime &timestamp);
    /// When the key was last set, or a null date-time.
    QDateTime timestamp(const QString &key) const;
    /// The keys that have a value, in ascending order.
    QList<QString> keys() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::PrivateData)
Q_DECLARE_METATYPE(Sorvane::PrivateData)

#endif
