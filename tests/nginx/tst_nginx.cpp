// The content catalogue read from a real nginx on 127.0.0.1 (started by CTest through
// nginx-fixture.sh): static OCS answers, redirections, Basic authentication, a gzip-compressed
// and a chunked answer, all through Provider operations and the default platform. What reached
// the server is read back from nginx's access log.

#include "qtplatformdependent_p.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/distribution.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/license.h>
#include <Sorvane/listjob.h>
#include <Sorvane/provider.h>
#include <Sorvane/providermanager.h>

#include <algorithm>
#include <memory>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>

using namespace Sorvane;

namespace {

// How a basicAuthentication row gives the provider its credentials.
enum Credentials { NoCredentials, Saved, SavedBeforeConstruction, WrongPassword };

// The describe() overloads flatten a record into one "|"-separated string, so that whole lists can
// be compared and a mismatch prints readably. They have to stand above run(), which picks one by
// record type: they are in an unnamed namespace, which the lookup at the point of instantiation
// does not search for Sorvane's types.
QString describe(const Category &c) { return c.id() % u'|' % c.name() % u'|' % c.displayName(); }
QString describe(const License &l)
{
    return QString::number(l.id()) % u'|' % l.name() % u'|' % l.url().toString();
}
QString describe(const Distribution &d) { return QString::number(d.id()) % u'|' % d.name(); }
QString describe(const HomePageType &h) { return QString::number(h.id()) % u'|' % h.name(); }

// What one job delivered, copied in its finished slot.
struct Answer
{
    QStringList records;
    Metadata metadata;
    // Counts the signals instead of noting one, so a repeated finished() is caught.
    int finishedCount = 0;
    bool created = false;
    bool deleted = false; ///< the job deleted itself afterwards
};

// Starts the job, copies what it delivers and returns once the job is gone or 20 seconds have
// passed. A null job gives an answer with created false and nothing else set; a timeout leaves
// deleted false.
template<class T> Answer run(ListJob<T> *job)
{
    Answer answer;
    answer.created = job != nullptr;
    if (!job) {
        return answer;
    }
    // Destroyed when run() returns, which ends the connection: a job that outlives the wait cannot
    // write into an answer that is gone.
    QObject context;
    QPointer<BaseJob> guard(job);
    // Records and metadata are copied inside the slot because the job deletes itself after
    // finished(); by the time the wait below ends there is no job left to ask.
    QObject::connect(job, &BaseJob::finished, &context, [&answer, job](BaseJob *) {
        ++answer.finishedCount;
        answer.metadata = job->metadata();
        const QList<T> items = job->itemList();
        for (const T &item : items) {
            answer.records << describe(item);
        }
    });
    job->start();
    answer.deleted = QTest::qWaitFor([&] { return guard.isNull(); }, 20000);
    return answer;
}

Answer readCatalogue(Provider &provider, const QByteArray &catalogue)
{
    if (catalogue == "categories") {
        return run(provider.requestCategories());
    }
    if (catalogue == "licenses") {
        return run(provider.requestLicenses());
    }
    if (catalogue == "distributions") {
        return run(provider.requestDistributions());
    }
    // "homepages" ends up here, and so would a misspelt name.
    return run(provider.requestHomePageTypes());
}

// Shared by the tests that read the categories, whatever path or transport they use. The entries
// include "&", "<" and ">" and letters outside ASCII, so escaping and character encoding are
// covered too.
const QStringList categories = {
    QStringLiteral("1|wallpapers|Wallpapers"),
    QStringLiteral("2|wallpapers-4k|Wallpapers 4K"),
    QStringLiteral("7|icon-themes|Icon Themes"),
    QStringLiteral("12|window-decorations|Window Decorations & Borders"),
    QStringLiteral("31|fonts|Schriftarten für Büro und Druck"),
    QStringLiteral("44|cursors|Cursors <animated>"),
};

// The requests nginx logged since mark(), one tab-separated line each (see nginx-fixture.sh).
class AccessLog
{
public:
    // The values are column indexes into a log line split at its tabs, so their order must match
    // the log format.
    enum Field {
        Method,
        Uri,
        Status,
        User,
        Agent,
        AcceptEncoding,
        ContentEncoding,
        TransferEncoding
    };

