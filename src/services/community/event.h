#ifndef SORVANE_EVENT_H
#define SORVANE_EVENT_H

#include "parser.h"
#include "sorvane_global.h"

#include <QDate>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class EventPrivate;

/// A community event that a provider announces: its dates, its place and its home page.
class SORVANE_EXPORT Event
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString description READ description WRITE setDescription)
    Q_PROPERTY(QString user READ user WRITE setUser)
    Q_PROPERTY(QDate startDate READ startDate WRITE setStartDate)
    Q_PROPERTY(QDate endDate READ endDate WRITE setEndDate)
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude)
    Q_PROPERTY(QUrl homepage READ homepage WRITE setHomepage)
    Q_PROPERTY(QString country READ country WRITE setCountry)
    Q_PROPERTY(QString city READ city WRITE setCity)
    Q_PROPERTY(QMap<QString, QString> extendedAttributes READ extendedAttributes)
    SORVANE_DECLARE_RECORD(Event)

public:
    /// Reads "event" elements. Dates are read up to a "+" offset; every element without a field
    /// of its own becomes an extended attribute.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Event>
    {
    public:
        QStringList xmlElement() const override;
        Event parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's id of the event, as requestEvent() takes it.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The event's title.
    ///@{
    QString name() const;
    void setName(const QString &name);
    ///@}
    /// The event's description.
    ///@{
    QString description() const;
    void setDescription(const QString &description);
    ///@}
    /// The user who announced the event.
    ///@{
    QString user() const;
    void setUser(const QString &user);
    ///@}
    /// The first day.
    ///@{
    QDate startDate() const;
    void setStartDate(const QDate &startDate);
    ///@}
    /// The last day.
    ///@{
    QDate endDate() const;
    void setEndDate(const QDate &endDate);
    ///@}
    /// In degrees, with the single precision the protocol's servers send.
    ///@{
    double latitude() const;
    void setLatitude(double latitude);
    ///@}
    /// In degrees, as latitude().
    ///@{
    double longitude() const;
    void setLongitude(double longitude);
    ///@}
    /// The event's web page.
    ///@{
    QUrl homepage() const;
    void setHomepage(const QUrl &homepage);
    ///@}
    /// The country where it takes place, as the server writes it.
    ///@{
    QString country() const;
    void setCountry(const QString &country);
    ///@}
    /// The city where it takes place.
    ///@{
    QString city() const;
    void setCity(const QString &city);
    ///@}

    /// Sets an attribute that has no field of its own, replacing the value of the same key.
    void addExtendedAttribute(const QString &key, const QString &value);
    /// A null string when the event has no such attribute.
    QString extendedAttribute(const QString &key) const;
    /// Every extended attribute, ordered by key.
    QMap<QString, QString> extendedAttributes() const;

    /// True when the event has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Event)
Q_DECLARE_METATYPE(Sorvane::Event)

#endif
