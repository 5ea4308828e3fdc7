// The keychain platform plugin and `sorvane login`/`logout` against a real gnome-keyring daemon
// in a private D-Bus session (keyring-session.sh starts both). What the plugin stored is read
// back with secret-tool, another client of the Secret Service, and the later commands run as
// processes of their own: nothing here can be answered from the plugin's memory alone.

#include "clifixture.h"
#include "strictsuite.h"

#include <Sorvane/platformdependent.h>
#include <Sorvane/provider.h>
#include <Sorvane/providermanager.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace {

const QString pluginDir = QStringLiteral(KEYCHAIN_PLUGIN_DIR);

// What the keyring holds for the base URL, as another client reads it; empty when nothing.
QString lookup(const QString &baseUrl)
{
    QProcess tool;
    tool.start(u"secret-tool"_s, {u"lookup"_s, u"server"_s, u"sorvane"_s, u"user"_s, baseUrl});
    tool.closeWriteChannel();
    tool.waitForFinished(runGuardMs);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Puts an entry into the keyring under the plugin's attributes and schema, as another program
// might.
bool store(const QString &baseUrl, const QByteArray &secret)
{
    QProcess tool;
    tool.start(u"secret-tool"_s,
               {u"store"_s, u"--label=foreign"_s, u"server"_s, u"sorvane"_s, u"user"_s, baseUrl,
                u"type"_s, u"plaintext"_s, u"xdg:schema"_s, u"org.qt.keychain"_s});
    tool.write(secret);
    tool.closeWriteChannel();
    return tool.waitForFinished(runGuardMs) && tool.exitCode() == 0;
}

QString providerXml(const QString &location)
{
    return u"<providers><provider><location>%1</location><name>Keyring test</name>"
           u"<services><person ocsversion=\"1.6\"/></services></provider></providers>"_s.arg(
               location);
}

} // namespace

class KeychainTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void loginServesLaterCommands();
    void environmentAndPromptStandBefore_data();
    void environmentAndPromptStandBefore();
    void refusedLoginStoresNothing();
    void promptedLogin();
    void passwordsStayOutOfTheLogs();
    void onePairPerProvider();
    void entryOfAnotherProgram();
    void keyringOutOfReach();

private:
    Run sorvane(const QStringList &arguments, QStringList environment = {}) const
    {
        environment << u"QT_PLUGIN_PATH="_s + pluginDir;
        return m_demo.run(arguments, environment);
    }
    QString demoBase() const { return m_demo.base() + u"ocs/v1"_s; }

    DemoProvider m_demo;
};

void KeychainTest::initTestCase()
{
    // Run directly, the suite would write into the keyring of whoever runs it.
    if (qEnvironmentVariable("SORVANE_KEYRING_SESSION") != u"private"_s) {
        QSKIP("runs only in the private session of keyring-session.sh");
    }
    QVERIFY(m_demo.start());
    QCoreApplication::addLibraryPath(pluginDir);
}

void KeychainTest::init() { Sorvane::Test::failOnUnexpectedWarnings(); }

void KeychainTest::cleanup()
{
    // Each test starts logged out.
    sorvane({u"logout"_s});
}

void KeychainTest::loginServesLaterCommands()
{
    const Run login =
        sorvane({u"--user"_s, demoUser, u"login"_s}, {u"SORVANE_PASSWORD="_s + demoPassword});
    QCOMPARE(login.status, 0);
    QVERIFY2(login.out.contains(u"Logged in as demo"_s), qPrintable(login.out));
    QVERIFY(lookup(demoBase()).contains(u"\"user\":\"demo\""_s));

    // Another process, neither --user nor a password: the keyring's pair.
    const Run balance = sorvane({u"--json"_s, u"balance"_s});
    QCOMPARE(balance.status, 0);
    QVERIFY(!balance.data().isEmpty() || !balance.json().value(u"data"_s).isNull());

    const Run logout = sorvane({u"logout"_s});
    QCOMPARE(logout.status, 0);
    QVERIFY2(logout.out.contains(u"Logged out demo"_s), qPrintable(logout.out));
    QCOMPARE(lookup(demoBase()), QString());

    const Run after = sorvane({u"balance"_s});
    QCOMPARE(after.status, 6);
    QVERIFY2(after.err.contains(u"give --user NAME or run 'sorvane login --user NAME'"_s),
             qPrintable(after.err));
    // Logging out twice is no failure.
    const Run again = sorvane({u"logout"_s});
    QCOMPARE(again.status, 0);
    QVERIFY(again.out.contains(u"Not logged in"_s));
}

