// The streaming reader of provider files against Qt's reader: every file gives the same signals,
// providers (every value), file map and messages whichever reads it, from text and from disk.
// Over the provider files of the fuzz seeds and regressions, of the demo and the nginx suite
// (whole and cut short anywhere), and generated files, some of which the streaming reader must
// leave to Qt's reader.

#include "providerfiledifference.h"
#include "strictsuite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

namespace {

QByteArray services(const QByteArray &version)
{
    QByteArray text;
    for (const char *service :
         {"person", "friend", "message", "achievement", "activity", "content", "fan", "forum",
          "knowledgebase", "event", "comment", "buildservice", "config", "privatedata"}) {
        text += "<" + QByteArray(service) + " ocsversion=\"" + version + "\"/>";
    }
    return text;
}

// An entry with every value, its services wrapped, with a few odd ones by its number.
QByteArray fullEntry(int n)
{
    const QByteArray id = QByteArray::number(n);
    const QByteArray locations[] = {
        "https://api" + id + ".example.org/ocs/v1/",
        "http://store" + id + ".example:8080/ocs/",
        "https://Upper" + id + ".Example.ORG/ocs/v1/",
        "https://example/ocs/../v1/?q=" + id + "#top",
        "http://192.168.0." + id + "/ocs/",
        "https://xn--bcher-kva.example/ocs/" + id,
        "https://b\xc3\xbc"
        "cher.example/ocs/" +
            id,
        "  https://spaced.example/ocs/  ",
        "https://user:secret@host.example/ocs/" + id,
        "https://host.example/a%20b/" + id,
        "ftp://host.example/ocs/",
        "not a url " + id,
        "https://host.example:0099/ocs/",
        "https://host.example:99999/ocs/",
        "https://[::1]:8080/ocs/",
    };
    const QByteArray &location = locations[n % std::size(locations)];
    QByteArray entry = "<provider>\n  <id>p" + id + "</id>\n  <location>" + location +
                       "</location>\n  <name>Store &amp; Shop " + id +
                       " \xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\xb2 &#x263A;</name>\n  <icon>https://www" +
                       id + ".example.org/icon.png</icon>\n  <register>https://www" + id +
                       ".example.org/register?a=1&amp;b=2</register>\n  <services>" +
                       services(n % 3 == 0 ? QByteArray("1.6") : "1." + QByteArray::number(n % 7)) +
                       "</services>\n";
    if (n % 4 == 1) {
        // A later service element without the attribute clears the version.
        entry += "<extra><content/><comment ocsversion=\"\"/></extra>";
    }
    if (n % 5 == 2) {
        entry += "<name><![CDATA[Cdata <name>]]></name><icon/><register></register>";
    }
    if (n % 6 == 3) {
        entry += "<!-- a note --><friend ocsversion='2.0&#9;x\n y'/>\r\n";
    }
    return entry + "</provider>\n";
}

QByteArray manyEntries(int count, const QByteArray &head = "<?xml version=\"1.0\"?>\n")
{
    QByteArray document = head + "<providers>\n";
    for (int i = 0; i < count; ++i) {
        document += fullEntry(i);
    }
    return document + "</providers>\n";
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProviderFileReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void fixturesReadAlike_data();
    void fixturesReadAlike();
    void generatedReadAlike_data();
    void generatedReadAlike();
    void textReadsAlike_data();
    void textReadsAlike();
    void switchedOffReadsWithQt();

private:
    QString differenceEither(const QByteArray &bytes, bool expectFast);

    QTemporaryDir m_dir;
};

// From text (as the application hands it in) and from disk; `expectFast` says whether the
// streaming reader must have read it. Empty when both readers agree.
QString TestProviderFileReaders::differenceEither(const QByteArray &bytes, bool expectFast)
{
    const ProviderFileDifference text = textDifference(QString::fromUtf8(bytes));
    if (!text.difference.isEmpty()) {
        return QStringLiteral("as text: ") + text.difference;
    }
    const ProviderFileDifference file =
        fileDifference(bytes, m_dir.filePath(QStringLiteral("providers.xml")));
    if (!file.difference.isEmpty()) {
        return QStringLiteral("as a file: ") + file.difference;
    }
    if (expectFast && !(text.readFast && file.readFast)) {
        return QStringLiteral("left to Qt's reader");
    }
    return QString();
}

void TestProviderFileReaders::fixturesReadAlike_data()
{
    QTest::addColumn<QString>("path");
    QStringList files{
        QStringLiteral(SORVANE_SOURCE_DIR "/demo/data/providers.xml"),
        QStringLiteral(SORVANE_SOURCE_DIR "/tests/nginx/htdocs/ocs/providers.xml.in")};
    for (const char *folder : {"/fuzz/seeds/providerfile", "/fuzz/regressions/providerfile"}) {
        const QDir dir(QStringLiteral(SORVANE_SOURCE_DIR) + QLatin1String(folder));
        for (const QString &file : dir.entryList(QDir::Files)) {
            files << dir.filePath(file);
        }
    }
    for (const QString &file : std::as_const(files)) {
        QTest::addRow("%s",
                      qPrintable(QDir(QStringLiteral(SORVANE_SOURCE_DIR)).relativeFilePath(file)))
            << file;
    }
    QVERIFY(files.size() > 20);
}

void TestProviderFileReaders::fixturesReadAlike()
{
    QFETCH(QString, path);
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.isEmpty());
    const QString whole = differenceEither(bytes, false);
    QVERIFY2(whole.isEmpty(), qPrintable(whole));
    // Cut short anywhere: each cut is a broken file the streaming reader leaves to Qt's.
    constexpr int Cuts = 16;
    for (int i = 1; i < Cuts; ++i) {
        const QByteArray cut = bytes.first(bytes.size() * i / Cuts);
        const QString part = differenceEither(cut, false);
        QVERIFY2(part.isEmpty(), qPrintable(QStringLiteral("cut at %1: ").arg(cut.size()) + part));
    }
}

