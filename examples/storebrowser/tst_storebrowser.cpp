// The store browser driven as a person would, under Xvfb against the demo provider: a search, an
// item, a download, the demo account's vote and comment; screenshots of each step are kept.

#include "demofixture.h"
#include "storebrowser.h"
#include "strictsuite.h"

#include <algorithm>
#include <memory>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Sorvane::Test;

namespace {

// Colours in the picture, counted up to `enough`: a blank or one-colour grab has one or two.
int coloursIn(const QImage &image, int enough = 64)
{
    // Only every second pixel of every second row is looked at, and both loops stop once `enough`
    // distinct colours are in the set, so a colourful grab ends early. The result never exceeds
    // `enough`; a null image has no rows and gives 0.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < enough; y += 2) {
        for (int x = 0; x < image.width() && colours.size() < enough; x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    return int(colours.size());
}

} // namespace

// Qt Test runs the slots in the order declared here, and they share one store and one window. The
// download, the vote and the comment act on the item that searchThenOpenAnItem() leaves open, so
// the order must be kept.
class StoreBrowserTest : public QObject, public DemoStore
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void cleanupTestCase();

    void showsTheStore();
    void searchThenOpenAnItem();
    void downloadWithProgress();
    void loginVoteAndComment();

private:
    // Searches the window's whole object tree by objectName afresh on each call. Null comes back,
    // after the warning, when no object has both that name and the type T.
    template<class T = QQuickItem> T *item(const char *name) const
    {
        T *found = engine->rootObjects().first()->findChild<T *>(QString::fromLatin1(name));
        if (!found) {
            qWarning("no item %s in the window", name);
        }
        return found;
    }
    /// Grabs the window into the screenshots folder; the grab, for its checks.
    QImage screenshot(const QString &name)
    {
        const QImage image = window->grabWindow();
        // QImage::save() creates no folders, so the path is made first; mkpath() also succeeds
        // when it already exists.
        QDir().mkpath(QStringLiteral(STOREBROWSER_SCREENSHOTS));
        image.save(QStringLiteral(STOREBROWSER_SCREENSHOTS "/%1.png").arg(name));
        return image;
    }
    /// Clicks the middle of an item.
    void click(QQuickItem *target)
    {
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    /// Scrolls the item page so that `target` is in sight.
    void bringIntoView(QQuickItem *target)
    {
        // The page's contentItem is the flickable, and the flickable's own contentItem is the part
        // that moves when scrolled. Measuring the target against the latter gives a position that
        // does not depend on the current scroll.
        auto *flickable = item("itemPage")->property("contentItem").value<QQuickItem *>();
        auto *content = flickable->property("contentItem").value<QQuickItem *>();
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        // The furthest the page can scroll, held at 0 when the content is shorter than the view,
        // because std::clamp needs its upper bound not below its lower. With a content height of
        // 1500 and a view of 600, `end` is 900: a target at y 1200 asks for 1080 and gets 900, one
        // at y 50 gets 0.
        const qreal end =
            std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height());
        flickable->setProperty("contentY", std::clamp(y - 120, 0.0, end));
        QTRY_VERIFY(window->contentItem()->contains(
            window->contentItem()->mapFromItem(target, QPointF(1, 1))));
    }
    /// Whether the item's part of the grab holds more than its background: its text was drawn.
    bool drawn(const QImage &grab, QQuickItem *target) const
    {
        const QRectF area = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        // Item geometry is in logical pixels and the grab in device pixels. At a ratio of 2, an
        // item at (10, 20) sized 100 by 30 is the area (20, 40) sized 200 by 60 in the image.
        const qreal ratio = grab.devicePixelRatio();
        const QRect pixels(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio),
                           int(area.height() * ratio));
        // The emptiness test comes first because QImage::copy() given a null rectangle copies the
        // whole image, which would pass an item of no size as drawn.
        return !pixels.isEmpty() && coloursIn(grab.copy(pixels)) > 2;
    }

    QTemporaryDir downloads;
    std::unique_ptr<StoreBrowser> store;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Owned by the engine as its root object, so it dangles once the engine is reset.
    QQuickWindow *window = nullptr;
};

