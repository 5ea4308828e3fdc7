// The user agent of a process without an application object.

#include "strictsuite.h"
#include <Sorvane/provider.h>

#include <QCoreApplication>
#include <QTest>

using namespace Sorvane;

// Checks the user agent header that Provider sets on a request while no application object exists.
// Each row sets the additional information, creates a request and reads its header; nothing is
// sent.
class UserAgentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void withoutApplication_data();
    void withoutApplication();
};

void UserAgentTest::withoutApplication_data()
{
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("agent");
    QTest::newRow("library version") << QString() << QStringLiteral("Sorvane/6.2.0");
    // The information follows in parentheses after a plus sign; when empty, the parentheses are
    // left out too.
    QTest::newRow("with information")
        << QStringLiteral("x") << QStringLiteral("Sorvane/6.2.0 (+x)");
}

void UserAgentTest::withoutApplication()
{
    QFETCH(QString, information);
    QFETCH(QString, agent);

    // The expected texts hold only under this precondition.
    QVERIFY(!QCoreApplication::instance());
    Provider provider;
    provider.setAdditionalAgentInformation(information);
    const QNetworkRequest request =
        provider.createRequest(QUrl(QStringLiteral("http://127.0.0.1:1/ocs/v1/config")));
    QCOMPARE(request.header(QNetworkRequest::UserAgentHeader).toString(), agent);
}

// Creates no application object; the guiless variant would break the precondition.
QTEST_APPLESS_MAIN(UserAgentTest)
#include "tst_useragent.moc"
