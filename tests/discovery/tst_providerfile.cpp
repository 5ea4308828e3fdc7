// Provider files read from text and from disk: which entries become providers, what each
// provider holds, how bad documents end, and how the bytes of a file are decoded.

#include "discoverytest.h"
#include "providerfiledifference.h"
#include "strictsuite.h"
#include <Sorvane/providermanager.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <thread>
#include <vector>

using namespace Sorvane;
using Sorvane::Test::ManagerLog;
using Sorvane::Test::providerEntry;

namespace {

const ProviderManager::ProviderFlags DefaultPlatform = ProviderManager::DefaultPlatformOnly;

// The one provider of `manager` against a provider built from `location` parsed by QUrl: the
// same base URL, and the same request URLs joined to it.
void compareWithParsed(const ProviderManager &manager, const QString &location)
{
    const QList<Provider> providers = manager.providers();
    QCOMPARE(providers.size(), 1);
    Provider read = providers.constFirst();

    const QUrl parsed(location, QUrl::TolerantMode);
    const QString none;
    Provider built(nullptr, parsed, none, QUrl(), none, none, none, none, none, none, none, none,
                   none, none, none);
    QCOMPARE(read.baseUrl(), parsed);
    QCOMPARE(read.baseUrl().toString(), parsed.toString());
    QCOMPARE(manager.providerByUrl(parsed).baseUrl(), parsed);
    for (const QString &path : {QStringLiteral("config"), QStringLiteral("content/categories"),
                                QStringLiteral("content/data?search=a b")}) {
        QCOMPARE(read.createUrl(path), built.createUrl(path));
        QCOMPARE(read.createUrl(path).toString(QUrl::FullyEncoded),
                 built.createUrl(path).toString(QUrl::FullyEncoded));
    }
}

// Every stored provider as "base-url name", sorted, since the table has no order.
QStringList stored(const ProviderManager &manager)
{
    QStringList lines;
    const QList<Provider> providers = manager.providers();
    for (const Provider &provider : providers) {
        lines << provider.baseUrl().toString() + QLatin1Char(' ') + provider.name();
    }
    lines.sort();
    return lines;
}

} // namespace

class TestProviderFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void documents_data();
    void documents();
    void badDocuments_data();
    void badDocuments();
    void tenThousandProviders();

    void fields();
    void baseUrlText_data();
    void baseUrlText();
    void baseUrlsOfOneFile();
    void lastLocationOfAnEntry_data();
    void lastLocationOfAnEntry();
    void icon_data();
    void icon();
    void iconOfSharedCopies();
    void encodingOfFiles_data();
    void encodingOfFiles();
    void textIsReadUnchanged();

    void fileMap();
    void clear();
    void missingLocalFile_data();
    void missingLocalFile();
    void errorTrace();

private:
    void addDocumentColumns();
    void readDocument();

    std::unique_ptr<Test::ProviderFiles> m_files;
};

namespace {
// The signals of a document that yields no provider (the file's URL left out).
const QStringList FailedOnly{QStringLiteral("failed  UnknownContentError")};
} // namespace

void TestProviderFile::init()
{
    Sorvane::Test::failOnUnexpectedWarnings();
    m_files = std::make_unique<Test::ProviderFiles>();
}

void TestProviderFile::addDocumentColumns()
{
    QTest::addColumn<QByteArray>("document");
    // The manager's signals, which arrive before the read returns.
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QStringList>("providers");
}

