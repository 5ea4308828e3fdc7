// The paging list model over the list operations, against the local server.

#include "modelfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/comment.h>
#include <Sorvane/content.h>
#include <Sorvane/listmodel.h>
#include <Sorvane/provider.h>

#include <memory>
#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

using PageList = QList<QPair<int, int>>;

namespace {

/// Asks `view` (the model or a proxy of it) for pages until the model says the list has ended
/// or failed.
void fetchAll(QAbstractItemModel &view, const ListModel &model)
{
    // canFetchMore() is false while a page is loading, so asking it before the wait would end the
    // loop too early. If the wait times out, QTRY_VERIFY returns from this helper alone and the
    // caller goes on to its own comparisons with the test already marked as failed.
    for (;;) {
        QTRY_VERIFY(!model.isLoading());
        if (!view.canFetchMore(QModelIndex())) {
            return;
        }
        view.fetchMore(QModelIndex());
    }
}

void fetchAll(ListModel &model) { fetchAll(model, model); }

// Takes the role as a number because a proxy has no roleOf(); the caller looks it up in the source
// model. Rows are read in the view's order, so the result also shows sorting, gaps and repeated
// records.
QStringList namesIn(const QAbstractItemModel &model, int role)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        names << model.index(row, 0).data(role).toString();
    }
    return names;
}

} // namespace

// Drives ListModel the way a view does, through canFetchMore() and fetchMore(), and compares its
// rows, signals and state with the requests the server recorded. An operation is a callable that
// takes a page and a size and returns a list job; searchModel() wraps the provider's search in
// one, and the shelf decides what a search page holds. Tests bend the shelf through totalFor,
// maxPageSize and answerFor to make totals wrong, pages short, or answers fail or stay out.
class ListModelTest : public ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void rolesAreTheRecordsProperties();
    void passesTheModelTester();
    void pagesFollowTheTotals_data();
    void pagesFollowTheTotals();
    void oneRequestInFlight();
    void failingPageKeepsRowsAndStops_data();
    void failingPageKeepsRowsAndStops();
    void reloadWhileLoadingDropsTheOldPage();
    void reloadAfterTheEndStartsAgain();
    void setOperationDropsThePageInFlight();
    void twoModelsAtOnce();
    void underASortFilterProxy();
    void operationWithoutJobFails();
    void destroyedWhileLoading();
    void commentTreesStayWhole();

private:
    /// A model over the provider's search for `text`.
    std::unique_ptr<ListModel> searchModel(const QString &text = QString(), int pageSize = 20)
    {
        // The operation keeps its own copy of the provider, and the lambda is mutable so that
        // searchContents() can be called on that copy. The text goes out as the "search"
        // parameter; the shelf ignores it, but the recorded requests show which model asked.
        Provider provider = service.provider;
        return std::make_unique<ListModel>(
            [provider, text](int page, int size) mutable {
                return provider.searchContents({}, text, Provider::SortNewest, uint(page),
                                               uint(size));
            },
            pageSize);
    }

    void serve() override { serveShelf(service, shelf); }

    Shelf shelf;
};

void ListModelTest::rolesAreTheRecordsProperties()
{
    shelf.size = 3;
    auto model = searchModel();
    // The roles come from the record type, so they are known before the first page is fetched.
    const QHash<int, QByteArray> roles = model->roleNames();
    QCOMPARE(roles.value(ListModel::RecordRole), QByteArray("record"));
    const QMetaObject &meta = Content::staticMetaObject;
    // One role per property of Content and one more for the whole record. Property i has the role
    // RecordRole + 1 + i, so the first property sits right after RecordRole.
    QCOMPARE(roles.size(), meta.propertyCount() + 1);
    for (int i = 0; i < meta.propertyCount(); ++i) {
        QCOMPARE(model->roleOf(meta.property(i).name()), ListModel::RecordRole + 1 + i);
        QCOMPARE(roles.value(ListModel::RecordRole + 1 + i), QByteArray(meta.property(i).name()));
    }
    QCOMPARE(model->roleOf("noSuchProperty"), -1);

    fetchAll(*model);
    QCOMPARE(model->rowCount(), 3);
    const QModelIndex second = model->index(1, 0);
    QCOMPARE(second.data(model->roleOf("name")).toString(), QStringLiteral("Item 1"));
    QCOMPARE(second.data(model->roleOf("id")).toString(), QStringLiteral("101"));
    QCOMPARE(second.data(model->roleOf("rating")).toInt(), 1);
    const Content record = second.data(ListModel::RecordRole).value<Content>();
    QCOMPARE(record.name(), QStringLiteral("Item 1"));
    QCOMPARE(record.previewPicture(QStringLiteral("1")), QStringLiteral("previews/1.png"));
    QCOMPARE(model->recordAt<Content>(2).id(), QStringLiteral("102"));
    QVERIFY(!model->record(3).isValid());
    QVERIFY(!model->index(0, 0).data(Qt::DisplayRole).isValid());
}