void TestProviderFileReaders::generatedReadAlike_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fast");
    QTest::newRow("one entry") << manyEntries(1) << true;
    QTest::newRow("every odd value") << manyEntries(60) << true;
    QTest::newRow("many entries") << manyEntries(3000) << true;
    QTest::newRow("declared UTF-8")
        << manyEntries(20, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << true;
    QTest::newRow("byte order mark")
        << manyEntries(5, "\xef\xbb\xbf<?xml version=\"1.0\"?>") << false;
    QTest::newRow("declared Latin-1")
        << manyEntries(5, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") << false;
    QTest::newRow("declared utf8")
        << manyEntries(5, "<?xml version='1.0' encoding = 'utf8' ?>") << true;
    QTest::newRow("byte order mark, declared Latin-1")
        << manyEntries(5, "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") << false;
    QTest::newRow("declared UTF-8, Latin-1 bytes")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><provider><location>http://a/"
                      "</location><name>Caf\xe9</name></provider>")
        << false;
    QTest::newRow("a broken encoding declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=UTF-8?><provider><location>http://a/"
                      "</location></provider>")
        << false;
    QTest::newRow("Latin-1 bytes") << QByteArray("<provider><location>http://a/</location><name>"
                                                 "Gr\xf6\xdf"
                                                 "e</name></provider>")
                                   << false;
    QTest::newRow("no provider") << QByteArray("<providers><server>x</server></providers>") << true;
    QTest::newRow("entries without a location")
        << QByteArray("<providers><provider><name>A</name></provider><provider><location>"
                      "</location></provider><provider><location>http://b/</location>"
                      "</provider></providers>")
        << true;
    QTest::newRow("nested provider elements")
        << QByteArray("<provider><location>http://a/</location><provider><name>in</name>"
                      "</provider><name>out</name></provider>")
        << true;
    QTest::newRow("namespaces and prefixes")
        << QByteArray("<p:providers xmlns:p=\"urn:x\" xmlns=\"urn:y\"><provider><location>"
                      "http://a/</location><p:name>pre</p:name><content p:ocsversion=\"9\"/>"
                      "<person ocsversion=\"1\" p:ocsversion=\"2\"/></provider></p:providers>")
        << true;
    QTest::newRow("a child in element text")
        << QByteArray("<providers><provider><location>http://a/<b>x</b></location></provider>"
                      "<provider><location>http://c/</location></provider></providers>")
        << false;
    QTest::newRow("a document type with an entity")
        << QByteArray("<!DOCTYPE providers [<!ENTITY host \"e.example\">]><providers><provider>"
                      "<location>http://&host;/</location><name>&host;</name></provider>"
                      "</providers>")
        << false;
    QTest::newRow("an undeclared entity")
        << QByteArray("<provider><location>http://a/</location><name>&nope;</name></provider>")
        << false;
    QTest::newRow("a processing instruction")
        << QByteArray("<provider><?page x?><location>http://a/</location></provider>") << false;
    QTest::newRow("a name that is not ASCII")
        << QByteArray("<provider><location>http://a/</location><n\xc3\xa4me>x</n\xc3\xa4me>"
                      "</provider>")
        << false;
    QTest::newRow("references in versions")
        << QByteArray("<provider><location>http://a/</location><person ocsversion=\"1.&amp;2\"/>"
                      "<friend ocsversion=\"&#38;&amp;#38;&lt;&#60;&gt;&quot;&apos;&#x26;\"/>"
                      "<content ocsversion='&amp;amp;'/><fan ocsversion=\"&#9;&#10;&#13; x\"/>"
                      "</provider>")
        << true;
    QTest::newRow("carriage returns")
        << QByteArray("<provider>\r\n<location>http://a/\r\nb</location>\r<name>a\rb\r\nc</name>"
                      "<person ocsversion=\"a\r\nb\"/></provider>")
        << true;
    QTest::newRow("text after the root")
        << QByteArray("<provider><location>http://a/</location></provider>trailing") << false;
    QTest::newRow("two roots")
        << QByteArray("<provider><location>http://a/</location></provider><provider><location>"
                      "http://b/</location></provider>")
        << false;
    QTest::newRow("a zero byte") << QByteArray(
                                        "<provider><location>http://a/</location>\0</provider>", 50)
                                 << false;
    QTest::newRow("XML 1.1")
        << QByteArray("<?xml version=\"1.1\"?><provider><location>http://a/</location></provider>")
        << false;
    QTest::newRow("standalone")
        << QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><provider><location>http://a/"
                      "</location></provider>")
        << true;
    QTest::newRow("deep nesting") << QByteArray("<provider><location>http://a/</location>") +
                                         QByteArray(4000, 'x').replace("x", "<d>") +
                                         QByteArray("</provider>")
                                  << false;
    const QByteArray many = manyEntries(40);
    for (int i = 1; i < 24; ++i) {
        const qsizetype at = many.size() * i / 24;
        QTest::addRow("cut at %d", int(at)) << many.first(at) << false;
        // A broken tag in the middle, with entries after it.
        QByteArray broken = many;
        broken.insert(at, "<");
        QTest::addRow("broken at %d", int(at)) << broken << false;
    }
}

