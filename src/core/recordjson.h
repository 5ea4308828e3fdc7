#ifndef SORVANE_RECORDJSON_H
#define SORVANE_RECORDJSON_H

#include "sorvane_global.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaObject>
#include <QVariant>

namespace Sorvane {

/// The JSON form of a value as the records' properties hold it: texts, numbers and booleans as
/// themselves; a date or date-time in ISO 8601 (to the second, with its offset), a URL as its
/// text, null when invalid or empty; an enumerator as its name (its number when it has none);
/// maps as objects; lists as arrays; a record (any Q_GADGET) as the object of toJson().
SORVANE_EXPORT QJsonValue toJsonValue(const QVariant &value);

/// The JSON object of a Q_GADGET: one member per property, under the property's name. Properties
/// declared STORED false (secrets such as passwords) are left out.
SORVANE_EXPORT QJsonObject toJson(const QMetaObject &type, const void *gadget);

/// The JSON object of a record.
template<class T, class = decltype(&T::staticMetaObject)> QJsonObject toJson(const T &record)
{
    return toJson(T::staticMetaObject, &record);
}

/// The JSON array of a list of records, in list order.
template<class T, class = decltype(&T::staticMetaObject)> QJsonArray toJson(const QList<T> &records)
{
    QJsonArray array;
    for (const T &record : records) {
        array.append(toJson(T::staticMetaObject, &record));
    }
    return array;
}

} // namespace Sorvane

#endif