void ListModelTest::passesTheModelTester()
{
    shelf.size = 45;
    auto model = searchModel();
    // Nothing below calls fetchMore(): the tester does, and in QtTest mode it also turns a broken
    // model rule into a test failure.
    QAbstractItemModelTester tester(model.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The tester asks for more after every change, as a view scrolled to the end would.
    QTRY_COMPARE(model->rowCount(), 45);
    QVERIFY(!model->isLoading());
    QCOMPARE(pagesAsked(service.server), (PageList{{0, 20}, {1, 20}, {2, 20}}));
    model->reload();
    // reload() empties the rows before it returns; the first page arrives later. The count of 6
    // below is three pages before the reload and three after.
    QCOMPARE(model->rowCount(), 0);
    QTRY_COMPARE(model->rowCount(), 45);
    QVERIFY(!model->isLoading());
    QCOMPARE(service.server.requestCount(), 6);
}

void ListModelTest::pagesFollowTheTotals_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("maxPageSize");
    QTest::addColumn<PageList>("pages");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("filledPages");

    // announced < 0: the true size.
    QTest::newRow("whole pages") << 40 << -1 << 0 << PageList{{0, 20}, {1, 20}} << 40 << 2;
    QTest::newRow("a short last page")
        << 45 << -1 << 0 << PageList{{0, 20}, {1, 20}, {2, 20}} << 45 << 3;
    // One request is needed to learn that the list is empty, and no insertion is signalled for it.
    QTest::newRow("empty list") << 0 << -1 << 0 << PageList{{0, 20}} << 0 << 0;
    // The total says 100, but a page of 10 where 20 were asked for and announced as the page size
    // ends the list after one request.
    QTest::newRow("announces more, sends a short page")
        << 10 << 100 << 0 << PageList{{0, 20}} << 10 << 1;
    // Both pages are full and 40 is below 1000, so the model has to ask for a third; its emptiness
    // ends the list.
    QTest::newRow("announces more, then sends nothing")
        << 40 << 1000 << 0 << PageList{{0, 20}, {1, 20}, {2, 20}} << 40 << 2;
    // After the first page the 20 rows already exceed the announced 5, so the other 30 records are
    // not fetched.
    QTest::newRow("announces fewer than it sends") << 50 << 5 << 0 << PageList{{0, 20}} << 20 << 1;
    // The server cuts pages to 10 records and reports that size, so 10 records are not a short
    // page here: pages 0 and 1 bring Items 0 to 19 and page 2 the last five. The model still asks
    // for 20 per page.
    QTest::newRow("server pages of its own size")
        << 25 << -1 << 10 << PageList{{0, 20}, {1, 20}, {2, 20}} << 25 << 3;
}

void ListModelTest::pagesFollowTheTotals()
{
    QFETCH(int, size);
    QFETCH(int, announced);
    QFETCH(int, maxPageSize);
    QFETCH(PageList, pages);
    QFETCH(int, rows);
    QFETCH(int, filledPages);
    shelf.size = size;
    shelf.maxPageSize = maxPageSize;
    if (announced >= 0) {
        shelf.totalFor = [announced](int) { return announced; };
    }
    auto model = searchModel();
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QVERIFY(model->canFetchMore());
    fetchAll(*model);
    QVERIFY(!model->hasError());
    QCOMPARE(pagesAsked(service.server), pages);
    QCOMPARE(model->rowCount(), rows);
    // The names in sequence show that no page was skipped, repeated or put in the wrong place.
    QCOMPARE(namesIn(*model, model->roleOf("name")), itemNames(0, rows));
    QCOMPARE(model->count(), rows);
    QCOMPARE(model->totalItems(), announced >= 0 ? announced : size);
    // One insertion per page that held records.
    QCOMPARE(inserted.size(), filledPages);
}