void KeychainTest::environmentAndPromptStandBefore_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("message");

    // The password of the environment is meant for this run, even for the stored account.
    QTest::newRow("environment, same account")
        << QStringList{u"--user"_s, demoUser, u"balance"_s}
        << QStringList{u"SORVANE_PASSWORD=not-the-password"_s}
        << u"the provider refused the credentials of demo"_s;
    // Another account never gets the stored pair; without a terminal it gets no password.
    QTest::newRow("another account") << QStringList{u"--user"_s, u"mara"_s, u"balance"_s}
                                     << QStringList() << u"--user mara needs a password"_s;
}

void KeychainTest::environmentAndPromptStandBefore()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QString, message);

    QCOMPARE(sorvane({u"--user"_s, demoUser, u"login"_s}, {u"SORVANE_PASSWORD="_s + demoPassword})
                 .status,
             0);
    const Run run = sorvane(arguments, environment);
    QCOMPARE(run.status, 6);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The stored pair is still there, and still serves.
    QCOMPARE(sorvane({u"balance"_s}).status, 0);
}

void KeychainTest::refusedLoginStoresNothing()
{
    const Run login =
        sorvane({u"--user"_s, demoUser, u"login"_s}, {u"SORVANE_PASSWORD=not-the-password"_s});
    QCOMPARE(login.status, 6);
    QVERIFY2(login.err.contains(u"refused the credentials of demo; nothing stored"_s),
             qPrintable(login.err));
    QCOMPARE(lookup(demoBase()), QString());
}

void KeychainTest::promptedLogin()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"SORVANE_PASSWORD"_s);
    env.insert(u"QT_PLUGIN_PATH"_s, pluginDir);
    env.insert(u"XDG_CONFIG_HOME"_s, u"/nonexistent/sorvane-tests"_s);
    Terminal terminal;
    QVERIFY(terminal.start(
        {u"--providers"_s, m_demo.providers(), u"--user"_s, demoUser, u"login"_s}, env, 24, 80));
    QVERIFY(terminal.readUntil([&] { return terminal.transcript().contains("Password for "); }));
    QVERIFY(terminal.type(demoPassword.toUtf8() + '\n'));
    QCOMPARE(terminal.finish(), 0);
    QVERIFY(terminal.transcript().contains("Logged in as demo"));
    // Typed with echo off: the terminal never showed it.
    QVERIFY(!terminal.transcript().contains(demoPassword.toUtf8()));
    QVERIFY(lookup(demoBase()).contains(u"\"user\":\"demo\""_s));
}

void KeychainTest::passwordsStayOutOfTheLogs()
{
    const QStringList environment{u"SORVANE_PASSWORD="_s + demoPassword,
                                  u"QT_LOGGING_RULES=*.debug=true"_s};
    const Run login = sorvane({u"--debug"_s, u"--user"_s, demoUser, u"login"_s}, environment);
    QCOMPARE(login.status, 0);
    const Run balance = sorvane({u"--debug"_s, u"balance"_s}, environment);
    QCOMPARE(balance.status, 0);
    const Run logout = sorvane({u"--debug"_s, u"logout"_s}, environment);
    QCOMPARE(logout.status, 0);
    for (const Run &run : {login, balance, logout}) {
        QVERIFY(!run.err.isEmpty());
        QVERIFY2(!run.out.contains(demoPassword) && !run.err.contains(demoPassword),
                 qPrintable(run.err));
    }
}

