#include "recordjson.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QSequentialIterable>
#include <QUrl>
#include <utility>

namespace Sorvane {

namespace {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Lists of Qt's own types that records hold: registered so that QML and toJsonValue() can walk
// them as they walk lists of records.
[[maybe_unused]] const bool qtListsRegistered = [] {
    qRegisterMetaType<QList<QUrl>>();
    qRegisterMetaType<QMap<QString, QString>>();
    qRegisterMetaType<Headers>();
    return true;
}();

QJsonValue enumJson(const QMetaEnum &enumeration, int value)
{
    const char *key = enumeration.valueToKey(value);
    return key ? QJsonValue(QString::fromLatin1(key)) : QJsonValue(value);
}

// The Q_ENUM that a meta type stands for, found in the meta-object of the class declaring it.
QMetaEnum enumOf(QMetaType type)
{
    const QMetaObject *scope = type.metaObject();
    if (!scope) {
        return {};
    }
    QByteArrayView name(type.name());
    if (const qsizetype colons = name.lastIndexOf("::"); colons >= 0) {
        name = name.sliced(colons + 2);
    }
    const int index = scope->indexOfEnumerator(name.toByteArray().constData());
    return index >= 0 ? scope->enumerator(index) : QMetaEnum();
}

template<class Map> QJsonObject mapJson(const Map &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        object.insert(it.key(), toJsonValue(QVariant::fromValue(it.value())));
    }
    return object;
}

} // namespace

QJsonValue toJsonValue(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (!type.isValid()) {
        return QJsonValue();
    }
    if (type.flags() & QMetaType::IsGadget) {
        return toJson(*type.metaObject(), value.constData());
    }
    if (type.flags() & QMetaType::IsEnumeration) {
        const QMetaEnum enumeration = enumOf(type);
        const int number = value.toInt();
        return enumeration.isValid() ? enumJson(enumeration, number) : QJsonValue(number);
    }
    switch (type.id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        // JSON numbers are doubles, which hold every uint exactly.
        return value.toDouble();
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? QJsonValue(dateTime.toString(Qt::ISODate)) : QJsonValue();
    }
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        return date.isValid() ? QJsonValue(date.toString(Qt::ISODate)) : QJsonValue();
    }
    case QMetaType::QUrl: {
        const QUrl url = value.toUrl();
        return url.isEmpty() ? QJsonValue() : QJsonValue(url.toString());
    }
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QVariantMap:
        return mapJson(value.toMap());
    case QMetaType::QVariantHash:
        return mapJson(value.toHash());
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonDocument:
        return QJsonValue::fromVariant(value);
    default:
        break;
    }
    if (type == QMetaType::fromType<QMap<QString, QString>>()) {
        return mapJson(value.value<QMap<QString, QString>>());
    }
    if (type == QMetaType::fromType<Headers>()) {
        // Header lines in the order they came, each as [name, value].
        QJsonArray lines;
        for (const auto &[name, text] : value.value<Headers>()) {
            lines.append(QJsonArray{QString::fromUtf8(name), QString::fromUtf8(text)});
        }
        return lines;
    }
    if (QMetaType::canConvert(type, QMetaType::fromType<QSequentialIterable>())) {
        QJsonArray array;
        for (const QVariant &element : value.value<QSequentialIterable>()) {
            array.append(toJsonValue(element));
        }
        return array;
    }
    return QJsonValue::fromVariant(value);
}

QJsonObject toJson(const QMetaObject &type, const void *gadget)
{
    QJsonObject object;
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
        const QMetaProperty property = type.property(i);
        if (!property.isStored()) {
            continue;
        }
        const QVariant value = property.readOnGadget(gadget);
        const QString name = QString::fromLatin1(property.name());
        if (property.isEnumType()) {
            object.insert(name, enumJson(property.enumerator(), value.toInt()));
        } else {
            object.insert(name, toJsonValue(value));
        }
    }
    return object;
}

} // namespace Sorvane