    void setPath(const QString &path) { m_path = path; }
    // Remembers the present end of the log; entries() reads from there, so earlier tests' lines
    // stay out. A file that does not exist yet has size 0 and is read from its start later.
    void mark() { m_start = QFile(m_path).size(); }

    QList<QStringList> entries() const
    {
        QList<QStringList> entries;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_start)) {
            return entries;
        }
        const QByteArray text = file.readAll();
        // nginx writes each line with one write(); a line without its newline is not done yet.
        const QList<QByteArray> lines = text.left(text.lastIndexOf('\n') + 1).split('\n');
        // The text ends in a newline, so the split leaves an empty piece at the end, which is
        // skipped. Without a newline lastIndexOf() gives -1, left(0) is empty and no entry
        // results.
        for (const QByteArray &line : lines) {
            if (!line.isEmpty()) {
                entries << QString::fromUtf8(line).split(u'\t');
            }
        }
        return entries;
    }

    /// One field of every entry, once `count` entries have arrived. nginx logs a request just
    /// after it sent the answer, so the last line may come a moment after the job finished.
    QStringList field(Field field, int count) const
    {
        QList<QStringList> all;
        // Too few lines show in the caller's comparison.
        (void)QTest::qWaitFor([&] { return (all = entries()).size() >= count; }, 10000);
        QStringList values;
        for (const QStringList &entry : std::as_const(all)) {
            // value() gives an empty string for a column the line lacks. Lines beyond count are
            // returned too, so an extra request already logged makes the comparison fail.
            values << entry.value(field);
        }
        return values;
    }

private:
    QString m_path;
    qint64 m_start = 0;
};

} // namespace

// Reads catalogues through a Provider and checks two sides: what the job delivered, gathered by
// run(), and what nginx logged, read by AccessLog. initTestCase() takes the address, log path and
// credentials from the environment; init() then gives each test or data row a new platform and
// marks the end of the log, which must happen before the first request. Paths under the base
// address select how nginx answers, by redirecting, compressing, chunking, sending a 404 or asking
// for a password.
class TestNginx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void catalogue_data();
    void catalogue();
    void transports_data();
    void transports();
    void basicAuthentication_data();
    void basicAuthentication();
    void providersFile();

private:
    Provider provider(const QString &path) const;

    QString m_base;
    QString m_user;
    QString m_password;
    AccessLog m_log;
    // Providers from provider() are built on the raw pointer to this object and live inside one
    // test; cleanup() destroys the platform after them.
    std::unique_ptr<QtPlatformDependent> m_platform;
};

