// The content catalogue: categories, licenses, distributions and home-page types from request to
// record, and the categories job that callers on one thread share while it runs.

#include "contentfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/distribution.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/license.h>
#include <Sorvane/listjob.h>

#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

// Requests go through a Provider to the fixture's local server, and the records that come back are
// flattened into strings joined by '|', so one list comparison checks fields, order and count
// together. The describe() overloads build those strings, describeAll() maps a list and
// runDescribed() runs the job that delivers it. XML parsing is tested apart from the network: each
// Fields_data slot adds rows that checkFieldRow() then checks one at a time. The sharing tests
// compare job pointers, so they depend on how long a job stays pending: until it finishes, is
// aborted or is deleted.
QString describe(const Category &record)
{
    return QStringList{record.id(), record.name(), record.displayName(),
                       record.isValid() ? QStringLiteral("valid") : QStringLiteral("invalid")}
        .join(u'|');
}

// The URL is printed fully encoded, so the expected text is plain ASCII and does not depend on
// which characters QUrl would decode for display.
QString describe(const License &record)
{
    return QString::number(record.id()) + u'|' + record.name() + u'|' +
           record.url().toString(QUrl::FullyEncoded);
}

// The id is unsigned: a default record prints 4294967295 here, not -1.
QString describe(const Distribution &record)
{
    return QString::number(record.id()) + u'|' + record.name();
}

QString describe(const HomePageType &record)
{
    return QString::number(record.id()) + u'|' + record.name();
}

// The describe() overloads must stay above this template. They sit in the unnamed namespace, where
// argument-dependent lookup for a Sorvane record does not search, so an overload declared further
// down would not be found.
template<class T> QStringList describeAll(const QList<T> &records)
{
    QStringList result;
    for (const T &record : records) {
        result << describe(record);
    }
    return result;
}

/// Runs a list job and describes the records it delivered.
template<class T> JobOutcome runDescribed(ListJob<T> *job, QStringList &records)
{
    QList<T> items;
    const JobOutcome outcome = runList(job, items);
    // The caller's list is replaced, not appended to, so it holds exactly what this one job
    // delivered.
    records = describeAll(items);
    return outcome;
}

} // namespace

// QtTest runs the slots in the order they are declared and calls a slot named x_data() first to
// supply the rows for x(). Several tests compare the server's request count with an exact number,
// which holds only while service starts afresh for every row.
class CatalogueTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void categoryFields_data();
    void categoryFields() { checkFieldRow(); }
    void licenseFields_data();
    void licenseFields() { checkFieldRow(); }
    void distributionFields_data();
    void distributionFields() { checkFieldRow(); }
    void homePageTypeFields_data();
    void homePageTypeFields() { checkFieldRow(); }

    void operations_data();
    void operations();
    void defaults();
    void recordsCopyOnWrite();
    void nullJobsOnAnInvalidProvider_data();
    void nullJobsOnAnInvalidProvider();

    // From here on the tests are about the identity and lifetime of the categories job, not about
    // what it parses.
    void categoriesSharedOnOneThread();
    void newCategoriesJobOnceFinished();
    void categoriesPerThread();
    void categoriesJobOutlivesItsThread();
    void categoriesJobDestroyedWithoutFinishing_data();
    void categoriesJobDestroyedWithoutFinishing();
    void categoriesSharedByUrl();
    void otherOperationsNeverShare();
};

