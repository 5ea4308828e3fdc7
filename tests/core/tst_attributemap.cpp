// The open attribute maps: keys shared by index across the items of a document, the values of
// an item in one text, and the behaviour of a plain sorted map of strings.

#include "attributemap_p.h"
#include "strictsuite.h"

#include <QTest>

using namespace Sorvane::Internal;
using namespace Qt::StringLiterals;

namespace {

// Reads every child of each "item" of the document into one map per item.
QList<AttributeMap> readItems(const QString &document)
{
    QXmlStreamReader xml(document);
    AttributeReader reader;
    QList<AttributeMap> maps;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"item") {
            while (xml.readNextStartElement()) {
                reader.read(xml, xml.name());
            }
            maps.append(reader.take());
        }
    }
    return maps;
}

QMap<QString, QString> plain(std::initializer_list<std::pair<QString, QString>> entries)
{
    QMap<QString, QString> map;
    for (const auto &[key, value] : entries) {
        map.insert(key, value);
    }
    return map;
}

} // namespace

class AttributeMapTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    void itemsKeepTheirOwnEntries()
    {
        // The second item brings names the first did not have, after the first map is taken.
        const auto maps = readItems(QStringLiteral(
            "<r><item><b>2</b><a>1</a><b>3</b></item>"
            "<item><zeta>z</zeta><a>x &amp; y</a><empty/><alpha>q</alpha></item></r>"));
        QCOMPARE(maps.size(), 2);
        QCOMPARE(maps[0].toMap(), plain({{u"a"_s, u"1"_s}, {u"b"_s, u"3"_s}}));
        QCOMPARE(maps[1].toMap(), plain({{u"a"_s, u"x & y"_s},
                                         {u"alpha"_s, u"q"_s},
                                         {u"empty"_s, QString()},
                                         {u"zeta"_s, u"z"_s}}));
        QCOMPARE(maps[1].value(u"alpha"), u"q"_s);
        QVERIFY(maps[1].value(u"empty").isNull());
        QVERIFY(maps[1].value(u"missing").isNull());
        QVERIFY(maps[0].value(u"zeta").isNull());
    }

    void prefixWalkIsInKeyOrder()
    {
        const auto maps =
            readItems(QStringLiteral("<r><item><link2>b</link2><name>n</name><link10>c</link10>"
                                     "<link1>a</link1><lin>x</lin></item></r>"));
        QStringList seen;
        maps.at(0).forEachWithPrefix(u"link", [&](QStringView key, QStringView value) {
            seen.append(key.toString() + u'=' + value.toString());
        });
        QCOMPARE(seen, QStringList({u"link1=a"_s, u"link10=c"_s, u"link2=b"_s}));
    }

    void manyNamesStayInKeyOrder()
    {
        // Past a thousand names in a document the order is found by comparing the names.
        QString document = QStringLiteral("<r><item><b>1</b><a>2</a></item><item>");
        QMap<QString, QString> expected;
        for (int i = 1500; i > 0; --i) {
            const QString name = u"k"_s + QString::number(i);
            document += u'<' + name + u'>' + QString::number(i) + u"</"_s + name + u'>';
            expected.insert(name, QString::number(i));
        }
        document += QStringLiteral("<k7>last</k7></item><item><b>3</b><a>4</a></item></r>");
        expected.insert(u"k7"_s, u"last"_s);
        const auto maps = readItems(document);
        QCOMPARE(maps.size(), 3);
        QCOMPARE(maps[0].toMap(), plain({{u"a"_s, u"2"_s}, {u"b"_s, u"1"_s}}));
        QCOMPARE(maps[1].toMap(), expected);
        // Found by their order, walked in it.
        QStringList walked;
        maps[1].forEachWithPrefix(u"k", [&](QStringView key, QStringView value) {
            QCOMPARE(maps[1].value(key), value);
            walked.append(key.toString());
        });
        QCOMPARE(walked, expected.keys());
        QCOMPARE(maps[2].toMap(), plain({{u"a"_s, u"4"_s}, {u"b"_s, u"3"_s}}));
    }

    void insertReplacesAndAdds()
    {
        auto map = readItems(QStringLiteral("<r><item><b>2</b><d>4</d></item></r>")).at(0);
        const AttributeMap read = map;
        map.insert(u"c"_s, u"3"_s);
        map.insert(u"b"_s, u"two"_s);
        map.insert(u"a"_s, QString());
        QCOMPARE(
            map.toMap(),
            plain({{u"a"_s, QString()}, {u"b"_s, u"two"_s}, {u"c"_s, u"3"_s}, {u"d"_s, u"4"_s}}));
        // The map it was copied from, and the name table they shared, stay as they were.
        QCOMPARE(read.toMap(), plain({{u"b"_s, u"2"_s}, {u"d"_s, u"4"_s}}));
        QVERIFY(read.value(u"c").isNull());
    }

    void equalityComparesEntries()
    {
        const auto maps =
            readItems(QStringLiteral("<r><item><a>1</a><b>2</b></item><item><b>2</b><a>1</a>"
                                     "</item><item><a>1</a><b>3</b></item></r>"));
        AttributeMap built;
        built.insert(u"b"_s, u"2"_s);
        built.insert(u"a"_s, u"1"_s);
        QVERIFY(maps[0] == maps[1]);
        QVERIFY(maps[0] == built);
        QVERIFY(maps[0] != maps[2]);
        QVERIFY(AttributeMap() != built);
        QVERIFY(AttributeMap() == readItems(QStringLiteral("<r><item/></r>")).at(0));
    }
};

QTEST_GUILESS_MAIN(AttributeMapTest)
#include "tst_attributemap.moc"
