// The account data records as the provider's answers fill them: the configuration, the balance
// and the private data, whose entries pair their key, value and time in any child order.

#include "jobfixture.h"
#include "recordfixture.h"
#include "servicesuite.h"
#include "strictsuite.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/config.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/privatedata.h>

#include <algorithm>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Test;
using namespace Qt::StringLiterals;

namespace {

/// The one record that T::Parser reads from a document with this data section, as an item job
/// reads it.
template<class T> T readItem(const QString &data, Metadata *metadata = nullptr)
{
    // T has to offer a nested Parser whose parse() returns the record and whose metadata() can be
    // asked afterwards. A fresh parser for each call keeps one document's state out of the next.
    typename T::Parser parser;
    const T record = parser.parse(ocsDocument(data));
    // The metadata is taken after parse(), since it comes from the document just read. Callers
    // interested in the record alone pass nothing.
    if (metadata) {
        *metadata = parser.metadata();
    }
    return record;
}

// A successful meta section for tests that assemble the document themselves, as
// configWithoutVersion() does to place it behind the data.
const QString Meta = QStringLiteral(
    "<meta><status>ok</status><statuscode>100</statuscode><message></message></meta>");

// Without a time zone argument QDateTime means local time, so this is the expected value for a
// timestamp that the server sends without an offset.
QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

/// Whether the time lies between the two moments.
bool within(const QDateTime &time, const QDateTime &from, const QDateTime &to)
{
    // Both ends count, because the clock may not advance between two readings and all three times
    // can then be equal. An invalid time is never within.
    return time.isValid() && time >= from && time <= to;
}

} // namespace

// Checks how the answers become records, by two routes. Some tests set an answer on the local
// server and fetch it through a provider's job, which covers the whole path; the others hand a
// document straight to the record's parser with readItem(), which suits the tables of odd input.
// The private data tests also check the times that the record sets itself when the server sends
// none.
class AccountRecordsTest : public Sorvane::Test::ServiceSuite
{
    Q_OBJECT

private Q_SLOTS:
    void configFromServer();
    void configSsl_data();
    void configSsl();
    void configWithoutVersion();
    void balanceFromServer();
    void balance_data();
    void balance();
    void balanceFields_data();
    void balanceFields() { checkFieldRow(); }
    void privateDataAccessors();
    void privateDataFromServer();
    void privateDataChildOrder_data();
    void privateDataChildOrder();
    void privateDataEntries_data();
    void privateDataEntries();
    void privateDataWithoutEntries();

private:
    void answer(const QByteArray &path, const QByteArray &data);
};

// The path is given without the leading /ocs/v1/, and data is the inside of the data section:
// HttpResponse::ocs() supplies the envelope around it.
void AccountRecordsTest::answer(const QByteArray &path, const QByteArray &data)
{
    service.server.route("/ocs/v1/" + path, HttpResponse::ocs(data));
}

void AccountRecordsTest::configFromServer()
{
    answer("config", R"(
<version>1.7</version>
<website>www.example.org</website>
<host>api.example.org</host>
<contact>mara.quill@example.org</contact>
<ssl>true</ssl>)");
    Metadata metadata;
    const Config config = fetchItem(service.provider.requestConfig(), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QVERIFY(config.isValid());
    QCOMPARE(config.version(), QStringLiteral("1.7"));
    QCOMPARE(config.website(), QStringLiteral("www.example.org"));
    QCOMPARE(config.host(), QStringLiteral("api.example.org"));
    QCOMPARE(config.contact(), QStringLiteral("mara.quill@example.org"));
    QVERIFY(config.ssl());

    // The same record built through the setters must compare equal, which ties the setters, the
    // parser and the comparison together. A new field in Config belongs in the answer above and
    // here as well.
    Config expected;
    expected.setVersion(QStringLiteral("1.7"));
    expected.setWebsite(QStringLiteral("www.example.org"));
    expected.setHost(QStringLiteral("api.example.org"));
    expected.setContact(QStringLiteral("mara.quill@example.org"));
    expected.setSsl(true);
    QCOMPARE(config, expected);
}

void AccountRecordsTest::configSsl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ssl");

    // Exactly the lower-case word turns ssl on. Other spellings, "1" and even a leading blank read
    // as false, so the text is neither trimmed nor case-folded.
    QTest::newRow("true") << "true" << true;
    QTest::newRow("capital letter") << "True" << false;
    QTest::newRow("upper case") << "TRUE" << false;
    QTest::newRow("one") << "1" << false;
    QTest::newRow("padded") << " true" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("empty") << "" << false;
}

