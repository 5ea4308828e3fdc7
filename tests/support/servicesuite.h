#ifndef SORVANE_TEST_SERVICESUITE_H
#define SORVANE_TEST_SERVICESUITE_H

// What every operations and records suite of a service does around its tests: the local server
// listens for the whole suite, each test starts with a fresh server and provider and with
// unexpected warnings failing it, and what a test leaves behind is let go after it. A suite
// derives from ServiceSuite and lists this header among its sources, so that moc sees it.

#include "jobfixture.h"
#include "strictsuite.h"

#include <QObject>
#include <QTest>

namespace Sorvane::Test {

class ServiceSuite : public QObject
{
    Q_OBJECT

protected:
    LocalService service;
    /// Called by init() on the fresh server: the routes and state a suite serves in every test.
    virtual void serve() {}

private Q_SLOTS:
    void initTestCase() { QVERIFY(service.listen()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        service.reset();
        serve();
    }
    void cleanup() { service.release(); }
};

} // namespace Sorvane::Test

#endif
