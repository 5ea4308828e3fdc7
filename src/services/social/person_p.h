#ifndef SORVANE_PERSON_P_H
#define SORVANE_PERSON_P_H

// The private side of Person, shared with the records that carry a person in their entries.

#include "attributemap_p.h"
#include "lazyvalues_p.h"
#include "person.h"
#include "record_p.h"

#include <QSharedData>
#include <utility>

namespace Sorvane {

class PersonPrivate : public QSharedData
{
public:
    QString id;
    QString firstName;
    QString lastName;
    QDate birthday;
    QString country;
    double latitude = 0.0;
    double longitude = 0.0;
    Internal::LazyUrl avatarUrl;
    QString homepage;
    QString city;
    Internal::AttributeMap extendedAttributes;

    SORVANE_RECORD_FIELDS(id, firstName, lastName, birthday, country, latitude, longitude,
                          avatarUrl, homepage, city, extendedAttributes)

    /// Sets the avatar to the address the text gives in tolerant mode, parsed when asked for:
    /// lists that carry a person per entry read the address as their text.
    static void setAvatarText(Person &person, QString text)
    {
        person.d->avatarUrl = Internal::LazyUrl::fromText(std::move(text));
    }
};

} // namespace Sorvane

#endif
