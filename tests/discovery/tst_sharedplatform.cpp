// The built-in platform is one object per process, whatever number of provider managers are
// made and dropped: providers keep a plain pointer to it, and a platform per manager would
// leave its manager and Qt's HTTP thread behind each time.

#include "discoverytest.h"
#include "jobfixture.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/listjob.h>
#include <Sorvane/provider.h>
#include <Sorvane/providermanager.h>

#include <QDir>
#include <QTest>
#include <QThread>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

const ProviderManager::ProviderFlags DefaultPlatform = ProviderManager::DefaultPlatformOnly;

QString providerXml(const QUrl &location)
{
    return QString::fromUtf8("<providers>" + providerEntry(location, QStringLiteral("Local")) +
                             "</providers>");
}

/// The threads of this process.
int threadCount() { return int(QDir(QStringLiteral("/proc/self/task")).count()) - 2; }

} // namespace

class SharedPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.listenInThread()); }
    void init()
    {
        Sorvane::Test::failOnUnexpectedWarnings();
        m_server.route("/ocs/v1/content/categories",
                       HttpResponse::ocs("<category><id>1</id><name>one</name></category>"));
    }
    void credentialsOutliveTheManager();
    void managersOnFinishedThreadsLeaveNothing();

private:
    QUrl location() const { return m_server.url(QStringLiteral("ocs/v1/")); }

    OcsServer m_server;
};

// What one manager's provider stored, a later manager's provider for the same server finds:
// both reach the same platform object.
void SharedPlatformTest::credentialsOutliveTheManager()
{
    {
        ProviderManager manager(DefaultPlatform);
        manager.addProviderFromXml(providerXml(location()));
        Provider provider = manager.providerByUrl(location());
        QVERIFY(provider.isValid());
        QVERIFY(provider.saveCredentials(QStringLiteral("mara"), QStringLiteral("quill")));
    }
    ProviderManager later(DefaultPlatform);
    later.addProviderFromXml(providerXml(location()));
    Provider provider = later.providerByUrl(location());
    QVERIFY(provider.hasCredentials());
    QString user;
    QString password;
    QVERIFY(provider.loadCredentials(user, password));
    QCOMPARE(user, QStringLiteral("mara"));
}

// Worker threads that each make a manager, run a job and end: the process does not keep a
// thread (or a manager) for each of them.
void SharedPlatformTest::managersOnFinishedThreadsLeaveNothing()
{
    const auto round = [this] {
        int categories = -1;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            ProviderManager manager(DefaultPlatform);
            manager.addProviderFromXml(providerXml(location()));
            Provider provider = manager.providerByUrl(location());
            QList<Category> items;
            if (runList(provider.requestCategories(), items)) {
                categories = int(items.size());
            }
        }));
        thread->start();
        return thread->wait(30000) ? categories : -2;
    };
    QCOMPARE(round(), 1);
    const int before = threadCount();
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(round(), 1);
    }
    QVERIFY2(threadCount() - before < 3,
             qPrintable(QStringLiteral("%1 threads, then %2").arg(before).arg(threadCount())));
}

QTEST_GUILESS_MAIN(SharedPlatformTest)
#include "tst_sharedplatform.moc"