void TestNginx::initTestCase()
{
    // Name and version form the user agent that catalogue() expects in the log: "tst_nginx/1.0".
    QCoreApplication::setApplicationName(QStringLiteral("tst_nginx"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    const QString portFile = qEnvironmentVariable("SORVANE_NGINX_PORT_FILE");
    QFile file(portFile);
    QVERIFY2(!portFile.isEmpty() && file.open(QIODevice::ReadOnly),
             "no nginx port file: run this suite through ctest, which starts nginx");
    // Text that is not a number becomes 0 and is caught by the next check.
    const int port = file.readAll().trimmed().toInt();
    QVERIFY(port > 0);
    m_base = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    m_log.setPath(qEnvironmentVariable("SORVANE_NGINX_ACCESS_LOG"));
    m_user = qEnvironmentVariable("SORVANE_NGINX_USER");
    m_password = qEnvironmentVariable("SORVANE_NGINX_PASSWORD");
    QVERIFY(!m_user.isEmpty());
}

void TestNginx::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();

    // A fresh platform, hence a fresh network access manager per test: Qt caches the
    // credentials of a realm per manager, and no test may profit from another's.
    m_platform = std::make_unique<QtPlatformDependent>();
    m_log.mark();
}

void TestNginx::cleanup() { m_platform.reset(); }

Provider TestNginx::provider(const QString &path) const
{
    const QString none;
    // Base address and path are joined as they are: m_base ends in a slash, so path must not start
    // with one.
    return Provider(m_platform.get(), QUrl(m_base + path), QStringLiteral("nginx"), QUrl(), none,
                    none, none, none, none, QStringLiteral("1.6"), none, none, none, none, none);
}

void TestNginx::catalogue_data()
{
    QTest::addColumn<QByteArray>("catalogue");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("totalItems");
    QTest::addColumn<int>("itemsPerPage");

    QTest::newRow("categories") << QByteArray("categories") << categories << QString() << 6 << 100;
    // Five records come with an itemsPerPage of 1, so that number does not limit or count the
    // records. The license without an address ends in a bare separator.
    QTest::newRow("licenses")
        << QByteArray("licenses")
        << QStringList{
               QStringLiteral(
                   "1|GPLv2 or later|https://www.gnu.org/licenses/old-licenses/gpl-2.0.html"),
               QStringLiteral("3|LGPLv2.1|https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"),
               QStringLiteral("5|Artistic 2.0|https://opensource.org/licenses/Artistic-2.0"),
               QStringLiteral("9|CC-BY-SA 4.0|https://creativecommons.org/licenses/by-sa/4.0/"),
               QStringLiteral("0|Other|"),
           }
        << QString() << 5 << 1;
    // 4294967295 is the largest unsigned 32-bit number; a signed 32-bit id would print as -1.
    QTest::newRow("distributions")
        << QByteArray("distributions")
        << QStringList{QStringLiteral("2200|Loom Linux"), QStringLiteral("2010|Brindle"),
                       QStringLiteral("2040|Corvid"), QStringLiteral("4294967295|Any distribution")}
        << QStringLiteral("4 distributions") << 4 << 10;
    QTest::newRow("homepages") << QByteArray("homepages")
                               << QStringList{QStringLiteral("0|Homepage"),
                                              QStringLiteral("10|Blog"),
                                              QStringLiteral("20|Source code"),
                                              QStringLiteral("30|Bug tracker"),
                                              QStringLiteral("40|Wiki")}
                               << QString() << 5 << 1;
}

void TestNginx::catalogue()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QStringList, records);
    QFETCH(QString, message);
    QFETCH(int, totalItems);
    QFETCH(int, itemsPerPage);

    Provider nginx = provider(QStringLiteral("ocs/v1/"));
    const Answer answer = readCatalogue(nginx, catalogue);
    QVERIFY(answer.created);
    QVERIFY(answer.deleted);
    QCOMPARE(answer.finishedCount, 1);
    QCOMPARE(answer.records, records);
    Metadata metadata = answer.metadata;
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.statusString(), QStringLiteral("ok"));
    QCOMPARE(metadata.statusCode(), 100);
    QCOMPARE(metadata.message(), message);
    QCOMPARE(metadata.totalItems(), totalItems);
    QCOMPARE(metadata.itemsPerPage(), itemsPerPage);

    const QString path = QStringLiteral("/ocs/v1/content/") + QString::fromLatin1(catalogue);
    // The first call waits for the log line; the calls after it find it there. A list of one
    // string also demands that a single request was logged.
    QCOMPARE(m_log.field(AccessLog::Uri, 1), QStringList{path});
    QCOMPARE(m_log.field(AccessLog::Method, 1), QStringList{QStringLiteral("GET")});
    QCOMPARE(m_log.field(AccessLog::Status, 1), QStringList{QStringLiteral("200")});
    QCOMPARE(m_log.field(AccessLog::Agent, 1), QStringList{QStringLiteral("tst_nginx/1.0")});
}

