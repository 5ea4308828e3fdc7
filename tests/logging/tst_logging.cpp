// The library's messages by area: each warning arrives under its area's category below
// "velk.sorvane", and one filter rule for "velk.sorvane.*" silences them without touching the
// application's own.

#include "jobfixture.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/platformdependent_v3.h>
#include <Sorvane/providermanager.h>

#include <functional>
#include <QLoggingCategory>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;

// Lets the test table carry a trigger as a column: addColumn and QFETCH both go through the
// meta-type of std::function<void()>.
Q_DECLARE_METATYPE(std::function<void()>)

class LoggingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { failOnUnexpectedWarnings(); }
    // Filter rules hold for the whole process. QTest runs cleanup() even when a test function
    // fails halfway, so the silencing rule never reaches the next test.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void warningsByArea_data();
    void warningsByArea();
    void oneRuleSilencesTheLibrary();

private:
    static QList<std::pair<QByteArray, std::function<void()>>> triggers();
};

// One warning of each area, as an application meets it.
QList<std::pair<QByteArray, std::function<void()>>> LoggingTest::triggers()
{
    // Both tests run these, so each lambda builds what it needs and can be called again. The
    // string is the exact category expected of every warning the lambda causes.
    return {
        {"velk.sorvane.discovery",
         [] {
             ProviderManager manager(ProviderManager::DefaultPlatformOnly);
             manager.addProviderFromXml(QStringLiteral("<providers/>"));
         }},
        {"velk.sorvane.parser",
         [] {
             Category::Parser parser;
             // </data> arrives while <category> is still open, so the XML is not well formed.
             parser.parseList(QStringLiteral("<ocs><data><category><id>1</data>"));
         }},
        {"velk.sorvane.platform",
         [] {
             ProviderManager::builtInPlatform()->addToDefaultProviderFiles(
                 QUrl(QStringLiteral("https://files.example/providers.xml")));
         }},
        {"velk.sorvane.jobs",
         [] {
             // Declared before the provider that points to it, and so destroyed after it.
             RecordingPlatform platform;
             Provider provider =
                 localProvider(&platform, QUrl(QStringLiteral("http://127.0.0.1:9/ocs/v1/")));
             // The job is never started, so nothing is sent; delete also accepts a null pointer.
             delete provider.voteForContent(QStringLiteral("7"), 150);
         }},
    };
}

void LoggingTest::warningsByArea_data()
{
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<std::function<void()>>("trigger");
    for (const auto &[category, trigger] : triggers()) {
        QTest::newRow(category.constData()) << category << trigger;
    }
}

void LoggingTest::warningsByArea()
{
    QFETCH(QByteArray, category);
    QFETCH(std::function<void()>, trigger);

    QStringList categories;
    {
        MessageCapture messages;
        trigger();
        for (const MessageCapture::Message &message : messages.messages()) {
            if (message.type == QtWarningMsg) {
                categories << message.category;
            }
        }
    }
    // Without this, a trigger that warns of nothing would pass, as the loop below would compare
    // nothing.
    QVERIFY(!categories.isEmpty());
    for (const QString &seen : std::as_const(categories)) {
        QCOMPARE(seen, QString::fromLatin1(category));
    }
}

void LoggingTest::oneRuleSilencesTheLibrary()
{
    // The rule turns off only the warning level, and only below "velk.sorvane."; a plain
    // qWarning() goes to the category "default".
    QLoggingCategory::setFilterRules(QStringLiteral("velk.sorvane.*.warning=false"));
    MessageCapture messages;
    for (const auto &trigger : triggers()) {
        trigger.second();
    }
    // Shows that the capture still receives warnings: an empty list alone could not tell silence
    // from a capture that hears nothing.
    qWarning("the application's own");
    QCOMPARE(messages.texts(QtWarningMsg), QStringList{QStringLiteral("the application's own")});
}

QTEST_GUILESS_MAIN(LoggingTest)
#include "tst_logging.moc"