void ListModelTest::oneRequestInFlight()
{
    shelf.size = 100;
    auto model = searchModel();
    QSignalSpy loading(model.get(), &ListModel::loadingChanged);
    model->fetchMore();
    QVERIFY(model->isLoading());
    QVERIFY(!model->canFetchMore());
    // These two calls find a page in flight and must do nothing; a second request would show in
    // the page list below.
    model->fetchMore();
    model->fetchMore();
    QTRY_VERIFY(!model->isLoading());
    QCOMPARE(loading.size(), 2);
    QCOMPARE(pagesAsked(service.server), (PageList{{0, 20}}));
    QCOMPARE(model->rowCount(), 20);
    QVERIFY(model->canFetchMore());
}

void ListModelTest::failingPageKeepsRowsAndStops_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<QString>("errorText");

    QTest::newRow("HTTP error") << QByteArray("http") << int(Metadata::TransportError) << 500
                                << QStringLiteral("HTTP status 500: ");
    QTest::newRow("OCS status") << QByteArray("ocs") << int(Metadata::StatusError) << 102
                                << QStringLiteral("OCS status 102: not allowed");
}

void ListModelTest::failingPageKeepsRowsAndStops()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, error);
    QFETCH(int, statusCode);
    QFETCH(QString, errorText);
    shelf.size = 60;
    bool failing = true;
    // failing is captured by reference, so the test can mend the server later. For pages other
    // than 1 servedNormally() returns status 0, which makes answerPage() go on to serve the
    // records.
    shelf.answerFor = [&failing, kind](int page) {
        if (page != 1 || !failing) {
            return servedNormally();
        }
        return kind == "http" ? HttpResponse::text(500, "down for maintenance")
                              : HttpResponse::ocs({}, 102, "not allowed");
    };
    auto model = searchModel();
    QSignalSpy errors(model.get(), &ListModel::errorChanged);
    fetchAll(*model);
    QCOMPARE(pagesAsked(service.server), (PageList{{0, 20}, {1, 20}}));
    QCOMPARE(model->rowCount(), 20);
    QVERIFY(model->hasError());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(int(model->failure().error()), error);
    QCOMPARE(model->failure().statusCode(), statusCode);
    QVERIFY2(model->errorString().startsWith(errorText), qPrintable(model->errorString()));
    QCOMPARE(model->property("error").toString(), model->errorString());
    // A failure ends fetching until a reload: the extra fetchMore() sends nothing, so the count
    // stays at the two requests already made.
    QVERIFY(!model->canFetchMore());
    model->fetchMore();
    QCOMPARE(service.server.requestCount(), 2);

    // reload() forgets the failure and starts from the first page.
    failing = false;
    model->reload();
    // The second signal is for the error being cleared, which happens inside reload().
    QCOMPARE(errors.size(), 2);
    QVERIFY(!model->hasError());
    QVERIFY(model->errorString().isEmpty());
    QCOMPARE(model->rowCount(), 0);
    QTRY_VERIFY(!model->isLoading());
    fetchAll(*model);
    QCOMPARE(model->rowCount(), 60);
    QCOMPARE(pagesAsked(service.server).mid(2), (PageList{{0, 20}, {1, 20}, {2, 20}}));
}

void ListModelTest::reloadWhileLoadingDropsTheOldPage()
{
    shelf.size = 30;
    int answered = 0;
    shelf.answerFor = [&answered](int) {
        // The first request is never answered: only the reload's page may reach the rows.
        return answered++ == 0 ? silence() : servedNormally();
    };
    auto model = searchModel();
    model->fetchMore();
    // The request must have reached the server, and taken the silent answer, before reload() sends
    // the next; otherwise the reload's page could be the one left unanswered.
    QTRY_COMPARE(service.server.requestCount(), 1);
    model->reload();
    QVERIFY(model->isLoading());
    QTRY_VERIFY(!model->isLoading());
    QCOMPARE(pagesAsked(service.server), (PageList{{0, 20}, {0, 20}}));
    QCOMPARE(namesIn(*model, model->roleOf("name")), itemNames(0, 20));
    QVERIFY(!model->hasError());
    // The dropped page did not count: the next one asked for is the second.
    QVERIFY(model->canFetchMore());
    fetchAll(*model);
    QCOMPARE(namesIn(*model, model->roleOf("name")), itemNames(0, 30));
    QCOMPARE(pagesAsked(service.server).last(), (QPair<int, int>(1, 20)));
}

