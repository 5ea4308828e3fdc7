// --cache and the config key "cache" of the sorvane program, against the demo provider.

#include "clifixture.h"
#include "strictsuite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Counts the files in the folder and everything below it. A folder that does not exist counts as
// 0, which is what the rows without a cache rely on. Hidden files are left out, as QDir::Files
// alone does not list them.
int filesBelow(const QString &folder)
{
    int files = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        // Moves the iterator on; without it hasNext() would stay true and the loop would not end.
        it.next();
        ++files;
    }
    return files;
}

} // namespace

class CliCacheTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase() { QVERIFY(m_demo.start()); }
    void cleanupTestCase() { m_demo.stop(); }

    void cacheKeepsAnswers_data();
    void cacheKeepsAnswers();
    void configValueIsChecked();

private:
    DemoProvider m_demo;
};

// An empty config means that no config file is written at all, so the last row shows the default:
// no cache.
void CliCacheTest::cacheKeepsAnswers_data()
{
    QTest::addColumn<QStringList>("option");
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("cached");
    QTest::newRow("--cache") << QStringList{u"--cache"_s} << QString() << true;
    QTest::newRow("config yes") << QStringList() << u"cache = yes\n"_s << true;
    QTest::newRow("config no") << QStringList() << u"cache = no\n"_s << false;
    QTest::newRow("neither") << QStringList() << QString() << false;
}

void CliCacheTest::cacheKeepsAnswers()
{
    QFETCH(QStringList, option);
    QFETCH(QString, config);
    QFETCH(bool, cached);
    // A new folder for each row, so files cached by one row cannot be counted in the next.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (!config.isEmpty()) {
        QVERIFY(QDir(home.path()).mkpath(u"config/sorvane"_s));
        // Lives only in this block: its destructor closes the file and writes the text out before
        // the program is started below.
        QFile file(home.filePath(u"config/sorvane/config"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config.toUtf8());
    }
    // Both folders lie in the temporary home, so the tester's own cache and config play no part.
    const QStringList environment = {u"XDG_CACHE_HOME="_s + home.filePath(u"cache"_s),
                                     u"XDG_CONFIG_HOME="_s + home.filePath(u"config"_s)};
    const QStringList search = option + QStringList{u"--json"_s, u"search"_s,     u"--sort"_s,
                                                    u"alpha"_s,  u"--pagesize"_s, u"5"_s};
    const Run first = m_demo.run(search, environment);
    QCOMPARE(first.status, 0);
    QCOMPARE(filesBelow(home.filePath(u"cache/sorvane"_s)) > 0, cached);
    // What comes from the cache reads as what came from the network.
    const Run second = m_demo.run(search, environment);
    QCOMPARE(second.status, 0);
    QCOMPARE(ids(second.data()), ids(first.data()));
}

// The config file counts even for a search without --cache, and a wrong value there ends like a
// usage error, with status 2.
void CliCacheTest::configValueIsChecked()
{
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(u"sorvane"_s));
    QFile file(home.filePath(u"sorvane/config"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("cache = sometimes\n");
    // The file object lives until the end of the function, so the text has to be written out here,
    // before the program reads it.
    file.close();
    const Run run = m_demo.run({u"search"_s}, {u"XDG_CONFIG_HOME="_s + home.path()});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(u"takes yes or no, not 'sometimes'"_s), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(CliCacheTest)
#include "tst_cli_cache.moc"