// The operation column selects the request call, path is both the route that is served and the
// path the request must have used, and records holds the describe() text of each expected record
// in order.
void CatalogueTest::operations_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("records");

    // The entity &amp; must arrive as a plain '&'. The first category has a parent_id and the
    // second has none; neither that element nor its absence may disturb the other fields.
    QTest::newRow("categories")
        << QByteArray("categories") << QByteArray("/ocs/v1/content/categories")
        << QByteArray("<category><id>6</id><name>Lumen Wallpaper (other)</name>"
                      "<display_name>Wallpaper</display_name><parent_id>0</parent_id></category>"
                      "<category><id>7</id><name>Themes &amp; Styles</name>"
                      "<display_name>Themes</display_name></category>")
        << QStringList{QStringLiteral("6|Lumen Wallpaper (other)|Wallpaper|valid"),
                       QStringLiteral("7|Themes & Styles|Themes|valid")};
    // An empty link gives an empty URL, hence the text that ends in '|'. The id 0 is a real value,
    // distinct from the 4294967295 of a record without an id.
    QTest::newRow("licenses")
        << QByteArray("licenses") << QByteArray("/ocs/v1/content/licenses")
        << QByteArray("<license><id>3</id><name>Open Share</name>"
                      "<link>http://licenses.example.org/open-share.html</link></license>"
                      "<license><id>0</id><name>Other</name><link></link></license>")
        << QStringList{QStringLiteral("3|Open Share|http://licenses.example.org/open-share.html"),
                       QStringLiteral("0|Other|")};
    // The id -1 wraps when stored as an unsigned 32-bit number: 4294967296 - 1 = 4294967295.
    QTest::newRow("distributions")
        << QByteArray("distributions") << QByteArray("/ocs/v1/content/distributions")
        << QByteArray("<distribution><id>2200</id><name>Tarnwood</name></distribution>"
                      "<distribution><id>-1</id><name>None</name></distribution>")
        << QStringList{QStringLiteral("2200|Tarnwood"), QStringLiteral("4294967295|None")};
    QTest::newRow("home-page types")
        << QByteArray("homepages") << QByteArray("/ocs/v1/content/homepages")
        << QByteArray("<homepagetype><id>10</id><name>Blog</name></homepagetype>"
                      "<homepagetype><id>20</id><name>Guestbook</name></homepagetype>")
        << QStringList{QStringLiteral("10|Blog"), QStringLiteral("20|Guestbook")};
}

void CatalogueTest::operations()
{
    QFETCH(QByteArray, operation);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, records);

    // Both records fit on one page: the 2 and the last 100 are what totalItems() and
    // itemsPerPage() must report below.
    service.server.route(path, HttpResponse::ocs(data, 100, {}, 2, 100));
    Provider &provider = service.provider;
    QStringList delivered;
    JobOutcome outcome;
    if (operation == "categories") {
        outcome = runDescribed(provider.requestCategories(), delivered);
    } else if (operation == "licenses") {
        outcome = runDescribed(provider.requestLicenses(), delivered);
    } else if (operation == "distributions") {
        outcome = runDescribed(provider.requestDistributions(), delivered);
    } else {
        // Every operation name not matched above ends up here, so a row for a new operation needs
        // its own branch. Without one, the comparison of the sent path with the row's path fails.
        outcome = runDescribed(provider.requestHomePageTypes(), delivered);
    }

    QVERIFY(outcome.finishedOnce());
    Metadata metadata = outcome.metadata;
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.statusString(), QStringLiteral("ok"));
    QCOMPARE(metadata.totalItems(), 2);
    QCOMPARE(metadata.itemsPerPage(), 100);
    QCOMPARE(delivered, records);
    // One job sends one request. The checks that follow fix its exact form: a plain GET without
    // query parameters that still carries a form content type.
    QCOMPARE(service.server.requestCount(), 1);
    const HttpRequest sent = service.server.lastRequest();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.query, QByteArray());
    QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The expected value is built from the running application's name and version, so it follows
    // the test binary and not a fixed text.
    QCOMPARE(sent.header("User-Agent"), QCoreApplication::applicationName().toUtf8() + '/' +
                                            QCoreApplication::applicationVersion().toUtf8());
}

// A default record must be recognisable as unset: a category has an empty id and is invalid, while
// the numeric ids have all bits set, so that 0 stays available as a real id.
void CatalogueTest::defaults()
{
    // Three empty fields and the validity word, joined by '|', give "|||invalid".
    QCOMPARE(describe(Category()), QStringLiteral("|||invalid"));
    QCOMPARE(describe(License()), QStringLiteral("4294967295||"));
    QVERIFY(License().url().isEmpty());
    QCOMPARE(describe(Distribution()), QStringLiteral("4294967295|"));
    QCOMPARE(describe(HomePageType()), QStringLiteral("4294967295|"));
    // These are the names of the elements that each parser turns into a record. A wrong name here
    // would leave the lists in operations() without their records.
    QCOMPARE(Category::Parser().xmlElement(), QStringList{QStringLiteral("category")});
    QCOMPARE(License::Parser().xmlElement(), QStringList{QStringLiteral("license")});
    QCOMPARE(Distribution::Parser().xmlElement(), QStringList{QStringLiteral("distribution")});
    QCOMPARE(HomePageType::Parser().xmlElement(), QStringList{QStringLiteral("homepagetype")});
}