void ListModelTest::reloadAfterTheEndStartsAgain()
{
    shelf.size = 5;
    auto model = searchModel();
    fetchAll(*model);
    QCOMPARE(model->rowCount(), 5);
    QVERIFY(!model->canFetchMore());
    shelf.size = 7;
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy count(model.get(), &ListModel::countChanged);
    model->reload();
    QCOMPARE(reset.size(), 1);
    QTRY_VERIFY(!model->isLoading());
    QCOMPARE(model->rowCount(), 7);
    // The row count changes twice: from 5 to 0 on the reset and from 0 to 7 when the page arrives.
    QCOMPARE(count.size(), 2);
    QCOMPARE(model->totalItems(), 7);
    QCOMPARE(pagesAsked(service.server), (PageList{{0, 20}, {0, 20}}));
}

void ListModelTest::setOperationDropsThePageInFlight()
{
    shelf.size = 30;
    int answered = 0;
    shelf.answerFor = [&answered](int) { return answered++ == 0 ? silence() : servedNormally(); };
    auto model = searchModel(QStringLiteral("first"));
    model->fetchMore();
    QTRY_COMPARE(service.server.requestCount(), 1);
    Provider provider = service.provider;
    model->setOperation(
        [provider](int page, int size) mutable {
            return provider.requestComments(Comment::CommentType1, QStringLiteral("7"),
                                            QStringLiteral("0"), page, size);
        },
        5);
    // Unlike reload(), setOperation() fetches nothing by itself. The route for the comments can
    // therefore be added afterwards, before fetchAll() sends the first request for them.
    QVERIFY(!model->isLoading());
    QCOMPARE(model->pageSize(), 5);
    QCOMPARE(model->roleNames().size(), Comment::staticMetaObject.propertyCount() + 1);
    QVERIFY(model->roleOf("subject") > ListModel::RecordRole);
    service.server.route("GET", "/ocs/v1/comments/data/1/7/0", [](const HttpRequest &) {
        return HttpResponse::ocs("<comment><id>1</id><subject>Hello</subject></comment>", 100, {},
                                 1, 5);
    });
    fetchAll(*model);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data(model->roleOf("subject")).toString(), QStringLiteral("Hello"));
    const HttpRequest last = service.server.lastRequest();
    QCOMPARE(last.path, QByteArray("/ocs/v1/comments/data/1/7/0"));
    QCOMPARE(last.query, QByteArray("page=0&pagesize=5"));
    QCOMPARE(service.server.requestCount(), 2);
}

void ListModelTest::twoModelsAtOnce()
{
    shelf.size = 50;
    auto first = searchModel(QStringLiteral("first"), 20);
    auto second = searchModel(QStringLiteral("second"), 15);
    // Both pages are out at the same time; each answer lands in its own model.
    first->fetchMore();
    second->fetchMore();
    QTRY_VERIFY(!first->isLoading() && !second->isLoading());
    first->fetchMore();
    QTRY_VERIFY(!first->isLoading());
    QCOMPARE(first->rowCount(), 40);
    QCOMPARE(second->rowCount(), 15);
    QCOMPARE(namesIn(*second, second->roleOf("name")), itemNames(0, 15));
    QStringList searches;
    for (const HttpRequest &request : service.server.requests()) {
        searches << request.queryValue(QStringLiteral("search")) + QLatin1Char('/') +
                        request.queryValue(QStringLiteral("page")) + QLatin1Char('/') +
                        request.queryValue(QStringLiteral("pagesize"));
    }
    // Requests of the two models may arrive in either order, so the list is sorted before it is
    // compared.
    searches.sort();
    QCOMPARE(searches, (QStringList{QStringLiteral("first/0/20"), QStringLiteral("first/1/20"),
                                    QStringLiteral("second/0/15")}));
}

