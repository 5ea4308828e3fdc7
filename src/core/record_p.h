#ifndef SORVANE_RECORD_P_H
#define SORVANE_RECORD_P_H

// What the source of every record shares: the out-of-line special members, the comparison and
// the debug output, built from the one list of fields that its private class names, and the
// plain get/set pairs.

#include "sorvane_global.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QMetaType>
#include <tuple>
#include <type_traits>

/// In the private class: the fields that comparison and debug output cover, in the order the
/// debug output shows them.
#define SORVANE_RECORD_FIELDS(...)                                                                 \
    auto tie() const { return std::tie(__VA_ARGS__); }                                             \
    static constexpr const char *fieldNames() { return #__VA_ARGS__; }

#define SORVANE_DEFINE_RECORD(Class)                                                               \
    Class::Class() : d(new Class##Private) {}                                                      \
    Class::Class(const Class &other) = default;                                                    \
    Class::Class(Class &&other) noexcept = default;                                                \
    Class &Class::operator=(const Class &other) = default;                                         \
    Class &Class::operator=(Class &&other) noexcept = default;                                     \
    Class::~Class() = default;                                                                     \
    bool Class::operator==(const Class &other) const                                               \
    {                                                                                              \
        return d == other.d || d->tie() == other.d->tie();                                         \
    }                                                                                              \
    QDebug operator<<(QDebug debug, const Class &record)                                           \
    {                                                                                              \
        return Sorvane::Internal::debugRecord(debug, #Class, Class##Private::fieldNames(),         \
                                              record.d->tie());                                    \
    }                                                                                              \
    SORVANE_REGISTER_RECORD_TYPE(Class)

/// Registers the record and lists of it when the library is loaded. A QVariant carries either
/// without it, but only a registered list can be walked through QSequentialIterable, which is
/// how QML and the JSON conversion read a list of records they do not know.
#define SORVANE_REGISTER_RECORD_TYPE(Class)                                                        \
    [[maybe_unused]] static const bool Class##TypeRegistered =                                     \
        Sorvane::Internal::registerRecordType<Class>();

/// A get/set pair of a field whose member has the getter's name. Scalars are passed by value,
/// everything else by const reference, as the public headers declare them.
#define SORVANE_RECORD_FIELD(Class, Type, getter, setter)                                          \
    Type Class::getter() const { return d->getter; }                                               \
    void Class::setter(Sorvane::Internal::Argument<Type> value) { d->getter = value; }

namespace Sorvane::Internal {

template<class T> bool registerRecordType()
{
    qRegisterMetaType<T>();
    qRegisterMetaType<QList<T>>();
    return true;
}

template<class T> using Argument = std::conditional_t<std::is_scalar_v<T>, T, const T &>;

/// A field that holds a secret shows only whether it is set: debug output ends up in logs.
inline bool isSecretField(const QByteArray &name) { return name.toLower().contains("password"); }

template<class T> void debugField(QDebug &debug, const QByteArray &name, const T &value)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (isSecretField(name)) {
            debug << (value.isEmpty() ? "\"\"" : "<hidden>");
            return;
        }
    }
    debug << value;
}

/// "Class(field: value, ...)" for the fields named in `names` ("a, b, c").
template<class Tuple>
QDebug debugRecord(QDebug debug, const char *record, const char *names, const Tuple &values)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << record << '(';
    const QList<QByteArray> fields = QByteArray(names).split(',');
    int index = 0;
    std::apply(
        [&](const auto &...value) {
            ((debug << (index ? ", " : "") << fields.value(index).trimmed().constData() << ": ",
              debugField(debug, fields.value(index).trimmed(), value), ++index),
             ...);
        },
        values);
    debug << ')';
    return debug;
}

} // namespace Sorvane::Internal

#endif