void TestProviderFileReaders::generatedReadAlike()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fast);
    const QString difference = differenceEither(bytes, fast);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestProviderFileReaders::textReadsAlike_data()
{
    QTest::addColumn<QString>("text");
    const QString entry = QStringLiteral("<provider><location>http://a/</location><name>");
    const QString end = QStringLiteral("</name></provider>");
    QTest::newRow("a leading U+FEFF") << u'\xfeff' + entry + u"x" + end;
    QTest::newRow("U+FEFF in text") << entry + u"a\xfeff" + end;
    QTest::newRow("a lone surrogate") << entry + QChar(0xd800) + end;
    QTest::newRow("a surrogate pair") << entry + QString::fromUtf16(u"\U0001F332") + end;
    QTest::newRow("U+FFFE") << entry + QChar(0xfffe) + end;
    QTest::newRow("a control character") << entry + QChar(0x1) + end;
    QTest::newRow("declared UTF-16")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + entry + u"x" + end;
    QTest::newRow("declared nonsense")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"no-such\"?>") + entry + u"x" + end;
}

void TestProviderFileReaders::textReadsAlike()
{
    QFETCH(QString, text);
    const ProviderFileDifference result = textDifference(text);
    QVERIFY2(result.difference.isEmpty(), qPrintable(result.difference));
}

void TestProviderFileReaders::switchedOffReadsWithQt()
{
    const QByteArray bytes = manyEntries(3);
    setFastProviderFiles(false);
    const quint64 before = providerFilesReadFast();
    ProviderManager manager(ProviderManager::DefaultPlatformOnly);
    manager.addProviderFromXml(QString::fromUtf8(bytes));
    setFastProviderFiles(true);
    QCOMPARE(providerFilesReadFast(), before);
    QCOMPARE(manager.providers().size(), 3);
    manager.addProviderFromXml(QString::fromUtf8(bytes));
    QCOMPARE(providerFilesReadFast(), before + 1);
}

QTEST_MAIN(TestProviderFileReaders)
#include "tst_providerfilereaders.moc"