void TestNginx::transports_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("statusCode");
    QTest::addColumn<QStringList>("uris");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QString>("contentEncoding");
    QTest::addColumn<QString>("transferEncoding");

    const QString target = QStringLiteral("/ocs/v1/content/categories");
    const QString ok = QStringLiteral("200");
    const QString moved = QStringLiteral("302");
    const QString none = QStringLiteral("-");
    const int success = Metadata::Success;

    QTest::newRow("302 to an absolute URL")
        << QStringLiteral("moved/ocs/v1/") << success << 100
        << QStringList{QStringLiteral("/moved") + target, target} << QStringList{moved, ok} << none
        << none;
    QTest::newRow("302 to a path") << QStringLiteral("relative/ocs/v1/") << success << 100
                                   << QStringList{QStringLiteral("/relative") + target, target}
                                   << QStringList{moved, ok} << none << none;
    // The log shows three requests for one job: /twice, then /moved, then the target, with 302,
    // 302 and 200. The job itself finishes once.
    QTest::newRow("two 302 in a row")
        << QStringLiteral("twice/ocs/v1/") << success << 100
        << QStringList{QStringLiteral("/twice") + target, QStringLiteral("/moved") + target, target}
        << QStringList{moved, moved, ok} << none << none;
    // Compressing on the fly leaves the final length unknown when the headers go out, so this
    // answer is chunked as well.
    QTest::newRow("gzip") << QStringLiteral("gzip/ocs/v1/") << success << 100
                          << QStringList{QStringLiteral("/gzip") + target} << QStringList{ok}
                          << QStringLiteral("gzip") << QStringLiteral("chunked");
    QTest::newRow("chunked") << QStringLiteral("chunked/ocs/v1/") << success << 100
                             << QStringList{QStringLiteral("/chunked") + target} << QStringList{ok}
                             << none << QStringLiteral("chunked");
    QTest::newRow("404") << QStringLiteral("missing/ocs/v1/") << int(Metadata::TransportError)
                         << 404 << QStringList{QStringLiteral("/missing") + target}
                         << QStringList{QStringLiteral("404")} << none << none;
}

void TestNginx::transports()
{
    QFETCH(QString, base);
    QFETCH(int, error);
    QFETCH(int, statusCode);
    QFETCH(QStringList, uris);
    QFETCH(QStringList, statuses);
    QFETCH(QString, contentEncoding);
    QFETCH(QString, transferEncoding);

    Provider nginx = provider(base);
    const Answer answer = run(nginx.requestCategories());
    QVERIFY(answer.deleted);
    QCOMPARE(answer.finishedCount, 1);
    QCOMPARE(int(answer.metadata.error()), error);
    QCOMPARE(answer.metadata.statusCode(), statusCode);
    // The transport must not show in the result: redirected, compressed and chunked answers give
    // the same categories.
    if (error == Metadata::Success) {
        QCOMPARE(answer.records, categories);
    } else {
        QVERIFY(answer.records.isEmpty());
        // The headers of a failed reply are kept for the application.
        const auto headers = answer.metadata.headers();
        QVERIFY(std::any_of(headers.cbegin(), headers.cend(), [](const auto &header) {
            return header.first == "Server" && header.second.startsWith("nginx");
        }));
    }

    // uris.size() is the number of hops, so the wait lasts until the final request is logged. If
    // lines are missing the test ends here, before constLast() is called on a list that could be
    // empty.
    QCOMPARE(m_log.field(AccessLog::Uri, uris.size()), uris);
    QCOMPARE(m_log.field(AccessLog::Status, uris.size()), statuses);
    QVERIFY(m_log.field(AccessLog::AcceptEncoding, uris.size())
                .constLast()
                .contains(QStringLiteral("gzip")));
    QCOMPARE(m_log.field(AccessLog::ContentEncoding, uris.size()).constLast(), contentEncoding);
    QCOMPARE(m_log.field(AccessLog::TransferEncoding, uris.size()).constLast(), transferEncoding);
}

void TestNginx::basicAuthentication_data()
{
    QTest::addColumn<int>("credentials");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("users");

    const QString challenge = QStringLiteral("401");
    const QString none = QStringLiteral("-");
    const QString user = qEnvironmentVariable("SORVANE_NGINX_USER");

    // A provider's pair goes with its first request, once: a refused pair is not sent again.
    QTest::newRow("no credentials") << int(NoCredentials) << int(Metadata::TransportError)
                                    << QStringList{challenge} << QStringList{none};
    // A single 200 and no 401 before it: the credentials went out without waiting for a challenge.
    QTest::newRow("saveCredentials") << int(Saved) << int(Metadata::Success)
                                     << QStringList{QStringLiteral("200")} << QStringList{user};
    QTest::newRow("stored before the provider was built")
        << int(SavedBeforeConstruction) << int(Metadata::Success)
        << QStringList{QStringLiteral("200")} << QStringList{user};
    // The log names the user although the password was refused, which tells this row from the one
    // without credentials.
    QTest::newRow("wrong password") << int(WrongPassword) << int(Metadata::TransportError)
                                    << QStringList{challenge} << QStringList{user};
}