void ListModelTest::underASortFilterProxy()
{
    shelf.size = 30;
    auto model = searchModel();
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(model.get());
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setFilterRole(model->roleOf("name"));
    proxy.setFilterRegularExpression(QStringLiteral("^Item 1"));
    proxy.setSortRole(model->roleOf("rating"));
    proxy.sort(0, Qt::DescendingOrder);
    // The proxy passes a view's request for more on to the model.
    fetchAll(proxy, *model);
    QCOMPARE(model->rowCount(), 30);
    // Item 1 and Item 10 .. Item 19, by rating (n % 7) from the highest.
    QStringList names = namesIn(proxy, model->roleOf("name"));
    QCOMPARE(names.size(), 11);
    QList<int> ratings;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        ratings << proxy.index(row, 0).data(model->roleOf("rating")).toInt();
    }
    // A sorted copy is the yardstick instead of a fixed list of names, because equal ratings, such
    // as 3 for Items 10 and 17, leave the order among them open.
    QList<int> sorted = ratings;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    QCOMPARE(ratings, sorted);
    // Of the matching items just Item 13 reaches 13 % 7 = 6, so the first row must be that one,
    // and its whole record must come through the proxy as well.
    QCOMPARE(ratings.first(), 6);
    QVERIFY(names.contains(QStringLiteral("Item 13")));
    const Content record = proxy.index(0, 0).data(ListModel::RecordRole).value<Content>();
    QCOMPARE(record.rating(), 6);
}

void ListModelTest::operationWithoutJobFails()
{
    // The return type is spelled out because nullptr alone would not tell the model its record
    // type.
    ListModel model([](int, int) -> ListJob<Content> * { return nullptr; });
    QSignalSpy errors(&model, &ListModel::errorChanged);
    QSignalSpy loading(&model, &ListModel::loadingChanged);
    model.fetchMore();
    QVERIFY(model.hasError());
    QVERIFY(!model.isLoading());
    // The missing job is reported inside fetchMore(), without a loading phase that would begin and
    // end.
    QCOMPARE(loading.size(), 0);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(model.failure().error(), Metadata::TransportError);
    QVERIFY(!model.errorString().isEmpty());
    QVERIFY(!model.canFetchMore());
    QCOMPARE(service.server.requestCount(), 0);

    // A model without an operation has nothing to fetch.
    ListModel empty;
    QVERIFY(!empty.canFetchMore());
    empty.reload();
    QCOMPARE(empty.rowCount(), 0);
    QVERIFY(empty.roleNames().isEmpty());
}

void ListModelTest::destroyedWhileLoading()
{
    shelf.answerFor = [](int) { return silence(); };
    Provider provider = service.provider;
    QPointer<BaseJob> job;
    auto model = std::make_unique<ListModel>([provider, &job](int page, int size) mutable {
        auto *page0 =
            provider.searchContents({}, QString(), Provider::SortNewest, uint(page), uint(size));
        // The operation is where the test gets hold of the job that the model goes on to use.
        job = page0;
        return page0;
    });
    model->fetchMore();
    QTRY_COMPARE(service.server.requestCount(), 1);
    QVERIFY(job);
    // The server stays silent, so the job has no answer to end on; its destruction has to follow
    // from the model's.
    model.reset();
    // The page's job ends with its model instead of answering into nothing.
    QVERIFY(waitForDestroyed(job));
    QCOMPARE(service.server.requestCount(), 1);
}

void ListModelTest::commentTreesStayWhole()
{
    service.server.route("GET", "/ocs/v1/comments/data/1/7/0", [](const HttpRequest &) {
        return HttpResponse::ocs("<comment><id>1</id><subject>Top</subject><children>"
                                 "<comment><id>2</id><subject>Answer</subject></comment>"
                                 "</children></comment>",
                                 100, {}, 1, 20);
    });
    Provider provider = service.provider;
    ListModel model([provider](int page, int size) mutable {
        return provider.requestComments(Comment::CommentType1, QStringLiteral("7"),
                                        QStringLiteral("0"), page, size);
    });
    fetchAll(model);
    // The answer is nested inside the top comment, so it gives no row of its own and is reached
    // through the "children" role.
    QCOMPARE(model.rowCount(), 1);
    const QList<Comment> children =
        model.index(0, 0).data(model.roleOf("children")).value<QList<Comment>>();
    QCOMPARE(children.size(), 1);
    QCOMPARE(children.first().subject(), QStringLiteral("Answer"));
}

QTEST_GUILESS_MAIN(ListModelTest)
#include "tst_listmodel.moc"