void AccountRecordsTest::configSsl()
{
    QFETCH(QString, text);
    QFETCH(bool, ssl);

    // The % joins the pieces as text; the result becomes one QString when it is passed on. The
    // surrounding document comes from readItem().
    const Config config = readItem<Config>(QStringLiteral("<version>1.7</version><ssl>") % text %
                                           QStringLiteral("</ssl>"));
    QCOMPARE(config.ssl(), ssl);
}

void AccountRecordsTest::configWithoutVersion()
{
    Config::Parser parser;
    // The data section is the record, matched by element name at any depth, and the meta
    // section may follow it.
    const Config config = parser.parse(
        QStringLiteral(
            "<ocs><data><website>www.example.org</website><unknown><host>x</host></unknown>"
            "<host>api.example.org</host></data>") %
        Meta % QStringLiteral("</ocs>"));
    // Validity hangs on the version: the website and host below are filled, yet without a version
    // the record is not valid.
    QVERIFY(!config.isValid());
    QCOMPARE(config.website(), QStringLiteral("www.example.org"));
    // The host occurs twice, first as "x" inside the unknown element and then directly in the data
    // section. The later one has to stand.
    QCOMPARE(config.host(), QStringLiteral("api.example.org"));
    QVERIFY(config.contact().isEmpty());
    QVERIFY(!config.ssl());
    // The status is still picked up although it follows the data, so the parser must not stop at
    // the end of the data section.
    QCOMPARE(parser.metadata().statusCode(), 100);
    QVERIFY(!Config().isValid());
}

