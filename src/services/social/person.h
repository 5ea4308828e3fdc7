#ifndef SORVANE_PERSON_H
#define SORVANE_PERSON_H

#include "parser.h"
#include "sorvane_global.h"

#include <memory>
#include <QDate>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Sorvane {

class PersonPrivate;
namespace Internal {
class AttributeReader;
}

/// An account on the provider: names, home town, position, avatar and whatever further profile
/// fields the server sends.
class SORVANE_EXPORT Person
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName)
    Q_PROPERTY(QDate birthday READ birthday WRITE setBirthday)
    Q_PROPERTY(QString country READ country WRITE setCountry)
    Q_PROPERTY(double latitude READ latitude WRITE setLatitude)
    Q_PROPERTY(double longitude READ longitude WRITE setLongitude)
    Q_PROPERTY(QUrl avatarUrl READ avatarUrl WRITE setAvatarUrl)
    Q_PROPERTY(QString homepage READ homepage WRITE setHomepage)
    Q_PROPERTY(QString city READ city WRITE setCity)
    Q_PROPERTY(QMap<QString, QString> extendedAttributes READ extendedAttributes)
    SORVANE_DECLARE_RECORD(Person)

public:
    /// Reads "person" and "user" elements; every child the record does not know becomes an
    /// extended attribute. One parser reads one document; its persons share the attribute keys.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Person>
    {
    public:
        Parser();
        ~Parser() override;
        QStringList xmlElement() const override;
        Person parseXml(QXmlStreamReader &xml) override;

    private:
        std::unique_ptr<Internal::AttributeReader> m_attributes;
    };

    /// The id used in person and friend paths.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The first name ("firstname"), as the person entered it.
    ///@{
    QString firstName() const;
    void setFirstName(const QString &firstName);
    ///@}
    /// The last name ("lastname").
    ///@{
    QString lastName() const;
    void setLastName(const QString &lastName);
    ///@}
    /// The invalid date when the server sent none or one not written yyyy-MM-dd.
    ///@{
    QDate birthday() const;
    void setBirthday(const QDate &birthday);
    ///@}
    /// The country the person lives in, as text.
    ///@{
    QString country() const;
    void setCountry(const QString &country);
    ///@}
    /// Where the person is: the latitude and the longitude in degrees, read at the single
    /// precision that OCS servers send (0 when the server sent none).
    ///@{
    double latitude() const;
    void setLatitude(double latitude);
    double longitude() const;
    void setLongitude(double longitude);
    ///@}
    /// Empty unless the server said the person has an avatar.
    ///@{
    QUrl avatarUrl() const;
    void setAvatarUrl(const QUrl &avatarUrl);
    ///@}
    /// The person's home page as the server wrote it.
    ///@{
    QString homepage() const;
    void setHomepage(const QString &homepage);
    ///@}
    /// The town the person lives in.
    ///@{
    QString city() const;
    void setCity(const QString &city);
    ///@}

    /// Stores a further profile field; a second value for a key replaces the first.
    void addExtendedAttribute(const QString &key, const QString &value);
    /// The value stored for key; empty when there is none.
    QString extendedAttribute(const QString &key) const;
    /// All further profile fields in key order. Built on each call: use extendedAttribute() for
    /// single keys.
    QMap<QString, QString> extendedAttributes() const;

    /// True when the person has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Person)
Q_DECLARE_METATYPE(Sorvane::Person)

#endif
