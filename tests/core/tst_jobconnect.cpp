// connectFinished(): the finished job reaches the slot as the type the operation returned.

#include "jobfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/jobconnect.h>
#include <Sorvane/listjob.h>
#include <Sorvane/provider.h>

#include <QPointer>
#include <QTest>

#include <memory>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

const QByteArray TwoCategories = "<category><id>1</id><name>themes</name></category>"
                                 "<category><id>2</id><name>icons</name></category>";

// A receiver whose member function takes the typed job.
class CategoryList : public QObject
{
    Q_OBJECT

public:
    QStringList names;
    // Kept apart from names, so that a second delivery is told from one delivery with more
    // records.
    int calls = 0;

    void take(ListJob<Category> *job)
    {
        ++calls;
        for (const Category &category : job->itemList()) {
            names << category.name();
        }
    }
};

} // namespace

// Each test connects first and lets runJob() drive the job afterwards, so the connection is in
// place before the answer arrives. serve() answers the categories route with two records;
// functorWithoutContext() adds the one other route it needs.
class JobConnectTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void functorWithContext();
    void functorWithoutContext();
    void memberFunction();
    void endsWithTheContext();
    void nullJobConnectsNothing();

private:
    void serve() override
    {
        service.server.route("/ocs/v1/content/categories", HttpResponse::ocs(TwoCategories));
    }
};

void JobConnectTest::functorWithContext()
{
    ListJob<Category> *job = service.provider.requestCategories();
    QObject context;
    QStringList names;
    int calls = 0;
    QVERIFY(connectFinished(job, &context, [&](ListJob<Category> *finished) {
        ++calls;
        // A failing QCOMPARE returns from this lambda alone, but it still marks the test as
        // failed.
        QCOMPARE(finished, job);
        QCOMPARE(finished->metadata().error(), Metadata::Success);
        for (const Category &category : finished->itemList()) {
            names << category.name();
        }
    }));
    QVERIFY(runJob(job).finishedOnce());
    QCOMPARE(calls, 1);
    QCOMPARE(names, (QStringList{QStringLiteral("themes"), QStringLiteral("icons")}));
}

void JobConnectTest::functorWithoutContext()
{
    service.server.route("/ocs/v1/content/data/7",
                         HttpResponse::ocs("<content><id>7</id><name>Lantern</name></content>"));
    ItemJob<Content> *job = service.provider.requestContent(QStringLiteral("7"));
    QString name;
    // A functor that owns what it captures: it is moved into the connection and destroyed with it.
    auto owned = std::make_unique<QString>(QStringLiteral("seen: "));
    // The unique_ptr makes the lambda move-only: a connectFinished() that copied its functor would
    // not compile here. name is captured by reference and has to live until runJob() returns.
    QVERIFY(connectFinished(job, [&name, prefix = std::move(owned)](ItemJob<Content> *finished) {
        name = *prefix + finished->result().name();
    }));
    QVERIFY(runJob(job).finishedOnce());
    QCOMPARE(name, QStringLiteral("seen: Lantern"));
}

void JobConnectTest::memberFunction()
{
    CategoryList receiver;
    ListJob<Category> *job = service.provider.requestCategories();
    QVERIFY(connectFinished(job, &receiver, &CategoryList::take));
    QVERIFY(runJob(job).finishedOnce());
    QCOMPARE(receiver.calls, 1);
    QCOMPARE(receiver.names, (QStringList{QStringLiteral("themes"), QStringLiteral("icons")}));
}

void JobConnectTest::endsWithTheContext()
{
    ListJob<Category> *job = service.provider.requestCategories();
    // On the heap, so that it can be deleted by hand after connecting and before the job runs.
    auto *receiver = new CategoryList;
    connectFinished(job, receiver, &CategoryList::take);
    bool called = false;
    {
        // Destroyed at the end of this block, which must take the connection with it. called lives
        // outside the block, so it can still be read after the job has run.
        QObject gone;
        connectFinished(job, &gone, [&called](ListJob<Category> *) { called = true; });
    }
    delete receiver;
    // Both receivers are gone by now. The job must still finish, exactly once, without calling
    // into either of them.
    QVERIFY(runJob(job).finishedOnce());
    QVERIFY(!called);
}

void JobConnectTest::nullJobConnectsNothing()
{
    QObject context;
    // This id gives a null job, as the next line checks. The pointer keeps its type, so the
    // template arguments of connectFinished() are deduced as for a real job.
    ItemJob<Content> *job = service.provider.requestContent(QStringLiteral(".."));
    QCOMPARE(job, nullptr);
    // The false result is what tells a caller that nothing was connected. The form with a context
    // and the one without must agree on it.
    QVERIFY(!connectFinished(job, &context, [](ItemJob<Content> *) {}));
    QVERIFY(!connectFinished(job, [](ItemJob<Content> *) {}));
}

QTEST_GUILESS_MAIN(JobConnectTest)
#include "tst_jobconnect.moc"
