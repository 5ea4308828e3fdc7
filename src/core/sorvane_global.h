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

class QDebug;

// The special members every implicitly shared record has, its comparison and its debug output.
// The private class is incomplete in the header, so they are defined out of line with
// SORVANE_DEFINE_RECORD (record_p.h).
#define SORVANE_DECLARE_RECORD(Class)                                                              \
public:                                                                                            \
    Class();                                                                                       \
    Class(const Class &other);                                                                     \
    Class(Class &&other) noexcept;                                                                 \
    Class &operator=(const Class &other);                                                          \
    Class &operator=(Class &&other) noexcept;                                                      \
    ~Class();                                                                                      \
    void swap(Class &other) noexcept { d.swap(other.d); }                                          \
    /** Records are equal when every field is. */                                                  \
    bool operator==(const Class &other) const;                                                     \
    bool operator!=(const Class &other) const { return !(*this == other); }                        \
    friend SORVANE_EXPORT QDebug operator<<(QDebug debug, const Class &record);                    \
                                                                                                   \
private:                                                                                           \
    friend class Class##Private;                                                                   \
    QSharedDataPointer<Class##Private> d;

#endif