// Copies may share data until one is changed. Each setter has to detach first, or a change to the
// copy would show up in the original.
void CatalogueTest::recordsCopyOnWrite()
{
    License license;
    license.setId(3);
    license.setUrl(QUrl(QStringLiteral("http://a.example/")));
    // This covers the copy constructor; the category below covers assignment to a record that
    // already exists. After the two setters only the URL, which was not touched, is still equal in
    // both.
    License copy = license;
    copy.setId(4);
    copy.setName(QStringLiteral("copy"));
    QCOMPARE(describe(license), QStringLiteral("3||http://a.example/"));
    QCOMPARE(describe(copy), QStringLiteral("4|copy|http://a.example/"));

    Category category;
    category.setId(QStringLiteral("1"));
    Category other;
    other = category;
    other.setDisplayName(QStringLiteral("shown"));
    // Setting an id is enough to make a category valid, even with both names empty.
    QCOMPARE(describe(category), QStringLiteral("1|||valid"));
    QCOMPARE(describe(other), QStringLiteral("1||shown|valid"));
}

void CatalogueTest::nullJobsOnAnInvalidProvider_data()
{
    QTest::addColumn<bool>("defaultConstructed");
    QTest::newRow("default-constructed") << true;
    // The space is in the host name, where tolerant parsing does not repair it as it would in a
    // path, so the whole URL is invalid.
    QTest::newRow("invalid base URL") << false;
}

void CatalogueTest::nullJobsOnAnInvalidProvider()
{
    QFETCH(bool, defaultConstructed);

    Provider provider =
        defaultConstructed
            ? Provider()
            : localProvider(service.platform.get(),
                            QUrl(QStringLiteral("http://exa mple.org/ocs/"), QUrl::TolerantMode));
    // Building the provider may already have called the platform. Clearing the log here means the
    // last comparison sees only what the four requests do.
    service.platform->calls.clear();
    // An invalid provider returns a null pointer, not a job that fails later, so callers have to
    // test the result before they connect to it.
    QVERIFY(!provider.requestCategories());
    QVERIFY(!provider.requestLicenses());
    QVERIFY(!provider.requestDistributions());
    QVERIFY(!provider.requestHomePageTypes());
    // The requests must give up before they reach the platform at all.
    QCOMPARE(service.platform->calls, QStringList());
}

// Sharing is checked at two moments: before the job is started and after start() while it is still
// unfinished.
void CatalogueTest::categoriesSharedOnOneThread()
{
    service.server.route("/ocs/v1/content/categories", HttpResponse::ocs("<category><id>1</id>"
                                                                         "</category>"));
    ListJob<Category> *job = service.provider.requestCategories();
    QVERIFY(job);
    // The same pointer comes back, so two callers hold one object and neither may delete it while
    // the other still uses it.
    QCOMPARE(service.provider.requestCategories(), job);
    // Every caller connects and starts; the job runs once and tells each of them once.
    int others = 0;
    connect(job, &BaseJob::finished, this, [&others] { ++others; });
    job->start();
    QCOMPARE(service.provider.requestCategories(), job);

    QStringList records;
    // The job has been started already. Running it through the helper acts as the second caller,
    // and the request count of 1 below shows that the second start sends nothing more.
    const JobOutcome outcome = runDescribed(job, records);

    QVERIFY(outcome.finishedOnce());
    QCOMPARE(others, 1);
    QCOMPARE(records, QStringList{QStringLiteral("1|||valid")});
    QCOMPARE(service.server.requestCount(), 1);
}

