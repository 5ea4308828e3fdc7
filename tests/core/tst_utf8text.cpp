// The fast reader keeps the document's texts as UTF-8 until a record keeps them: numbers read
// from the bytes, texts converted once, attribute values held in Latin-1 where they fit. Each
// gives exactly what the same reading of Qt's UTF-16 gives.

#include "attributemap_p.h"
#include "fastreader_p.h"
#include "readerdifference.h"
#include "recordreader_p.h"
#include "strictsuite.h"
#include <Sorvane/category.h>
#include <Sorvane/content.h>

#include <cstring>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

using namespace Sorvane;
using namespace Sorvane::Internal;
using namespace Qt::StringLiterals;

namespace {

// The texts numbers are read from: what stores send, and what they should not.
const QStringList &oddNumbers()
{
    static const QStringList numbers{
        u""_s,
        u"0"_s,
        u"7"_s,
        u"-7"_s,
        u"+7"_s,
        u"-0"_s,
        u"+0"_s,
        u"007"_s,
        u"000000000007"_s,
        u"-000000000007"_s,
        u"999999999"_s,
        u"1000000000"_s,
        u"-999999999"_s,
        u"-1000000000"_s,
        u"2147483647"_s,
        u"2147483648"_s,
        u"-2147483648"_s,
        u"-2147483649"_s,
        u"4294967295"_s,
        u"4294967296"_s,
        u"99999999999999999999"_s,
        u"-"_s,
        u"+"_s,
        u"--7"_s,
        u"+-7"_s,
        u"7-"_s,
        u" 7"_s,
        u"7 "_s,
        u"\t7\n"_s,
        u"\r\n 12 \r\n"_s,
        u"1 2"_s,
        u"- 7"_s,
        u"0x1F"_s,
        u"1e3"_s,
        u"1.0"_s,
        u"1,000"_s,
        u"seven"_s,
        u"\u00A07"_s,
        u"7\u2003"_s,
        u"\u0663"_s,
        u"\uFF17"_s,
        u"\uFEFF7"_s,
        u"7\u0000"_s,
        u"\u00E97"_s,
        QStringLiteral(u"\U0001F332"),
    };
    return numbers;
}

// What Qt's reader gives for the UTF-8: a U+FEFF that starts it stays.
QString qtText(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QStringView noAttributes(const void *, QLatin1String) { return {}; }

QByteArray answer(const QByteArray &data)
{
    return "<?xml version=\"1.0\"?>\n<ocs><meta><status>ok</status><statuscode>100</statuscode>"
           "</meta><data>" +
           data + "</data></ocs>\n";
}

// A listing of `count` items whose open attributes hold `text`, and one whose first text is
// `text` and whose next children are numbers of every odd form.
QByteArray contentWith(const QByteArray &text, int count = 3)
{
    QByteArray data;
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        data += "<content><id>" + n + "</id><summary>" + text + "</summary><name>" + text + n +
                "</name><plain>ascii " + n + "</plain><score> " + n +
                " </score><downloads>+0000000000" + n + "</downloads><comments>-" + n +
                "</comments><icon width=\"\" height=\"&#x20;4\">" + text + "</icon><tags>" + text +
                ",b</tags></content>";
    }
    return answer(data);
}

} // namespace