// The meta section after the data still decides the outcome, and balance elements outside the
// person element are not the balance.
void AccountRecordsTest::balanceFromServer()
{
    // The document is written out in full because its order matters here: the second balance comes
    // after the person element, and the meta section comes last.
    service.server.route("/ocs/v1/person/balance", HttpResponse::text(200, R"(<?xml version="1.0"?>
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
    Metadata metadata;
    const AccountBalance balance = fetchItem(service.provider.requestAccountBalance(), &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(metadata.statusCode(), 100);
    // The 99.00 is read past after the person element has closed. If the parser did not keep track
    // of where it is, that value would replace the 12.50.
    QCOMPARE(balance.balance(), QStringLiteral("12.50"));
    QCOMPARE(balance.currency(), QStringLiteral("EUR"));
}

void AccountRecordsTest::balance_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("currency");

    // The balance is never turned into a number: the thousands separator and the trailing zeros of
    // "1,000.0500" come back as sent.
    QTest::newRow("kept as text")
        << "<person><balance>1,000.0500</balance><currency>EUR</currency></person>"
        << "1,000.0500"
        << "EUR";
    QTest::newRow("no currency") << "<person><balance>3</balance></person>"
                                 << "3"
                                 << "";
    // A second person starts the record afresh instead of adding to it. The balance becomes 2, and
    // the EUR of the first person is gone although the second names no currency.
    QTest::newRow("second person wins") << "<person><balance>1</balance><currency>EUR</currency>"
                                           "</person><person><balance>2</balance></person>"
                                        << "2"
                                        << "";
    QTest::newRow("no person") << "<balance>5</balance>"
                               << ""
                               << "";
    // Inside the person element the depth does not matter, so the balance within account is found.
    // The row before shows the other half of the rule: outside a person nothing counts.
    QTest::newRow("at any depth") << "<person><account><balance>7</balance></account></person>"
                                  << "7"
                                  << "";
}

void AccountRecordsTest::balance()
{
    QFETCH(QString, data);
    QFETCH(QString, balance);
    QFETCH(QString, currency);

    const AccountBalance record = readItem<AccountBalance>(data);
    QCOMPARE(record.balance(), balance);
    QCOMPARE(record.currency(), currency);
}

void AccountRecordsTest::balanceFields_data()
{
    addFieldColumns();
    // Each row pairs a data section with one getter and the value it should return, so a mix-up
    // between the two fields shows in the row of the field concerned.
    fieldRow<AccountBalance>("balance", "<person><balance>12.50</balance></person>",
                             &AccountBalance::balance, u"12.50"_s);
    fieldRow<AccountBalance>("currency", "<person><currency>EUR</currency></person>",
                             &AccountBalance::currency, u"EUR"_s);
    // Within one person the last of several equal elements is kept: EUR is read first and CHF
    // replaces it.
    fieldRow<AccountBalance>("repeated",
                             "<person><currency>EUR</currency><currency>CHF</currency></person>",
                             &AccountBalance::currency, u"CHF"_s);
    fieldRow<AccountBalance>("no balance", "<person><currency>EUR</currency></person>",
                             &AccountBalance::balance, QString());
}

void AccountRecordsTest::privateDataAccessors()
{
    PrivateData data;
    QVERIFY(data.keys().isEmpty());
    // Asking for a key that was never set gives a null time and an empty value, with no error to
    // handle.
    QVERIFY(data.timestamp(QStringLiteral("theme")).isNull());
    QVERIFY(data.attribute(QStringLiteral("theme")).isEmpty());

    // setAttribute() stamps the key with the current time. The exact moment cannot be known, so
    // the test takes the clock before and after and expects the stamp between them.
    const QDateTime before = QDateTime::currentDateTime();
    data.setAttribute(QStringLiteral("theme"), QStringLiteral("dark"));
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(data.attribute(QStringLiteral("theme")), QStringLiteral("dark"));
    QVERIFY(within(data.timestamp(QStringLiteral("theme")), before, after));
    QCOMPARE(data.keys(), QList<QString>{QStringLiteral("theme")});

    // A time without a value lists no key.
    const QDateTime when = local(2010, 5, 21, 10, 0, 0);
    // Values and times are kept apart: setting the time for "font" makes it readable, but keys()
    // follows the values and still lists "theme" alone.
    data.setTimestamp(QStringLiteral("font"), when);
    QCOMPARE(data.keys(), QList<QString>{QStringLiteral("theme")});
    QCOMPARE(data.timestamp(QStringLiteral("font")), when);

    // Copies share until one of them writes.
    PrivateData copy = data;
    QCOMPARE(copy, data);
    // The write must detach the copy first. Otherwise "accent" would turn up in data too, which
    // the next check rules out.
    copy.setAttribute(QStringLiteral("accent"), QStringLiteral("teal"));
    QCOMPARE(data.keys(), QList<QString>{QStringLiteral("theme")});
    // The keys come back sorted and not in the order of setting: "accent" was added after "theme"
    // but stands before it.
    QCOMPARE(copy.keys(), (QList<QString>{QStringLiteral("accent"), QStringLiteral("theme")}));
    QVERIFY(copy != data);
}

void AccountRecordsTest::privateDataFromServer()
{
    // The request names one key, but the answer holds two entries, and both must land in the
    // record. The app element between key and value in the second has no effect on the pairing.
    answer("privatedata/getattribute/quillnotes/theme", R"(
<privatedata>
  <key>theme</key>
  <value>dark</value>
  <timestamp>2010-05-21T10:00:00</timestamp>
</privatedata>
<privatedata>
  <key>font</key>
  <app>quillnotes</app>
  <value>Quill Mono 11</value>
  <timestamp>2024-03-01T09:30:00+01:00</timestamp>
</privatedata>)");
    Metadata metadata;
    const PrivateData data = fetchItem(
        service.provider.requestPrivateData(QStringLiteral("quillnotes"), QStringLiteral("theme")),
        &metadata);
    QCOMPARE(metadata.error(), Metadata::Success);
    QCOMPARE(data.keys(), (QList<QString>{QStringLiteral("font"), QStringLiteral("theme")}));
    QCOMPARE(data.attribute(QStringLiteral("theme")), QStringLiteral("dark"));
    // The server's time replaces the moment of reading. It carries no offset and is therefore
    // taken as local time.
    QCOMPARE(data.timestamp(QStringLiteral("theme")), local(2010, 5, 21, 10, 0, 0));
    QCOMPARE(data.attribute(QStringLiteral("font")), QStringLiteral("Quill Mono 11"));
    // A time with an offset is that instant, the offset kept.
    const QDateTime font = data.timestamp(QStringLiteral("font"));
    // 09:30 at +01:00 is 08:30 in UTC. Comparing in UTC checks the instant, and the next line
    // checks the offset separately: one hour is 3600 seconds.
    QCOMPARE(font.toUTC(), QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC));
    QCOMPARE(font.offsetFromUtc(), 3600);
}

void AccountRecordsTest::privateDataChildOrder_data()
{
    QTest::addColumn<QStringList>("children");

    QStringList children{QStringLiteral("<key>theme</key>"), QStringLiteral("<value>dark</value>"),
                         QStringLiteral("<timestamp>2010-05-21T10:00:00</timestamp>")};
    // next_permutation() moves on to the next larger order and returns false after the largest, so
    // starting from the sorted list is what makes the loop visit all 3! = 6 orders. Starting
    // elsewhere would skip the smaller ones.
    std::sort(children.begin(), children.end());
    do {
        QString name;
        for (const QString &child : children) {
            // Takes the element name out of the tag to name the row. For "<key>theme</key>" the
            // first '>' is at 4, so mid(1, 3) gives "key", and the first row is called "key
            // timestamp value".
            name += child.mid(1, child.indexOf(QLatin1Char('>')) - 1) + QLatin1Char(' ');
        }
        QTest::newRow(name.trimmed().toLatin1().constData()) << children;
    } while (std::next_permutation(children.begin(), children.end()));
}

// Each entry is read whole: the value and the server's time belong to the entry's own key in
// every order of its children, also when an entry before it had another key.
void AccountRecordsTest::privateDataChildOrder()
{
    QFETCH(QStringList, children);

    // The complete "font" entry comes first to expose a key carried over. In a row that starts
    // with the value, "dark" arrives before its own key is known, and a parser that stored it at
    // once would file it under "font".
    const QString data = QStringLiteral("<privatedata><key>font</key><value>serif</value>"
                                        "<timestamp>2009-01-02T03:04:05</timestamp></privatedata>"
                                        "<privatedata>") %
                         children.join(QString()) % QStringLiteral("</privatedata>");
    const PrivateData record = readItem<PrivateData>(data);
    QCOMPARE(record.keys(), (QList<QString>{QStringLiteral("font"), QStringLiteral("theme")}));
    QCOMPARE(record.attribute(QStringLiteral("theme")), QStringLiteral("dark"));
    QCOMPARE(record.timestamp(QStringLiteral("theme")), local(2010, 5, 21, 10, 0, 0));
    QCOMPARE(record.attribute(QStringLiteral("font")), QStringLiteral("serif"));
    // The first entry has to keep its own time as well, so nothing from the second may have been
    // written over it.
    QCOMPARE(record.timestamp(QStringLiteral("font")), local(2009, 1, 2, 3, 4, 5));
}

void AccountRecordsTest::privateDataEntries_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    // True where the server sends no time, so that the stamp must be the moment of reading.
    QTest::addColumn<bool>("stampedNow");

    QTest::newRow("two entries, one record")
        << "<privatedata><key>a</key><value>1</value></privatedata>"
           "<privatedata><key>b</key><value>2</value></privatedata>"
        << QStringList{u"a"_s, u"b"_s} << QStringList{u"1"_s, u"2"_s} << true;
    // An entry without a key is not dropped; its value is filed under the empty string, which
    // keys() then lists.
    QTest::newRow("no key: the empty key") << "<privatedata><value>1</value></privatedata>"
                                           << QStringList{QString()} << QStringList{u"1"_s} << true;
    // Without a value there is no key to list, so the loop in privateDataEntries() makes no pass
    // and the row rests on the empty key list.
    QTest::newRow("time only: no key listed")
        << "<privatedata><key>a</key><timestamp>2010-05-21T10:00:00</timestamp></privatedata>"
        << QStringList() << QStringList() << false;
    // The second entry also puts its value before its key, and 2 must still replace the 1 stored
    // under "a".
    QTest::newRow("later entry of a key wins")
        << "<privatedata><key>a</key><value>1</value></privatedata>"
           "<privatedata><value>2</value><key>a</key></privatedata>"
        << QStringList{u"a"_s} << QStringList{u"2"_s} << true;
    // An empty value element still counts as a value: the key is listed, unlike in the row with a
    // time only.
    QTest::newRow("empty value") << "<privatedata><key>a</key><value/></privatedata>"
                                 << QStringList{u"a"_s} << QStringList{QString()} << true;
    // Only direct children of the entry count. The key "x" inside note must not become the entry's
    // key, in contrast to Config, whose elements are matched at any depth.
    QTest::newRow("other children passed over")
        << "<privatedata><note><key>x</key></note><key>a</key><value>1</value></privatedata>"
        << QStringList{u"a"_s} << QStringList{u"1"_s} << true;
}