void TestNginx::basicAuthentication()
{
    QFETCH(int, credentials);
    QFETCH(int, error);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, users);

    const QString base = QStringLiteral("private/ocs/v1/");
    Provider nginx = provider(base);
    switch (credentials) {
    case NoCredentials:
        break;
    case Saved:
        QVERIFY(nginx.saveCredentials(m_user, m_password));
        break;
    case SavedBeforeConstruction:
        // The first provider stores the pair and a second one for the same address replaces it;
        // hasCredentials() shows that the new one finds what its predecessor saved.
        QVERIFY(nginx.saveCredentials(m_user, m_password));
        nginx = provider(base);
        QVERIFY(nginx.hasCredentials());
        break;
    case WrongPassword:
        QVERIFY(nginx.saveCredentials(m_user, QStringLiteral("wrong")));
        break;
    }

    const Answer answer = run(nginx.requestCategories());
    QVERIFY(answer.deleted);
    QCOMPARE(answer.finishedCount, 1);
    QCOMPARE(int(answer.metadata.error()), error);
    if (error == Metadata::Success) {
        QCOMPARE(answer.metadata.statusCode(), 100);
        QCOMPARE(answer.records, categories);
    } else {
        // A refused request reports the HTTP status, while a successful one reports the OCS status
        // 100.
        QCOMPARE(answer.metadata.statusCode(), 401);
        QVERIFY(answer.records.isEmpty());
    }
    // The whole list is compared, so a second attempt in the log would make this fail.
    QCOMPARE(m_log.field(AccessLog::Status, statuses.size()), statuses);
    QCOMPARE(m_log.field(AccessLog::User, statuses.size()), users);
}

// The providers file that the discovery suites read names providers that answer.
void TestNginx::providersFile()
{
    // Discovery as an application does it: the manager downloads the file and announces one
    // provider per entry, each of which then answers through this nginx.
    ProviderManager manager(ProviderManager::DefaultPlatformOnly);
    QStringList locations;
    bool loaded = false;
    connect(&manager, &ProviderManager::providerAdded, this,
            [&](const Provider &added) { locations << added.baseUrl().toString(); });
    connect(&manager, &ProviderManager::defaultProvidersLoaded, this, [&] { loaded = true; });
    const QUrl file(m_base + QStringLiteral("ocs/providers.xml"));
    manager.addProviderFile(file);
    // defaultProvidersLoaded ends the wait; the entries have to be announced by then, since the
    // list is compared at once.
    QVERIFY(QTest::qWaitFor([&] { return loaded; }, 20000));
    QCOMPARE(locations, (QStringList{m_base + QStringLiteral("ocs/v1/"),
                                     m_base + QStringLiteral("private/ocs/v1/")}));
    // Checked before the loop below, whose requests would add lines to the same stretch of the
    // log.
    QCOMPARE(m_log.field(AccessLog::Uri, 1), QStringList{QStringLiteral("/ocs/providers.xml")});
    // The file names two providers, and providerFor() answers with the one announced last.
    QCOMPARE(manager.providerFor(file).baseUrl().toString(), locations.last());

    for (const QString &location : std::as_const(locations)) {
        Provider discovered = manager.providerByUrl(QUrl(location));
        QVERIFY(discovered.hasContentService());
        // Just the private address asks for a password; the same pair is given to the public one,
        // which must answer too.
        discovered.saveCredentials(m_user, m_password);
        const Answer answer = run(discovered.requestCategories());
        QCOMPARE(answer.metadata.error(), Metadata::Success);
        QCOMPARE(answer.records, categories);
    }
}

QTEST_GUILESS_MAIN(TestNginx)
#include "tst_nginx.moc"
