#ifndef SORVANE_TEST_STRICTSUITE_H
#define SORVANE_TEST_STRICTSUITE_H

// What every suite does before each test function: a warning that the test did not announce with
// QTest::ignoreMessage() fails it. A fault that makes the library warn shows up even where the
// test's own checks would pass.

#include <QRegularExpression>
#include <QTest>

namespace Sorvane::Test {

inline void failOnUnexpectedWarnings()
{
    // An empty pattern matches every message.
    QTest::failOnWarning(QRegularExpression());
}

} // namespace Sorvane::Test

#endif