// Reads the document once as text and once as a file on disk: both readings must agree.
void TestProviderFile::readDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, announced);
    QFETCH(QStringList, providers);

    // Whichever reader reads it, the document gives the same.
    const Test::ProviderFileDifference text = Test::textDifference(QString::fromUtf8(document));
    QVERIFY2(text.difference.isEmpty(), qPrintable(text.difference));
    const Test::ProviderFileDifference file = Test::fileDifference(
        document, m_files->write(QStringLiteral("compared.xml"), document).toLocalFile());
    QVERIFY2(file.difference.isEmpty(), qPrintable(file.difference));

    for (const bool fromDisk : {false, true}) {
        ProviderManager manager(DefaultPlatform);
        ManagerLog log(manager);
        // A document that yields no provider is reported as a failed download is.
        if (announced.contains(FailedOnly.constFirst())) {
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(QStringLiteral(
                    "^ProviderManager: the provider file yields no provider: \".*\" \".+\"$")));
        }
        QUrl file;
        if (fromDisk) {
            file = m_files->write(QStringLiteral("providers.xml"), document);
            manager.addProviderFile(file);
        } else {
            manager.addProviderFromXml(QString::fromUtf8(document));
        }
        QStringList lines = log.lines;
        if (fromDisk) {
            lines.replaceInStrings(file.toString(), QString());
        }
        QCOMPARE(lines, announced);
        QCOMPARE(stored(manager), providers);
    }
}