// A finished job must no longer be handed out, not even to a slot connected to its own finished()
// signal.
void CatalogueTest::newCategoriesJobOnceFinished()
{
    service.server.route("/ocs/v1/content/categories", HttpResponse::ocs({}));
    ListJob<Category> *job = service.provider.requestCategories();
    ListJob<Category> *fromSlot = nullptr;
    Provider &provider = service.provider;
    // The request is made while finished() is being emitted. The job therefore has to leave the
    // pending state before the signal; otherwise the slot would get back the very job that is
    // ending. The connection is to the first job only, so the second one does not trigger another
    // request.
    connect(job, &BaseJob::finished, this,
            [&fromSlot, &provider] { fromSlot = provider.requestCategories(); });

    QVERIFY(runJob(job).finishedOnce());

    // The slot's call already made a new job, and that one is now the pending one.
    QVERIFY(fromSlot);
    QCOMPARE(provider.requestCategories(), fromSlot);
    QVERIFY(runJob(fromSlot).finishedOnce());
    // One request for each of the two jobs that ran. The third job below is created but never
    // started, so it sends nothing, and the test deletes it itself.
    QCOMPARE(service.server.requestCount(), 2);
    ListJob<Category> *third = provider.requestCategories();
    QVERIFY(third);
    delete third;
}

// Pending jobs are kept for each thread, not for each Provider: a copy of the provider used on
// another thread gets its own job, which is then shared on that thread.
void CatalogueTest::categoriesPerThread()
{
    ListJob<Category> *mine = service.provider.requestCategories();
    const Provider provider = service.provider;
    ListJob<Category> *theirs = nullptr;
    bool sharedThere = false;
    // The lambda writes to locals by reference. They may be read only after wait() has returned,
    // which also guarantees that the writes are visible here.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        Provider handle = provider;
        theirs = handle.requestCategories();
        sharedThere = handle.requestCategories() == theirs;
        // The job is deleted on the thread that created it. Afterwards only its pointer value is
        // compared, which still tells the two apart because mine is alive throughout and no other
        // job can have had its address.
        delete theirs;
    }));
    thread->start();
    QVERIFY(thread->wait(10000));

    QVERIFY(theirs);
    QVERIFY(theirs != mine);
    QVERIFY(sharedThere);
    // Creating and deleting a job on the other thread has left this thread's pending job in place.
    QCOMPARE(service.provider.requestCategories(), mine);
    delete mine;
}

void CatalogueTest::categoriesJobOutlivesItsThread()
{
    // A pending job whose thread ends first is deleted later, from here: nothing on this thread
    // shares it, and its deletion leaves no trace in any thread's pending jobs.
    const Provider provider = service.provider;
    ListJob<Category> *orphan = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        Provider handle = provider;
        // The thread function returns without starting or deleting the job, so it is still pending
        // when its thread ends.
        orphan = handle.requestCategories();
    }));
    thread->start();
    QVERIFY(thread->wait(10000));
    thread.reset();
    QVERIFY(orphan);

    // The orphan is still alive at this point, so a different address proves a different job.
    // Deleting it first would allow the new job to reuse the address.
    ListJob<Category> *mine = service.provider.requestCategories();
    QVERIFY(mine != orphan);
    delete orphan;
    // Removing the orphan must not remove the entry for mine, although both belong to the same
    // operation and base URL.
    QCOMPARE(service.provider.requestCategories(), mine);
    delete mine;
}

void CatalogueTest::categoriesJobDestroyedWithoutFinishing_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("aborted before start") << true;
    QTest::newRow("deleted unstarted") << false;
}

// Neither way of ending the job goes through a normal finish, yet both must clear the pending
// entry. A stale entry would hand the next caller a pointer to a destroyed job.
void CatalogueTest::categoriesJobDestroyedWithoutFinishing()
{
    QFETCH(bool, abort);

    service.server.route("/ocs/v1/content/categories", HttpResponse::ocs({}));
    ListJob<Category> *job = service.provider.requestCategories();
    if (abort) {
        job->abort();
        // An aborted job destroys itself, so the test waits for that and must not delete it as the
        // other branch does.
        QVERIFY(waitForDestroyed(job));
    } else {
        delete job;
    }

    // Whatever address the next job gets, it must be a live one: running it proves it.
    ListJob<Category> *next = service.provider.requestCategories();
    QVERIFY(next);
    const JobOutcome outcome = runJob(next);
    QVERIFY(outcome.finishedOnce());
    QCOMPARE(outcome.metadata.error(), Metadata::Success);
    // The first job was never started, so the single request belongs to the second.
    QCOMPARE(service.server.requestCount(), 1);
}

