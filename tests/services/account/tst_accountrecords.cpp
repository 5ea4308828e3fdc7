#include "jobfixture.h"
#include "ocsserver.h"
#include "qtplatformdependent_p.h"
#include "strictsuite.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/config.h>
#include <Sorvane/itemjob.h>

#include <QTest>

using namespace Sorvane;
using LocalOcs::HttpResponse;
using LocalOcs::OcsServer;
using Sorvane::Test::fetch;

namespace {

const QString meta = QStringLiteral(
    "<meta><status>ok</status><statuscode>100</statuscode><message></message></meta>");

} // namespace

class TestAccountRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }
    void initTestCase() { QVERIFY(server.listen()); }
    void cleanup()
    {
        server.clearRoutes();
        server.clearRequests();
    }

    void configFromServer()
    {
        server.route("/ocs/v1/config", HttpResponse::ocs(R"(
<version>1.7</version>
<website>www.example.org</website>
<host>api.example.org</host>
<contact>frank@example.org</contact>
<ssl>true</ssl>)"));
        Config config;
        Metadata metadata;
        QVERIFY(fetch<ItemJob<Config>>(server, platform, "ocs/v1/config",
                                       [&](const ItemJob<Config> &job) {
                                           config = job.result();
                                           metadata = job.metadata();
                                       }));
        QCOMPARE(metadata.error(), Metadata::Success);
        QVERIFY(config.isValid());
        QCOMPARE(config.version(), QStringLiteral("1.7"));
        QCOMPARE(config.website(), QStringLiteral("www.example.org"));
        QCOMPARE(config.host(), QStringLiteral("api.example.org"));
        QCOMPARE(config.contact(), QStringLiteral("frank@example.org"));
        QVERIFY(config.ssl());
    }

    void configSsl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ssl");

        QTest::newRow("true") << "true" << true;
        QTest::newRow("capital letter") << "True" << false;
        QTest::newRow("upper case") << "TRUE" << false;
        QTest::newRow("one") << "1" << false;
        QTest::newRow("padded") << " true" << false;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("empty") << "" << false;
    }

    void configSsl()
    {
        QFETCH(QString, text);
        QFETCH(bool, ssl);

        const Config config = Config::Parser().parse(
            QStringLiteral("<ocs>") % meta % QStringLiteral("<data><version>1.7</version><ssl>") %
            text % QStringLiteral("</ssl></data></ocs>"));
        QCOMPARE(config.ssl(), ssl);
    }

    void configWithoutVersion()
    {
        Config::Parser parser;
        // The data section is the record, and the meta section may follow it.
        const Config config = parser.parse(
            QStringLiteral(
                "<ocs><data><website>www.example.org</website><unknown><host>x</host></unknown>"
                "<host>api.example.org</host></data>") %
            meta % QStringLiteral("</ocs>"));
        QVERIFY(!config.isValid());
        QCOMPARE(config.website(), QStringLiteral("www.example.org"));
        QCOMPARE(config.host(), QStringLiteral("api.example.org"));
        QVERIFY(config.contact().isEmpty());
        QVERIFY(!config.ssl());
        QCOMPARE(parser.metadata().statusCode(), 100);
    }

    // The meta section after the data still decides the outcome, and balance elements outside
    // the person element are not the balance.
    void balanceFromServer()
    {
        server.route("/ocs/v1/person/balance", HttpResponse::text(200, R"(<?xml version="1.0"?>
<ocs>
  <data>
    <person details="balance">
      <currency>EUR</currency>
      <balance>12.50</balance>
    </person>
    <balance>99.00</balance>
  </data>
  <meta><status>ok</status><statuscode>100</statuscode><message></message></meta>
</ocs>)",
                                                                  "text/xml"));
        AccountBalance balance;
        Metadata metadata;
        QVERIFY(fetch<ItemJob<AccountBalance>>(server, platform, "ocs/v1/person/balance",
                                               [&](const ItemJob<AccountBalance> &job) {
                                                   balance = job.result();
                                                   metadata = job.metadata();
                                               }));
        QCOMPARE(metadata.error(), Metadata::Success);
        QCOMPARE(metadata.statusCode(), 100);
        QCOMPARE(balance.balance(), QStringLiteral("12.50"));
        QCOMPARE(balance.currency(), QStringLiteral("EUR"));
    }

    void balance_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("currency");

        QTest::newRow("kept as text")
            << "<person><balance>1,000.0500</balance><currency>EUR</currency></person>"
            << "1,000.0500"
            << "EUR";
        QTest::newRow("no currency") << "<person><balance>3</balance></person>"
                                     << "3"
                                     << "";
        QTest::newRow("second person wins")
            << "<person><balance>1</balance><currency>EUR</currency>"
               "</person><person><balance>2</balance></person>"
            << "2"
            << "";
        QTest::newRow("no person") << "<balance>5</balance>"
                                   << ""
                                   << "";
        QTest::newRow("at any depth") << "<person><account><balance>7</balance></account></person>"
                                      << "7"
                                      << "";
    }

    void balance()
    {
        QFETCH(QString, data);
        QFETCH(QString, balance);
        QFETCH(QString, currency);

        const AccountBalance record = AccountBalance::Parser().parse(
            QStringLiteral("<ocs>") % meta % QStringLiteral("<data>") % data %
            QStringLiteral("</data></ocs>"));
        QCOMPARE(record.balance(), balance);
        QCOMPARE(record.currency(), currency);
    }

private:
    OcsServer server;
    QtPlatformDependent platform;
};

QTEST_GUILESS_MAIN(TestAccountRecords)
#include "tst_accountrecords.moc"