void KeychainTest::onePairPerProvider()
{
    ProviderManager manager;
    manager.addProviderFromXml(providerXml(u"http://127.0.0.1:9/first/"_s));
    manager.addProviderFromXml(providerXml(u"http://127.0.0.1:9/second/"_s));
    Provider first = manager.providerByUrl(QUrl(u"http://127.0.0.1:9/first/"_s));
    Provider second = manager.providerByUrl(QUrl(u"http://127.0.0.1:9/second/"_s));
    QVERIFY(first.isValid() && second.isValid());
    QVERIFY(!first.hasCredentials());

    QVERIFY(first.saveCredentials(u"ana"_s, u"pw-first"_s));
    QVERIFY(second.saveCredentials(u"bo"_s, u"pw-second"_s));
    QCOMPARE(lookup(u"http://127.0.0.1:9/first"_s),
             u"{\"password\":\"pw-first\",\"user\":\"ana\"}"_s);
    QCOMPARE(lookup(u"http://127.0.0.1:9/second"_s),
             u"{\"password\":\"pw-second\",\"user\":\"bo\"}"_s);

    // A provider file that writes the base URL without its final slash names the same entry.
    manager.addProviderFromXml(providerXml(u"http://127.0.0.1:9/first"_s));
    Provider unslashed = manager.providerByUrl(QUrl(u"http://127.0.0.1:9/first"_s));
    QString user;
    QString password;
    QVERIFY(unslashed.loadCredentials(user, password));
    QCOMPARE(user, u"ana"_s);

    // An empty pair forgets the one provider's entry, not the other's.
    QVERIFY(first.saveCredentials(QString(), QString()));
    QCOMPARE(lookup(u"http://127.0.0.1:9/first"_s), QString());
    QVERIFY(!first.hasCredentials());
    QVERIFY(second.hasCredentials());
    QVERIFY(second.saveCredentials(QString(), QString()));
    QCOMPARE(lookup(u"http://127.0.0.1:9/second"_s), QString());
}

void KeychainTest::entryOfAnotherProgram()
{
    const QString base = u"http://127.0.0.1:9/foreign"_s;
    QVERIFY(store(base, "a secret that is not the plugin's"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"entry for .*foreign.* holds no user name"_s));
    ProviderManager manager;
    manager.addProviderFromXml(providerXml(base + u'/'));
    Provider provider = manager.providerByUrl(QUrl(base + u'/'));
    QVERIFY(provider.isValid());
    QVERIFY(!provider.hasCredentials());
    // The entry is left alone until a pair is saved over it.
    QVERIFY(lookup(base).startsWith(u"a secret"_s));
    QVERIFY(provider.saveCredentials(u"ana"_s, u"pw"_s));
    QVERIFY(lookup(base).contains(u"\"user\":\"ana\""_s));
    QVERIFY(provider.saveCredentials(QString(), QString()));
}

void KeychainTest::keyringOutOfReach()
{
    // A bus that is not there: login fails and says so; other commands work as without the
    // plugin.
    const QStringList noBus{u"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"_s,
                            u"SORVANE_PASSWORD="_s + demoPassword};
    const Run login = sorvane({u"--user"_s, demoUser, u"login"_s}, noBus);
    QCOMPARE(login.status, 6);
    QVERIFY2(login.err.contains(u"cannot store the credentials of demo in the keyring"_s),
             qPrintable(login.err));
    const Run balance = sorvane({u"--user"_s, demoUser, u"balance"_s}, noBus);
    QCOMPARE(balance.status, 0);
    QCOMPARE(lookup(demoBase()), QString());
}

QTEST_GUILESS_MAIN(KeychainTest)
#include "tst_keychain.moc"