// Sharing depends on the base URL and not on the Provider object: a separately built provider with
// the same URL gets the same job, while ocs/v1/ and ocs/v2/ on one server are kept apart.
void CatalogueTest::categoriesSharedByUrl()
{
    const QUrl base = service.server.url(QStringLiteral("ocs/v1/"));
    Provider sameUrl = localProvider(service.platform.get(), base);
    Provider otherUrl =
        localProvider(service.platform.get(), service.server.url(QStringLiteral("ocs/v2/")));

    ListJob<Category> *job = service.provider.requestCategories();
    QCOMPARE(sameUrl.requestCategories(), job);
    ListJob<Category> *other = otherUrl.requestCategories();
    QVERIFY(other);
    QVERIFY(other != job);
    // Neither job was started, so both are deleted here. The job that two providers returned is
    // one object and is deleted once.
    delete job;
    delete other;
}

void CatalogueTest::otherOperationsNeverShare()
{
    Provider &provider = service.provider;
    // All six jobs are alive together, so different addresses mean different jobs. The smart
    // pointers delete them unstarted, also when a check returns early.
    const std::unique_ptr<BaseJob> jobs[] = {
        std::unique_ptr<BaseJob>(provider.requestLicenses()),
        std::unique_ptr<BaseJob>(provider.requestLicenses()),
        std::unique_ptr<BaseJob>(provider.requestDistributions()),
        std::unique_ptr<BaseJob>(provider.requestDistributions()),
        std::unique_ptr<BaseJob>(provider.requestHomePageTypes()),
        std::unique_ptr<BaseJob>(provider.requestHomePageTypes()),
    };
    // Neighbours come from the same call, so the step of 2 compares 0 with 1, 2 with 3 and 4 with
    // 5.
    for (int i = 0; i < 6; i += 2) {
        QVERIFY(jobs[i]);
        QVERIFY(jobs[i + 1]);
        QVERIFY(jobs[i] != jobs[i + 1]);
    }
}

// The macro creates a QCoreApplication, which gives the jobs an event loop without a window
// system.
QTEST_GUILESS_MAIN(CatalogueTest)
void CatalogueTest::categoryFields_data()
{
    // The columns have to exist before the first row is added. Each row then gives a name, the
    // XML, a getter or lambda to read the record with, and the expected value.
    addFieldColumns();
    fieldRow<Category>("id", "<category><id>7</id></category>", &Category::id, QStringLiteral("7"));
    fieldRow<Category>("name", "<category><name>Themes</name></category>", &Category::name,
                       QStringLiteral("Themes"));
    fieldRow<Category>("display name",
                       "<category><display_name>Dark themes</display_name></category>",
                       &Category::displayName, QStringLiteral("Dark themes"));
    // An unknown element is not skipped together with its content: the id inside x is read as if
    // it stood directly in the category.
    fieldRow<Category>("a child of an unknown element", "<category><x><id>4</id></x></category>",
                       &Category::id, QStringLiteral("4"));
    fieldRow<Category>("no id: invalid", "<category><name>n</name></category>", &Category::isValid,
                       false);
    // Category ids are text, so "a1" counts as an id where the numeric ids of the other records
    // would read as 0.
    fieldRow<Category>("with an id: valid", "<category><id>a1</id></category>", &Category::isValid,
                       true);
    fieldRow<Category>("repeated element: the last", "<category><id>1</id><id>2</id></category>",
                       &Category::id, u"2"_s);
    // The trailing space belongs to the expected text, because the debug output ends with one. A
    // field that the XML leaves out is still named, with an empty value.
    identityRows<Category>("<category><id>7</id><name>A</name></category>",
                           uR"(Category(id: "7", name: "A", displayName: "") )"_s);
}