class Utf8TextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void numbersReadAsQtReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString &text : oddNumbers()) {
            QTest::addRow("'%s'", qPrintable(text)) << text;
        }
    }

    void numbersReadAsQtReadsThem()
    {
        QFETCH(QString, text);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(intFromUtf8(utf8), QStringView(text).toInt());
        QCOMPARE(uintFromUtf8(utf8), QStringView(text).toUInt());
    }

    void everyShortNumberReadsAsQtReadsIt()
    {
        // Every text of up to four characters from those that decide a number's reading, and
        // random texts of digits of every length around the limits of int and uint.
        const QList<char16_t> alphabet{u'0',  u'1', u'9',      u'-',      u'+',     u' ',
                                       u'\t', u'x', u'\u00A0', u'\u0663', u'\uFF11'};
        QList<QString> texts{QString()};
        for (int length = 1; length <= 4; ++length) {
            QList<QString> longer;
            for (const QString &text : std::as_const(texts)) {
                if (text.size() == length - 1) {
                    for (const char16_t c : alphabet) {
                        longer.append(text + QChar(c));
                    }
                }
            }
            texts += longer;
        }
        QRandomGenerator random(30);
        for (int i = 0; i < 20000; ++i) {
            QString text = random.bounded(3) == 0 ? u"-"_s : QString();
            const int digits = 1 + int(random.bounded(12));
            for (int d = 0; d < digits; ++d) {
                text += QChar(u'0' + random.bounded(10));
            }
            texts.append(text);
        }
        for (const QString &text : std::as_const(texts)) {
            const QByteArray utf8 = text.toUtf8();
            if (intFromUtf8(utf8) != QStringView(text).toInt() ||
                uintFromUtf8(utf8) != QStringView(text).toUInt()) {
                QFAIL(qPrintable(u"read differently: '"_s + text + u'\''));
            }
        }
    }

    void decimalsReadAsQtReadsThem()
    {
        // The forms positions and ratings are sent in, and what lies around them: signs, zeros,
        // points without digits, too many digits, exponents, space, random decimals.
        QList<QString> texts{u"48.1"_s,
                             u"-11.5"_s,
                             u"0.1"_s,
                             u"-0"_s,
                             u"0"_s,
                             u"0.0"_s,
                             u"+1.5"_s,
                             u"1."_s,
                             u".5"_s,
                             u"1.2.3"_s,
                             u"1e5"_s,
                             u" 1.5"_s,
                             u"1.5 "_s,
                             u"-"_s,
                             u"."_s,
                             u""_s,
                             u"nan"_s,
                             u"inf"_s,
                             u"123456789012345"_s,
                             u"1234567890123456"_s,
                             u"0.000000000000001"_s,
                             u"99999999999999.9"_s,
                             u"3.4028235e38"_s,
                             u"1,5"_s};
        QRandomGenerator random(30);
        for (int i = 0; i < 20000; ++i) {
            QString text = random.bounded(3) == 0 ? u"-"_s : QString();
            const int digits = 1 + int(random.bounded(16));
            const int point = int(random.bounded(digits + 1));
            for (int d = 0; d < digits; ++d) {
                if (d == point && d > 0) {
                    text += u'.';
                }
                text += QChar(u'0' + random.bounded(10));
            }
            texts.append(text);
        }
        for (const QString &text : std::as_const(texts)) {
            const double expected = double(QStringView(text).toFloat());
            const double read = floatFromUtf8(text.toUtf8());
            // Bitwise: a zero keeps its sign.
            if (std::memcmp(&expected, &read, sizeof read) != 0) {
                QFAIL(qPrintable(u"read differently: '"_s + text + u'\''));
            }
        }
    }

    void textsConvertAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray("Midnight Glass 7");
        QTest::newRow("latin-1") << QByteArray("\xC3\xA9t\xC3\xA9 \xC3\xBF");
        QTest::newRow("beyond latin-1") << QByteArray("\xE2\x82\xAC 5 \xF0\x9F\x8C\xB2");
        QTest::newRow("U+FEFF first") << QByteArray("\xEF\xBB\xBFlead");
        QTest::newRow("U+FEFF alone") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("U+FEFF later") << QByteArray("a\xEF\xBB\xBF"
                                                    "b");
    }

    void textsConvertAsQtReadsThem()
    {
        QFETCH(QByteArray, utf8);
        const QString expected = qtText(utf8);
        QCOMPARE(stringFromUtf8(utf8), expected);
        std::vector<char16_t> units(size_t(utf8.size()) + 1);
        const qsizetype written = utf16FromUtf8(utf8, units.data());
        QCOMPARE(QStringView(units.data(), written), QStringView(expected));

        // A row sees the same element whichever reader collected its text.
        const bool any = !utf8.isEmpty();
        const Xml::Element fromBytes(QByteArrayView(utf8), any, &noAttributes, nullptr);
        const Xml::Element fromText(QStringView(expected), any, &noAttributes, nullptr);
        QCOMPARE(fromBytes.text(), fromText.text());
        QCOMPARE(fromBytes.string(), fromText.string());
        QCOMPARE(fromBytes.string().isNull(), !any);
        QCOMPARE(fromBytes.string().capacity(), fromBytes.string().size());
        QCOMPARE(fromBytes.toInt(), fromText.toInt());
        QCOMPARE(fromBytes.toUInt(), fromText.toUInt());
    }

    void attributeValuesKeepTheirText_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::newRow("ascii") << QStringList{u"a"_s, u"bc"_s, u""_s, QString()};
        QTest::newRow("latin-1") << QStringList{u"\u00E9t\u00E9"_s, u"\u00FF"_s, u"x"_s};
        QTest::newRow("wide first") << QStringList{u"\u20AC"_s, u"plain"_s, QString()};
        // The values read before the first one beyond Latin-1 keep their places.
        QTest::newRow("wide later") << QStringList{
            u"plain"_s, u"\u00E9"_s, QString(), u""_s, QStringLiteral(u"tree \U0001F332"),
            u"after"_s};
    }

    void attributeValuesKeepTheirText()
    {
        // Read from UTF-8 as the fast reader hands them and from UTF-16 as Qt's reader does, the
        // maps hold the same; so do maps built by hand.
        QFETCH(QStringList, values);
        AttributeReader bytes;
        AttributeReader text;
        AttributeMap byHand;
        QMap<QString, QString> expected;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString key = u"key"_s + QString::number(values.size() - i);
            const QString &value = values.at(i);
            bytes.add(key, QByteArrayView(value.toUtf8()), !value.isEmpty());
            text.add(key, QStringView(value), !value.isEmpty());
            byHand.insert(key, value.isEmpty() ? QString() : value);
            expected.insert(key, value.isEmpty() ? QString() : value);
        }
        const AttributeMap fromBytes = bytes.take();
        const AttributeMap fromText = text.take();
        QCOMPARE(fromBytes.toMap(), expected);
        QCOMPARE(fromText.toMap(), expected);
        QCOMPARE(byHand.toMap(), expected);
        QVERIFY(fromBytes == fromText);
        QVERIFY(fromBytes == byHand);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(fromBytes.value(it.key()), it.value());
            QCOMPARE(fromBytes.value(it.key()).isNull(), it.value().isNull());
        }
        QStringList walked;
        fromBytes.forEachWithPrefix(u"key", [&](QStringView key, QStringView value) {
            walked.append(key.toString() + u'=' + value.toString());
        });
        QCOMPARE(walked.size(), expected.size());

        // A value beyond Latin-1 added to a map of Latin-1 values, and one of Latin-1 to a map
        // that holds one beyond.
        AttributeMap changed = fromBytes;
        changed.insert(u"added"_s, u"\u20AC\u00E9"_s);
        expected.insert(u"added"_s, u"\u20AC\u00E9"_s);
        QCOMPARE(changed.toMap(), expected);
        changed.insert(u"added"_s, u"plain"_s);
        expected.insert(u"added"_s, u"plain"_s);
        QCOMPARE(changed.toMap(), expected);
        QVERIFY(changed != fromBytes);
        QCOMPARE(fromBytes.value(u"added"), QString());
    }

    void listingsReadAlike_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ascii") << contentWith("plain text");
        QTest::newRow("latin-1") << contentWith("\xC3\xA9t\xC3\xA9");
        QTest::newRow("beyond latin-1") << contentWith("\xE2\x82\xAC \xF0\x9F\x8C\xB2");
        QTest::newRow("references") << contentWith("a &amp; b &#x263A; &#233;");
        QTest::newRow("U+FEFF first") << contentWith("\xEF\xBB\xBFlead");
        // Texts that run over the end of one piece of input into the next, some split inside a
        // character's bytes.
        QTest::newRow("texts over pieces") << contentWith(QByteArray("\xC3\xA9").repeated(50000));
        QTest::newRow("texts of four-byte characters over pieces")
            << contentWith(QByteArray("\xF0\x9F\x8C\xB2").repeated(17000) + "x", 5);
        QTest::newRow("a text of one piece each side")
            << contentWith(QByteArray(65536 - 180, 'a') + "\xE2\x82\xAC" + QByteArray(100, 'b'), 1);
        QByteArray categories;
        for (int i = 0; i < 4000; ++i) {
            const QByteArray n = QByteArray::number(i);
            categories += "<category><id> " + n + "</id><name>\xC3\xA9 " + n + "</name></category>";
        }
        QTest::newRow("other records over pieces") << answer(categories);
    }

    void listingsReadAlike()
    {
        QFETCH(QByteArray, body);
        const bool categories = body.contains("<category>");
        const Test::ReaderDifference result = categories ? Test::readerDifference<Category>(body)
                                                         : Test::readerDifference<Content>(body);
        QVERIFY2(result.difference.isEmpty(), qPrintable(result.difference));
        QVERIFY(result.readFast);
    }
};

QTEST_GUILESS_MAIN(Utf8TextTest)
#include "tst_utf8text.moc"