void StoreBrowserTest::initTestCase()
{
    QVERIFY(downloads.isValid());
    startProvider(QStringLiteral("demo"), QStringLiteral("demo-password"));
    store = std::make_unique<StoreBrowser>(baseUrl.resolved(QUrl(QStringLiteral("providers.xml"))),
                                           QDir(downloads.path()));
    engine = std::make_unique<QQmlApplicationEngine>();
    store->show(*engine);
    // A QML file that fails to load leaves no root object, and item() relies on there being a
    // first one.
    QCOMPARE(engine->rootObjects().size(), 1);
    window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void StoreBrowserTest::cleanupTestCase()
{
    // The QML objects use the store, so they go before it, and the provider stops only when the
    // store is gone.
    engine.reset();
    store.reset();
    stopProvider();
}

void StoreBrowserTest::showsTheStore()
{
    QTRY_VERIFY_WITH_TIMEOUT(store->isReady(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(store->contents()->count() > 0 && !store->contents()->isLoading(),
                             10000);
    QTRY_VERIFY(!store->categories().isEmpty());
    QVERIFY(!store->contents()->hasError());
    // Pages of the model's page size, as many as the view asked for to fill itself.
    const int rows = store->contents()->count();
    // With 31 items in all, 12, 24 and 31 rows pass, while 20 would mean a page was cut short.
    QVERIFY(rows % 12 == 0 || rows == store->contents()->totalItems());
    QVERIFY(store->contents()->totalItems() >= rows);
    auto *grid = item("grid");
    QVERIFY(grid);
    QTRY_COMPARE(grid->property("count").toInt(), store->contents()->count());
    const QImage grab = screenshot(QStringLiteral("1-grid"));
    QVERIFY2(coloursIn(grab) >= 64, "the grid's screenshot is blank");
}

void StoreBrowserTest::searchThenOpenAnItem()
{
    auto *field = item("searchField");
    QVERIFY(field);
    // Key events sent to the window go to the item with active focus, so the field needs it before
    // the typing.
    field->forceActiveFocus();
    for (const char key : QByteArray("aurora")) {
        QTest::keyClick(window, key);
    }
    QTest::keyClick(window, Qt::Key_Return);
    // The list left by showsTheStore() already meets the first two conditions. The bound of fewer
    // than 12 rows, less than one full page, is what tells the search's answer from it.
    QTRY_VERIFY_WITH_TIMEOUT(store->contents()->count() > 0 && !store->contents()->isLoading() &&
                                 store->contents()->count() < 12,
                             10000);
    int row = -1;
    for (int i = 0; i < store->contents()->count(); ++i) {
        if (store->contents()->recordAt<Sorvane::Content>(i).name() ==
            QLatin1String("Aurora Borealis Wallpapers")) {
            row = i;
        }
    }
    QVERIFY2(row >= 0, "the search did not find the item");
    screenshot(QStringLiteral("2-search"));

    auto *grid = item("grid");
    QQuickItem *tile = nullptr;
    // The view creates delegates as it needs them and itemAtIndex() gives null until then, so the
    // call is repeated until a tile exists.
    QTRY_VERIFY(QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile),
                                          Q_ARG(int, row)) &&
                tile);
    click(tile);

    auto *name = item("itemName");
    QVERIFY(name);
    QTRY_COMPARE_WITH_TIMEOUT(name->property("text").toString(),
                              QStringLiteral("Aurora Borealis Wallpapers"), 10000);
    QTRY_VERIFY(item("itemPage")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!store->comments().isEmpty(), 10000);
    // The preview is fetched from the store; wait for it so that the screenshot shows it.
    QTRY_COMPARE_WITH_TIMEOUT(item("itemPreview")->property("status").toInt(), 1, 10000);
    QVERIFY(item("description")->property("text").toString().contains(QStringLiteral("Tromsø")));
    const QImage grab = screenshot(QStringLiteral("3-item"));
    QVERIFY2(coloursIn(grab) >= 64, "the item page's screenshot is blank");
    QVERIFY2(drawn(grab, name), "the item's name is not drawn");
}

void StoreBrowserTest::downloadWithProgress()
{
    // Connected before the download starts, so that its first notifications are counted too.
    QSignalSpy progress(store.get(), &StoreBrowser::downloadChanged);
    store->download(1);
    QTRY_VERIFY_WITH_TIMEOUT(!store->downloadedFile().isEmpty(), 20000);
    QCOMPARE(store->downloadProgress(), 1.0);
    // At least three notifications are needed, so one at the start and one at the end would not be
    // enough.
    QVERIFY(progress.size() > 2);
    QFile file(store->downloadedFile());
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("aurora-borealis-4k-2.1.tar.gz"));
    // The file must be directly in the temporary folder that was passed to the store.
    QCOMPARE(QFileInfo(file).path(), downloads.path());
    // The demo store serves downloadsize1 KiB.
    QCOMPARE(file.size(), qint64(6144) * 1024);
    QTRY_COMPARE(item("downloadProgress")->property("value").toDouble(), 1.0);
    screenshot(QStringLiteral("4-download"));
}

void StoreBrowserTest::loginVoteAndComment()
{
    item("userField")->setProperty("text", QStringLiteral("demo"));
    item("passwordField")->setProperty("text", QStringLiteral("demo-password"));
    click(item("loginButton"));
    QTRY_COMPARE_WITH_TIMEOUT(store->user(), QStringLiteral("demo"), 10000);

    // A click is sent to a window position, so a button scrolled out of sight would not receive
    // it.
    bringIntoView(item("voteButton"));
    click(item("voteButton"));
    QTRY_VERIFY_WITH_TIMEOUT(store->accountStatus().startsWith(QLatin1String("Voted 80")), 10000);

    // The item already has comments, so the new one is recognised by the count growing by one.
    const int before = int(store->comments().size());
    item("subjectField")->setProperty("text", QStringLiteral("From the store browser"));
    item("messageField")->setProperty("text", QStringLiteral("Written under Xvfb."));
    bringIntoView(item("sendButton"));
    click(item("sendButton"));
    QTRY_COMPARE_WITH_TIMEOUT(store->comments().size(), before + 1, 10000);
    bool found = false;
    // The new comment may stand anywhere in the list. Subject and user must match in the same
    // entry, which shows it was posted under the account logged in above.
    for (const QVariant &comment : store->comments()) {
        const QVariantMap fields = comment.toMap();
        found = found || (fields.value(QStringLiteral("subject")).toString() ==
                              QLatin1String("From the store browser") &&
                          fields.value(QStringLiteral("user")).toString() == QLatin1String("demo"));
    }
    QVERIFY(found);
    const QImage grab = screenshot(QStringLiteral("5-account"));
    QVERIFY2(coloursIn(grab) >= 64, "the screenshot is blank");
}

// Supplies main() with an application object and an event loop. The moc include below is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(StoreBrowserTest)
#include "tst_storebrowser.moc"