void AccountRecordsTest::privateDataEntries()
{
    QFETCH(QString, data);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QFETCH(bool, stampedNow);

    // The two clock readings have to enclose the parsing closely, since the stamp is set while the
    // entry is read.
    const QDateTime before = QDateTime::currentDateTime();
    const PrivateData record = readItem<PrivateData>(data);
    const QDateTime after = QDateTime::currentDateTime();
    // A mismatch ends the test here, so the loop below runs over the very keys that the record
    // holds. keys and values are parallel lists: values.at(i) belongs to keys.at(i).
    QCOMPARE(record.keys(), keys);
    for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(record.attribute(keys.at(i)), values.at(i));
        // Without a time from the server, the moment of reading stands.
        QCOMPARE(within(record.timestamp(keys.at(i)), before, after), stampedNow);
    }
}

void AccountRecordsTest::privateDataWithoutEntries()
{
    Metadata metadata;
    // An answer with no private data is still a success: the status is read as 100 and the record
    // equals a newly made one.
    const PrivateData empty = readItem<PrivateData>(QStringLiteral("<other/>"), &metadata);
    QCOMPARE(metadata.statusCode(), 100);
    QVERIFY(empty.keys().isEmpty());
    QCOMPARE(empty, PrivateData());

    // A time that is not an ISO date-time is the null date-time the server meant to send.
    const PrivateData unreadable =
        readItem<PrivateData>(QStringLiteral("<privatedata><key>a</key><value>1</value>"
                                             "<timestamp>yesterday</timestamp></privatedata>"));
    QCOMPARE(unreadable.attribute(QStringLiteral("a")), QStringLiteral("1"));
    // A time that cannot be read does not fall back to the moment of reading, as a missing one
    // does. The key and its value are kept regardless.
    QVERIFY(unreadable.timestamp(QStringLiteral("a")).isNull());
}

QTEST_GUILESS_MAIN(AccountRecordsTest)
#include "tst_accountrecords.moc"
