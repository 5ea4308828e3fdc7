#ifndef SORVANE_GLOBAL_H
#define SORVANE_GLOBAL_H

#include "sorvane_export.h"

#include <QSharedDataPointer>

// Internal classes are exported only from a developer build, so that the test suites can reach
// them; a user's build of the package keeps them hidden.
#ifdef SORVANE_AUTOTEST_EXPORTS
#define SORVANE_AUTOTEST_EXPORT SORVANE_EXPORT
#else
#define SORVANE_AUTOTEST_EXPORT
#endif

// The special members every implicitly shared record has. The private class is incomplete in the
// header, so they are defined out of line with SORVANE_DEFINE_RECORD.
#define SORVANE_DECLARE_RECORD(Class)                                                              \
public:                                                                                            \
    Class();                                                                                       \
    Class(const Class &other);                                                                     \
    Class(Class &&other) noexcept;                                                                 \
    Class &operator=(const Class &other);                                                          \
    Class &operator=(Class &&other) noexcept;                                                      \
    ~Class();                                                                                      \
    void swap(Class &other) noexcept { d.swap(other.d); }                                          \
                                                                                                   \
private:                                                                                           \
    QSharedDataPointer<Class##Private> d;

#define SORVANE_DEFINE_RECORD(Class)                                                               \
    Class::Class() : d(new Class##Private) {}                                                      \
    Class::Class(const Class &other) = default;                                                    \
    Class::Class(Class &&other) noexcept = default;                                                \
    Class &Class::operator=(const Class &other) = default;                                         \
    Class &Class::operator=(Class &&other) noexcept = default;                                     \
    Class::~Class() = default;

#endif