void TestProviderFile::documents_data()
{
    addDocumentColumns();

    QTest::newRow("a single provider as the root")
        << providerEntry("https://a.example/ocs/v1/", "A")
        << QStringList{QStringLiteral("added https://a.example/ocs/v1/ A"),
                       QStringLiteral("loaded")}
        << QStringList{QStringLiteral("https://a.example/ocs/v1/ A")};
    QTest::newRow("three providers in a wrapper, in document order")
        << "<?xml version=\"1.0\"?><providers>" + providerEntry("http://c/", "C") +
               providerEntry("http://a/", "A") + providerEntry("http://b/", "B") + "</providers>"
        << QStringList{QStringLiteral("added http://c/ C"), QStringLiteral("added http://a/ A"),
                       QStringLiteral("added http://b/ B"), QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ A"), QStringLiteral("http://b/ B"),
                       QStringLiteral("http://c/ C")};
    QTest::newRow("any wrapper at any depth")
        << "<ocs><data><list>" + providerEntry("http://a/", "A") + "</list></data></ocs>"
        << QStringList{QStringLiteral("added http://a/ A"), QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ A")};
    QTest::newRow("values found at any depth, last occurrence wins")
        << QByteArray("<provider><info><name>First</name><location>http://x/</location></info>"
                      "<more><name>Second</name></more><location>http://a/</location></provider>")
        << QStringList{QStringLiteral("added http://a/ Second"), QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ Second")};
    QTest::newRow("the same location twice: both announced, the second kept")
        << "<providers>" + providerEntry("http://a/", "First") +
               providerEntry("http://a/", "Second") + "</providers>"
        << QStringList{QStringLiteral("added http://a/ First"),
                       QStringLiteral("added http://a/ Second"), QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ Second")};
    QTest::newRow("entries without a location are dropped")
        << QByteArray("<providers><provider><name>None</name></provider>"
                      "<provider><location></location><name>Empty</name></provider>"
                      "<provider><location>http://b/</location><name>B</name></provider>"
                      "</providers>")
        << QStringList{QStringLiteral("added http://b/ B"), QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://b/ B")};
    QTest::newRow("nothing is inherited from the entry before")
        << "<providers>" + providerEntry("http://a/", "A") +
               "<provider><location>http://b/</location></provider></providers>"
        << QStringList{QStringLiteral("added http://a/ A"), QStringLiteral("added http://b/ "),
                       QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ A"), QStringLiteral("http://b/ ")};
}

void TestProviderFile::documents() { readDocument(); }

void TestProviderFile::badDocuments_data()
{
    addDocumentColumns();
    const QStringList noProvider = FailedOnly;

    // The reading stops at the first error; the entry it was in is completed with what was read.
    QTest::newRow("malformed")
        << "<providers>" + providerEntry("http://a/", "A") +
               "<provider><location>http://b/</location><name>B</nam></provider>" +
               providerEntry("http://c/", "C") + "</providers>"
        << QStringList{QStringLiteral("added http://a/ A"), QStringLiteral("added http://b/ B"),
                       QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ A"), QStringLiteral("http://b/ B")};
    QTest::newRow("truncated after a location")
        << "<providers>" + providerEntry("http://a/", "A") +
               "<provider><location>http://b/</location><na"
        << QStringList{QStringLiteral("added http://a/ A"), QStringLiteral("added http://b/ "),
                       QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ A"), QStringLiteral("http://b/ ")};
    QTest::newRow("truncated inside a location")
        << "<providers>" + providerEntry("http://a/", "A") + "<provider><location>http://b/oc"
        << QStringList{QStringLiteral("added http://a/ A"), QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ A")};
    QTest::newRow("empty") << QByteArray() << noProvider << QStringList();
    QTest::newRow("no provider")
        << QByteArray("<?xml version=\"1.0\"?><providers><server>http://a/</server></providers>")
        << noProvider << QStringList();
    // Element text may not hold elements: the text before the child is what was read.
    QTest::newRow("a location with child elements")
        << QByteArray("<providers><provider><location>http://a/<b>x</b></location><name>A</name>"
                      "</provider>") +
               providerEntry("http://c/", "C") + "</providers>"
        << QStringList{QStringLiteral("added http://a/ "), QStringLiteral("loaded")}
        << QStringList{QStringLiteral("http://a/ ")};
    QTest::newRow("not XML at all")
        << QByteArray("Sorry, the page moved.") << noProvider << QStringList();
    QTest::newRow("an HTML page")
        << QByteArray("<!DOCTYPE html><html><body><p>Not found<br></p></body></html>") << noProvider
        << QStringList();
    QTest::newRow("binary") << QByteArray("\x1f\x8b\x08\x00\xff\xfe\x00<provider>", 16)
                            << noProvider << QStringList();
}

void TestProviderFile::badDocuments() { readDocument(); }

void TestProviderFile::tenThousandProviders()
{
    constexpr int Count = 10000;
    QByteArray document = "<providers>";
    for (int i = 0; i < Count; ++i) {
        const QByteArray number = QByteArray::number(i);
        document += providerEntry("http://p" + number + ".example/ocs/", "P" + number);
    }
    document += "</providers>";

    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    manager.addProviderFile(m_files->write(QStringLiteral("many.xml"), document));

    QCOMPARE(log.lines.size(), Count + 1);
    QCOMPARE(log.lines.first(), QStringLiteral("added http://p0.example/ocs/ P0"));
    QCOMPARE(log.lines.at(Count - 1), QStringLiteral("added http://p9999.example/ocs/ P9999"));
    QCOMPARE(log.lines.last(), QStringLiteral("loaded"));
    QCOMPARE(manager.providers().size(), Count);
    QCOMPARE(manager.providerByUrl(QUrl(QStringLiteral("http://p4321.example/ocs/"))).name(),
             QStringLiteral("P4321"));
}

void TestProviderFile::fields()
{
    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QStringLiteral(R"(<?xml version="1.0"?>
<providers>
 <provider>
  <id>example</id>
  <location>https://api.example.org/ocs/v1/</location>
  <name>Example &amp; Co</name>
  <icon>https://example.org/icon.png</icon>
  <termsofuse>https://example.org/terms</termsofuse>
  <register>https://example.org/join?from=ocs</register>
  <services>
   <person ocsversion="1.6"/>
   <friend ocsversion="1.5"/>
   <message ocsversion="1.4"/>
   <achievement ocsversion="1.3"/>
   <activity ocsversion="1.2"/>
   <content ocsversion="1.6"/>
   <fan ocsversion="1.1"/>
   <forum ocsversion="1.0"/>
   <knowledgebase ocsversion="0.9"/>
   <event ocsversion="0.8"/>
   <comment ocsversion="0"/>
   <buildservice ocsversion="1.7"/>
   <config ocsversion="1.4"/>
   <privatedata ocsversion="1.3"/>
  </services>
  <services>
   <fan/>
   <message ocsversion=""/>
  </services>
 </provider>
</providers>)"));

    Provider provider =
        manager.providerByUrl(QUrl(QStringLiteral("https://api.example.org/ocs/v1/")));
    QVERIFY(provider.isValid());
    QCOMPARE(provider.name(), QStringLiteral("Example & Co"));
    QCOMPARE(provider.icon(), QUrl(QStringLiteral("https://example.org/icon.png")));
    QCOMPARE(provider.getRegisterAccountUrl(), QStringLiteral("https://example.org/join?from=ocs"));
    QCOMPARE(provider.personServiceVersion(), QStringLiteral("1.6"));
    QCOMPARE(provider.friendServiceVersion(), QStringLiteral("1.5"));
    QCOMPARE(provider.achievementServiceVersion(), QStringLiteral("1.3"));
    QCOMPARE(provider.activityServiceVersion(), QStringLiteral("1.2"));
    QCOMPARE(provider.contentServiceVersion(), QStringLiteral("1.6"));
    QCOMPARE(provider.forumServiceVersion(), QStringLiteral("1.0"));
    QCOMPARE(provider.knowledgebaseServiceVersion(), QStringLiteral("0.9"));
    QCOMPARE(provider.commentServiceVersion(), QStringLiteral("0"));
    QVERIFY(provider.hasCommentService());
    // Every service the file names has its version and its has-pair.
    QCOMPARE(provider.eventServiceVersion(), QStringLiteral("0.8"));
    QVERIFY(provider.hasEventService());
    QCOMPARE(provider.buildServiceVersion(), QStringLiteral("1.7"));
    QVERIFY(provider.hasBuildService());
    QCOMPARE(provider.configServiceVersion(), QStringLiteral("1.4"));
    QVERIFY(provider.hasConfigService());
    QCOMPARE(provider.privateDataServiceVersion(), QStringLiteral("1.3"));
    QVERIFY(provider.hasPrivateDataService());
    // A later element without a version takes the service away again.
    QCOMPARE(provider.fanServiceVersion(), QString());
    QVERIFY(!provider.hasFanService());
    QVERIFY(!provider.hasMessageService());
    QCOMPARE(provider.additionalAgentInformation(), QString());
    // The base URL is used as written: request paths are appended to its text.
    QCOMPARE(provider.createUrl(QStringLiteral("content/categories")),
             QUrl(QStringLiteral("https://api.example.org/ocs/v1/content/categories")));
}

void TestProviderFile::baseUrlText_data()
{
    QTest::addColumn<QString>("location");

    // Texts that QUrl keeps as they are, and texts it writes differently: each must give the
    // provider the base URL and request URLs of the parsed URL.
    QTest::newRow("plain") << QStringLiteral("https://api.example.org/ocs/v1/");
    QTest::newRow("no final slash") << QStringLiteral("https://api.example.org/ocs/v1");
    QTest::newRow("host only") << QStringLiteral("http://api.example.org");
    QTest::newRow("port") << QStringLiteral("http://api.example.org:8080/v1/");
    QTest::newRow("port with a leading zero") << QStringLiteral("http://api.example.org:080/v1/");
    QTest::newRow("uppercase host") << QStringLiteral("https://API.Example.org/v1/");
    QTest::newRow("IDN label") << QStringLiteral("https://xn--mnchen-3ya.example.org/v1/");
    QTest::newRow("IDN label after a hyphen")
        << QStringLiteral("https://a-xn--mnchen-3ya.example.org/");
    QTest::newRow("short IPv4 form") << QStringLiteral("http://127.1/v1/");
    QTest::newRow("dot segments") << QStringLiteral("https://api.example.org/a/../v1/./");
    QTest::newRow("percent-encoded unreserved")
        << QStringLiteral("https://api.example.org/%7Emara/v1/");
    QTest::newRow("query") << QStringLiteral("https://api.example.org/v1/?key=1");
    QTest::newRow("space") << QStringLiteral("https://api.example.org/my store/");
}

void TestProviderFile::baseUrlText()
{
    QFETCH(QString, location);

    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QStringLiteral("<provider><location>%1</location></provider>")
                                   .arg(location.toHtmlEscaped()));
    compareWithParsed(manager, location);
}

void TestProviderFile::baseUrlsOfOneFile()
{
    // Entries of one file that share a scheme, a path or a port with the entry before them, or
    // differ from it in just that: each base URL is the parsed URL of its own text.
    const QStringList locations = {
        QStringLiteral("https://a.example.org/ocs/v1/"),
        QStringLiteral("https://b.example.org/ocs/v1/"),
        QStringLiteral("http://c.example.org/ocs/v1/"),
        QStringLiteral("http://d.example.org:8080/ocs/v1/"),
        QStringLiteral("http://e.example.org/ocs/v1/"),
        QStringLiteral("http://f.example.org/ocs/v2/"),
        QStringLiteral("https://g.example.org"),
        QStringLiteral("https://API.Example.org/ocs/v1/"),
        QStringLiteral("https://h.example.org/ocs/v1/"),
        QStringLiteral("https://h.example.org:443/ocs/v1/"),
    };
    QString file = QStringLiteral("<providers>");
    for (const QString &location : locations) {
        file += QStringLiteral("<provider><location>%1</location></provider>").arg(location);
    }
    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(file + QStringLiteral("</providers>"));

    QCOMPARE(manager.providers().size(), locations.size());
    for (const QString &location : locations) {
        const QUrl parsed(location, QUrl::TolerantMode);
        const Provider read = manager.providerByUrl(parsed);
        QVERIFY2(read.isValid(), qPrintable(location));
        QCOMPARE(read.baseUrl(), parsed);
        QCOMPARE(read.baseUrl().toString(QUrl::FullyEncoded), parsed.toString(QUrl::FullyEncoded));
        QCOMPARE(read.baseUrl().port(), parsed.port());
        QCOMPARE(qHash(read.baseUrl()), qHash(parsed));
    }
}

void TestProviderFile::lastLocationOfAnEntry_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // A text QUrl keeps as it is and one it writes differently, in either order.
    const QString plain = QStringLiteral("https://api.example.org/ocs/v1/");
    const QString rewritten = QStringLiteral("https://api.example.org/my store/");
    QTest::newRow("plain, then rewritten") << plain << rewritten;
    QTest::newRow("rewritten, then plain") << rewritten << plain;
}

void TestProviderFile::lastLocationOfAnEntry()
{
    QFETCH(QString, first);
    QFETCH(QString, last);

    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(
        QStringLiteral("<provider><location>%1</location><x><location>%2</location></x></provider>")
            .arg(first, last));
    compareWithParsed(manager, last);
}

void TestProviderFile::icon_data()
{
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QUrl>("icon");

    const QUrl a(QStringLiteral("https://example.org/a.png"));
    QTest::newRow("none") << QString() << QUrl();
    QTest::newRow("plain") << QStringLiteral("<icon>https://example.org/a.png</icon>") << a;
    // Read tolerantly: the space and the stray percent sign are encoded.
    QTest::newRow("tolerant") << QStringLiteral("<icon>https://example.org/an icon%zz.png</icon>")
                              << QUrl(QStringLiteral("https://example.org/an%20icon%25zz.png"));
    QTest::newRow("entity") << QStringLiteral("<icon>https://example.org/a.png?s=1&amp;t=2</icon>")
                            << QUrl(QStringLiteral("https://example.org/a.png?s=1&t=2"));
    QTest::newRow("last wins")
        << QStringLiteral("<icon>https://example.org/b.png</icon><x><icon>https://example.org/"
                          "a.png</icon></x>")
        << a;
    QTest::newRow("emptied by a later element")
        << QStringLiteral("<icon>https://example.org/a.png</icon><icon/>") << QUrl();
}

void TestProviderFile::icon()
{
    QFETCH(QString, elements);
    QFETCH(QUrl, icon);

    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(QStringLiteral("<provider><location>https://api.example.org/"
                                              "</location>") +
                               elements + QStringLiteral("</provider>"));
    const Provider provider =
        manager.providerByUrl(QUrl(QStringLiteral("https://api.example.org/")));
    QVERIFY(provider.isValid());
    QCOMPARE(provider.icon(), icon);
    QCOMPARE(provider.icon().toString(QUrl::FullyEncoded), icon.toString(QUrl::FullyEncoded));
    QCOMPARE(provider.icon().isEmpty(), icon.isEmpty());
    // Asked again, the same icon.
    QCOMPARE(provider.icon(), icon);
}

void TestProviderFile::iconOfSharedCopies()
{
    // Copies share one provider; the first to ask for the icon may be on any thread.
    ProviderManager manager(DefaultPlatform);
    QByteArray document = "<providers>";
    constexpr int Count = 64;
    for (int i = 0; i < Count; ++i) {
        document += "<provider><location>https://api" + QByteArray::number(i) +
                    ".example.org/</location><icon>https://www" + QByteArray::number(i) +
                    ".example.org/icon.png</icon></provider>";
    }
    manager.addProviderFromXml(QString::fromUtf8(document + "</providers>"));
    const QList<Provider> providers = manager.providers();
    QCOMPARE(providers.size(), Count);

    std::vector<QStringList> seen(4);
    std::vector<std::thread> threads;
    for (QStringList &icons : seen) {
        threads.emplace_back([&icons, copies = providers] {
            for (const Provider &provider : copies) {
                icons << provider.icon().toString();
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (const QStringList &icons : seen) {
        QCOMPARE(icons.size(), Count);
        for (qsizetype i = 0; i < Count; ++i) {
            const QString host = providers.at(i).baseUrl().host();
            QCOMPARE(icons.at(i), QStringLiteral("https://www%1/icon.png").arg(host.mid(3)));
        }
    }
}

void TestProviderFile::encodingOfFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");

    const QString name = QStringLiteral("Gr\u00f6\u00dfe \u2713");
    const QByteArray body =
        "<provider><location>http://a/</location><name>" + name.toUtf8() + "</name></provider>";
    QTest::newRow("UTF-8 without a declaration") << body << name;
    QTest::newRow("UTF-8 declared") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body << name;
    QTest::newRow("ISO-8859-1 declared")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><provider><location>"
                      "http://a/</location><name>Gr\xf6\xdf"
                      "e</name></provider>")
        << QStringLiteral("Gr\u00f6\u00dfe");
    const QString utf16 = QStringLiteral("\ufeff<?xml version=\"1.0\" encoding=\"UTF-16\"?>") +
                          QString::fromUtf8(body);
    QTest::newRow("UTF-16 with a byte order mark")
        << QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2) << name;
    // Years of provider files are Latin-1 without saying so.
    QTest::newRow("Latin-1 without a declaration")
        << QByteArray("<provider><location>http://a/</location><name>Gr\xf6\xdf"
                      "e</name></provider>")
        << QStringLiteral("Gr\u00f6\u00dfe");
    QTest::newRow("Latin-1 under a declaration without encoding")
        << QByteArray("<?xml version=\"1.0\"?><provider><location>http://a/</location><name>"
                      "Caf\xe9</name></provider>")
        << QStringLiteral("Caf\u00e9");
}

void TestProviderFile::encodingOfFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);

    ProviderManager manager(DefaultPlatform);
    const QUrl file = m_files->write(QStringLiteral("encoded.xml"), bytes);
    manager.addProviderFile(file);
    QCOMPARE(manager.providerByUrl(QUrl(QStringLiteral("http://a/"))).name(), name);
    const Test::ProviderFileDifference read = Test::fileDifference(bytes, file.toLocalFile());
    QVERIFY2(read.difference.isEmpty(), qPrintable(read.difference));
}

void TestProviderFile::textIsReadUnchanged()
{
    // The text is decoded already; the declaration's encoding must not be applied again.
    const QString name = QStringLiteral("Gr\u00f6\u00dfe \u2713");
    ProviderManager manager(DefaultPlatform);
    manager.addProviderFromXml(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><provider><location>"
                       "http://a/</location><name>") +
        name + QStringLiteral("</name></provider>"));
    QCOMPARE(manager.providerByUrl(QUrl(QStringLiteral("http://a/"))).name(), name);
}

void TestProviderFile::fileMap()
{
    ProviderManager manager(DefaultPlatform);
    const QUrl two = m_files->write(QStringLiteral("two.xml"),
                                    "<providers>" + providerEntry("http://a/", "A") +
                                        providerEntry("http://b/", "B") + "</providers>");
    const QUrl none = m_files->write(QStringLiteral("none.xml"), "<providers/>");
    manager.addProviderFile(two);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("yields no provider: .*none\\.xml")));
    manager.addProviderFile(none);
    manager.addProviderFromXml(QString::fromLatin1(providerEntry("http://t/", "T")));

    // A file maps to the last provider it yielded; text is recorded under an empty URL.
    QCOMPARE(manager.providerFor(two).name(), QStringLiteral("B"));
    QCOMPARE(manager.providerFor(QUrl()).name(), QStringLiteral("T"));
    QVERIFY(!manager.providerFor(none).isValid());
    QVERIFY(!manager.providerByUrl(QUrl(QStringLiteral("http://unknown/"))).isValid());
    QList<QUrl> files = manager.providerFiles();
    std::sort(files.begin(), files.end());
    QCOMPARE(files, (QList<QUrl>{QUrl(), two}));

    // A provider read again under the same base URL replaces the stored one, in the file map too.
    manager.addProviderFromXml(QString::fromLatin1(providerEntry("http://b/", "B2")));
    QCOMPARE(manager.providerFor(two).name(), QStringLiteral("B2"));
    QCOMPARE(manager.providerFor(QUrl()).name(), QStringLiteral("B2"));
}

void TestProviderFile::clear()
{
    ProviderManager manager(DefaultPlatform);
    const QUrl file = m_files->write(QStringLiteral("one.xml"), providerEntry("http://a/", "A"));
    manager.addProviderFile(file);
    manager.clear();
    QVERIFY(manager.providers().isEmpty());
    QVERIFY(manager.providerFiles().isEmpty());
    QVERIFY(!manager.providerFor(file).isValid());

    // The manager stays usable: the same file is read again.
    manager.addProviderFile(file);
    QCOMPARE(manager.providerFor(file).name(), QStringLiteral("A"));
}

void TestProviderFile::missingLocalFile_data()
{
    QTest::addColumn<QUrl>("file");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain path") << QUrl(QStringLiteral("file:///nonexistent/providers.xml"))
                                << QStringLiteral("file:///nonexistent/providers.xml");
    QTest::newRow("password in the URL")
        << QUrl(QStringLiteral("file://bob:secret@localhost/nonexistent/providers.xml"))
        << QStringLiteral("file://bob@localhost/nonexistent/providers.xml");
}

void TestProviderFile::missingLocalFile()
{
    QFETCH(QUrl, file);
    QFETCH(QString, shown);

    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^ProviderManager::addProviderFile: could not open "
                                          "provider file:  \"%1\" \".+\"$")
                               .arg(QRegularExpression::escape(shown))));
    manager.addProviderFile(file);
    Test::runQueuedEvents();
    // Reported as a failed download is, with the reason of the file system.
    QCOMPARE(log.lines,
             QStringList{QStringLiteral("failed %1 ContentNotFoundError").arg(file.toString())});
    QVERIFY(manager.providers().isEmpty());
}

void TestProviderFile::errorTrace()
{
    const QUrl file =
        m_files->write(QStringLiteral("broken.xml"), "<providers><provider></providers>");
    QLoggingCategory::setFilterRules(QStringLiteral("velk.sorvane.*.debug=true"));
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^error: \".+\" in QUrl\\(\"%1\"\\)$")
                                                .arg(QRegularExpression::escape(file.toString()))));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("yields no provider: .*broken\\.xml")));
    ProviderManager manager(DefaultPlatform);
    ManagerLog log(manager);
    manager.addProviderFile(file);
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(log.lines,
             QStringList{QStringLiteral("failed %1 UnknownContentError").arg(file.toString())});
}

QTEST_MAIN(TestProviderFile)
#include "tst_providerfile.moc"