void CatalogueTest::licenseFields_data()
{
    addFieldColumns();
    fieldRow<License>("id", "<license><id>3</id></license>", &License::id, 3u);
    // Ids are read in the range of a signed int and then stored unsigned. So -1 becomes
    // 4294967295, the same value as a missing id, while text that is no int, such as "OSL" or
    // 4294967295 itself, gives 0.
    fieldRow<License>("id -1: all bits", "<license><id>-1</id></license>", &License::id,
                      4294967295u);
    fieldRow<License>("id not a number", "<license><id>OSL</id></license>", &License::id, 0u);
    fieldRow<License>("id beyond int", "<license><id>4294967295</id></license>", &License::id, 0u);
    fieldRow<License>("no id: all bits", "<license><name>x</name></license>", &License::id,
                      4294967295u);
    fieldRow<License>("name", "<license><name>Open Share</name></license>", &License::name,
                      u"Open Share"_s);
    fieldRow<License>("link", "<license><link>http://licenses.example.org/osl</link></license>",
                      &License::url, QUrl(u"http://licenses.example.org/osl"_s));
    // The space becomes %20, and the two bytes c3 a4, which are one character in UTF-8, become
    // %C3%A4.
    fieldRow<License>(
        "link, tolerant",
        "<license><id>1</id><link>http://example.com/a b?q=\xc3\xa4</link></license>",
        [](const License &l) { return l.url().toString(QUrl::FullyEncoded); },
        u"http://example.com/a%20b?q=%C3%A4"_s);
    // Free text in the link is kept as a relative URL and not dropped, so a non-empty url() does
    // not mean that there is an address to open.
    fieldRow<License>(
        "link that is no URL", "<license><link>see the COPYING file</link></license>",
        [](const License &l) { return l.url().toString(QUrl::FullyEncoded); },
        u"see%20the%20COPYING%20file"_s);
    identityRows<License>(
        "<license><id>3</id><name>Open Share</name><link>http://licenses.example.org/osl</link>"
        "</license>",
        uR"(License(id: 3, name: "Open Share", url: QUrl("http://licenses.example.org/osl")) )"_s);
}

void CatalogueTest::distributionFields_data()
{
    addFieldColumns();
    fieldRow<Distribution>("id", "<distribution><id>2200</id></distribution>", &Distribution::id,
                           2200u);
    fieldRow<Distribution>("id -1: all bits", "<distribution><id>-1</id></distribution>",
                           &Distribution::id, 4294967295u);
    fieldRow<Distribution>("id not a number", "<distribution><id>x</id></distribution>",
                           &Distribution::id, 0u);
    // The upper edge of the accepted range: 2147483647 is kept, whereas the license row with
    // 4294967295 falls back to 0.
    fieldRow<Distribution>("largest int", "<distribution><id>2147483647</id></distribution>",
                           &Distribution::id, 2147483647u);
    fieldRow<Distribution>("name", "<distribution><name>Tarnwood</name></distribution>",
                           &Distribution::name, u"Tarnwood"_s);
    identityRows<Distribution>("<distribution><id>2200</id><name>Tarnwood</name></distribution>",
                               uR"(Distribution(id: 2200, name: "Tarnwood") )"_s);
}

void CatalogueTest::homePageTypeFields_data()
{
    addFieldColumns();
    fieldRow<HomePageType>("id", "<homepagetype><id>10</id></homepagetype>", &HomePageType::id,
                           10u);
    // Negative ids wrap in general, with no special case for -1: 4294967296 - 2 = 4294967294.
    fieldRow<HomePageType>("id -2", "<homepagetype><id>-2</id></homepagetype>", &HomePageType::id,
                           4294967294u);
    // An element that is present but empty reads as 0. Only a missing element leaves the default
    // of 4294967295.
    fieldRow<HomePageType>("empty id", "<homepagetype><id/></homepagetype>", &HomePageType::id, 0u);
    fieldRow<HomePageType>("name", "<homepagetype><name>Blog</name></homepagetype>",
                           &HomePageType::name, u"Blog"_s);
    identityRows<HomePageType>("<homepagetype><id>10</id><name>Blog</name></homepagetype>",
                               uR"(HomePageType(id: 10, name: "Blog") )"_s);
}

#include "tst_catalogue.moc"
