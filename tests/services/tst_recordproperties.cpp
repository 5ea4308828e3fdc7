// Every record as Qt's meta-object system sees it, with Qt Core alone: the names of its
// properties, each one written and read back on the record and inside a QVariant, lists of records
// walked as QVariant sequences, and the JSON form that the properties give.

#include "strictsuite.h"
#include <Sorvane/accountbalance.h>
#include <Sorvane/achievement.h>
#include <Sorvane/activity.h>
#include <Sorvane/buildservice.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/buildservicejoboutput.h>
#include <Sorvane/category.h>
#include <Sorvane/comment.h>
#include <Sorvane/config.h>
#include <Sorvane/content.h>
#include <Sorvane/distribution.h>
#include <Sorvane/downloaddescription.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/event.h>
#include <Sorvane/folder.h>
#include <Sorvane/forum.h>
#include <Sorvane/homepageentry.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/icon.h>
#include <Sorvane/knowledgebaseentry.h>
#include <Sorvane/license.h>
#include <Sorvane/message.h>
#include <Sorvane/metadata.h>
#include <Sorvane/person.h>
#include <Sorvane/privatedata.h>
#include <Sorvane/project.h>
#include <Sorvane/publisher.h>
#include <Sorvane/publisherfield.h>
#include <Sorvane/recordjson.h>
#include <Sorvane/remoteaccount.h>
#include <Sorvane/target.h>
#include <Sorvane/topic.h>

#include <QFile>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QSequentialIterable>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace Sorvane;

// The test table carries each record type as a meta-object pointer, so addColumn() and QFETCH need
// this pointer type declared to the meta-type system. The macro specialises a Qt template and has
// to stay outside any namespace.
Q_DECLARE_METATYPE(const QMetaObject *)

namespace {

template<class T> QMetaType listOf() { return QMetaType::fromType<QList<T>>(); }

// A value of a property's type that differs from the default one, so that a write shows.
QVariant sample(const QMetaProperty &property)
{
    const QMetaType type = property.metaType();
    // Enumerations go first because their type ids are none of the built-in ones in the switch
    // below.
    if (property.isEnumType()) {
        QVariant value(type);
        // value() takes an index, so keyCount() - 1 picks the enumerator declared last. This only
        // works as a sample while the property's default is a different enumerator;
        // readAfterWrite() checks that before it writes.
        const int last = property.enumerator().value(property.enumerator().keyCount() - 1);
        // Writes the number straight into the storage of a variant that already has the
        // enumeration's type. A variant holding a plain int would not have the same type as the
        // value read back from the property.
        QMetaType::convert(QMetaType::fromType<int>(), &last, type, value.data());
        return value;
    }
    switch (type.id()) {
    case QMetaType::QString:
        // The property's name is part of the text, so two text properties of one record get
        // different values, such as "text of id" and "text of name". A setter that stores into the
        // wrong text field then shows up.
        return QString(u"text of "_s + QString::fromLatin1(property.name()));
    case QMetaType::Int:
        return 7;
    case QMetaType::UInt:
        // Larger than the largest int, 2147483647, so the value needs the full unsigned range.
        return 4000000000u;
    case QMetaType::Double:
        // Has an exact binary form, so it can be compared for equality after the round trip.
        return 47.25;
    case QMetaType::Bool:
        return true;
    case QMetaType::QDate:
        return QDate(2024, 5, 6);
    case QMetaType::QDateTime:
        // The offset is in seconds: 7200 is two hours east of UTC. A fixed offset keeps the value
        // independent of the machine's time zone.
        return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone(7200));
    case QMetaType::QUrl:
        return QUrl(u"https://store.invalid/"_s + QString::fromLatin1(property.name()));
    case QMetaType::QStringList:
        // The null string in the middle has to keep its place, so dropping empty entries would
        // change the list.
        return QStringList{u"first"_s, QString(), u"third"_s};
    case QMetaType::QVariant:
        // A property declared as QVariant hands out its content directly, so the sample is the
        // string list itself and not a variant inside a variant.
        return QVariant(QStringList{u"reached"_s});
    default:
        break;
    }
    // A nested record gets only its first property set, by a recursive call, which is enough to
    // differ from a default one. For an activity's person that is the id, set to "text of id". The
    // recursion ends at the first property that is not itself a record, so a record whose first
    // property has its own type would never end it.
    if (type.flags() & QMetaType::IsGadget) {
        QVariant record(type);
        const QMetaProperty first = type.metaObject()->property(0);
        first.writeOnGadget(record.data(), sample(first));
        return record;
    }
    // These list types get their ids at run time and cannot be case labels, so they are compared
    // as QMetaType objects. A record with a list property of another element type needs its own
    // branch here.
    if (type == listOf<Comment>()) {
        Comment answer;
        answer.setId(u"answer"_s);
        return QVariant::fromValue(QList<Comment>{answer});
    }
    if (type == listOf<Forum>()) {
        Forum child;
        child.setId(u"child"_s);
        return QVariant::fromValue(QList<Forum>{child, child});
    }
    if (type == listOf<Icon>()) {
        Icon icon;
        icon.setWidth(16);
        return QVariant::fromValue(QList<Icon>{icon});
    }
    if (type == listOf<QUrl>()) {
        return QVariant::fromValue(QList<QUrl>{QUrl(u"https://store.invalid/clip"_s)});
    }
    if (type == QMetaType::fromType<QList<std::pair<QByteArray, QByteArray>>>()) {
        return QVariant::fromValue(
            QList<std::pair<QByteArray, QByteArray>>{{"Content-Type", "text/xml"}});
    }
    // Reached when a record gains a property of a type not handled above. The message names the
    // type, and the invalid variant makes readAfterWrite() fail on that property.
    qWarning() << "no sample for" << type.name();
    return {};
}

} // namespace

// Three of the tests run once per record type, over the table that records() fills; they know a
// type only by its meta-object and look up its meta type by class name. The remaining tests use
// concrete records to check derived properties, the loaded libraries and the JSON conversion.
class RecordPropertiesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every row of a table too, not just once per test function.
    void init() { Sorvane::Test::failOnUnexpectedWarnings(); }

    // Qt Test pairs a test with its table by the _data suffix, so each test that walks the records
    // needs its own slot, even though all three forward to the same function.
    void propertyNames_data() { records(); }
    void propertyNames();
    void readAfterWrite_data() { records(); }
    void readAfterWrite();
    void listsInVariants_data() { records(); }
    void listsInVariants();
    void derivedProperties();
    void qtCoreAlone();

    void jsonValues_data();
    void jsonValues();
    void jsonOfRecords();
    void jsonLeavesOutSecrets();

private:
    /// Every record type with the names of its properties and of those it only reads.
    static void records();
};

// Adds one row per record type, named after its class. Both name lists have to follow the order in
// which the record declares its properties, because propertyNames() compares them as ordered
// lists. A property added to a record, renamed or moved has to be changed here as well.
void RecordPropertiesTest::records()
{
    QTest::addColumn<const QMetaObject *>("type");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("readOnly");

    // Splitting an empty string gives a list with one empty entry, so the read-only names skip
    // empty parts; otherwise a record without read-only properties would be expected to have one
    // with no name. The full list keeps empty parts, so a doubled space in it makes
    // propertyNames() fail.
    const auto row = [](const QMetaObject &type, const QString &names, const QString &readOnly) {
        QTest::newRow(type.className())
            << &type << names.split(u' ') << readOnly.split(u' ', Qt::SkipEmptyParts);
    };
    row(AccountBalance::staticMetaObject, u"balance currency"_s, {});
    row(Config::staticMetaObject, u"version website host contact ssl"_s, {});
    // The only property here is read-only, so the tests that write have nothing to set on this
    // record and work with a default one.
    row(PrivateData::staticMetaObject, u"keys"_s, u"keys"_s);
    row(BuildService::staticMetaObject, u"id name url targets"_s, u"targets"_s);
    // The three read-only flags follow from status; derivedProperties() checks them for one status
    // value.
    row(BuildServiceJob::staticMetaObject,
        u"id name running completed failed status progress projectId target buildServiceId url "
        u"message"_s,
        u"running completed failed"_s);
    row(BuildServiceJobOutput::staticMetaObject, u"output"_s, {});
    row(Project::staticMetaObject,
        u"id name version license url summary description developers requirements specFile "
        u"extendedAttributes"_s,
        u"extendedAttributes"_s);
    row(Publisher::staticMetaObject, u"id name url fields targets"_s, u"fields targets"_s);
    row(Field::staticMetaObject, u"type name fieldsize required options"_s, {});
    row(Target::staticMetaObject, u"id name"_s, {});
    row(PublisherField::staticMetaObject, u"name type data"_s, {});
    row(RemoteAccount::staticMetaObject, u"id type remoteServiceId data login password"_s, {});
    row(Achievement::staticMetaObject,
        u"id contentId name description explanation points image dependencies visibility type "
        u"options steps progress"_s,
        {});
    row(Event::staticMetaObject,
        u"id name description user startDate endDate latitude longitude homepage country city "
        u"extendedAttributes"_s,
        u"extendedAttributes"_s);
    row(Forum::staticMetaObject, u"id name description date icon childCount topics children"_s, {});
    row(Topic::staticMetaObject, u"id forumId user date subject content comments"_s, {});
    row(Category::staticMetaObject, u"id name displayName"_s, {});
    row(Comment::staticMetaObject, u"id subject text childCount user date score children"_s, {});
    // The properties from attributes onwards have no setter. derivedProperties() fills a content
    // through addAttribute() and reads several of them back.
    row(Content::staticMetaObject,
        u"id name downloads numberOfComments rating created updated icons videos tags "
        u"attributes summary description changelog depend version author license licenseName "
        u"detailpage downloadUrlDescriptions homePageEntries"_s,
        u"attributes summary description changelog depend version author license licenseName "
        u"detailpage downloadUrlDescriptions homePageEntries"_s);
    row(Distribution::staticMetaObject, u"id name"_s, {});
    row(DownloadDescription::staticMetaObject,
        u"id type hasPrice category name link distributionType priceReason priceAmount "
        u"gpgFingerprint gpgSignature packageName repository size tags"_s,
        {});
    row(DownloadItem::staticMetaObject,
        u"url mimeType packageName packageRepository gpgFingerprint gpgSignature type"_s, {});
    row(HomePageEntry::staticMetaObject, u"type url"_s, {});
    row(HomePageType::staticMetaObject, u"id name"_s, {});
    row(Icon::staticMetaObject, u"url width height"_s, {});
    row(KnowledgeBaseEntry::staticMetaObject,
        u"id contentId user status changed name description answer comments detailPage "
        u"extendedAttributes"_s,
        u"extendedAttributes"_s);
    row(License::staticMetaObject, u"id name url"_s, {});
    row(Activity::staticMetaObject, u"id associatedPerson timestamp message link"_s, {});
    row(Folder::staticMetaObject, u"id name messageCount type"_s, {});
    row(Message::staticMetaObject, u"id from to sent status subject body"_s, {});
    row(Person::staticMetaObject,
        u"id firstName lastName birthday country latitude longitude avatarUrl homepage city "
        u"extendedAttributes"_s,
        u"extendedAttributes"_s);
    row(Metadata::staticMetaObject,
        u"error statusString statusCode message totalItems itemsPerPage resultingId headers "
        u"fromCache"_s,
        {});
}

void RecordPropertiesTest::propertyNames()
{
    QFETCH(const QMetaObject *, type);
    QFETCH(QStringList, names);
    QFETCH(QStringList, readOnly);

    QStringList found;
    QStringList foundReadOnly;
    // Starts at the record's own properties, so those of a base class would not be counted.
    for (int i = type->propertyOffset(); i < type->propertyCount(); ++i) {
        const QMetaProperty property = type->property(i);
        found.append(QString::fromLatin1(property.name()));
        QVERIFY2(property.isReadable(), property.name());
        QVERIFY2(property.metaType().isValid(), property.name());
        if (!property.isWritable()) {
            foundReadOnly.append(found.last());
        }
    }
    // Compares order as well as content, so a missing, additional or moved property fails.
    QCOMPARE(found, names);
    QCOMPARE(foundReadOnly, readOnly);
    // The record's own meta type leads back to the same meta-object, as QML and QVariant find it.
    const QMetaType record = QMetaType::fromName(QByteArray(type->className()));
    // The lookup by name succeeds only for a type registered under exactly its class name. The
    // other two table tests build their records through the same lookup.
    QVERIFY(record.isValid());
    QCOMPARE(record.metaObject(), type);
}

// Works on a default record made from its meta type alone. The properties are written one after
// another into the same record, so that by the end it holds a sample in each writable one.
void RecordPropertiesTest::readAfterWrite()
{
    QFETCH(const QMetaObject *, type);
    QFETCH(QStringList, readOnly);

    const QMetaType recordType = QMetaType::fromName(QByteArray(type->className()));
    QVariant record(recordType);
    for (int i = type->propertyOffset(); i < type->propertyCount(); ++i) {
        const QMetaProperty property = type->property(i);
        if (!property.isWritable()) {
            continue;
        }
        const QVariant value = sample(property);
        QVERIFY2(value.isValid(), property.name());
        // If the property already held the sample, reading it back would prove nothing. This also
        // catches an earlier write that spilled over: if setting an icon's width also set its
        // height, the height would already be 7 here.
        QVERIFY2(property.readOnGadget(record.constData()) != value, property.name());
        // A copy shares the record's data until the write: the write must not reach it.
        const QVariant before = record;
        // The non-const data() gives this variant a record object of its own, apart from the one
        // in the copy. What is left to test is the data the two records share inside, which the
        // setter has to detach before it changes anything.
        QVERIFY2(property.writeOnGadget(record.data(), value), property.name());
        QCOMPARE(property.readOnGadget(record.constData()), value);
        QVERIFY2(property.readOnGadget(before.constData()) != value, property.name());
    }
    // Every write went to its own field: read all of them again at the end.
    for (int i = type->propertyOffset(); i < type->propertyCount(); ++i) {
        const QMetaProperty property = type->property(i);
        if (property.isWritable()) {
            // sample() builds the same value for the same property on each call, so the expected
            // values need not be kept from the first loop.
            QCOMPARE(property.readOnGadget(record.constData()), sample(property));
        }
    }
    // Holds when at least one property is writable. PrivateData has one property and one read-only
    // name, so 1 < 1 is false and the check is skipped: its record is still equal to a default
    // one.
    if (readOnly.size() < type->propertyCount()) {
        QVERIFY(record != QVariant(recordType));
    }
}

// Builds a list of records with nothing but type names and variants, the way generic code that
// does not know the record type would, and reads its elements back in order.
void RecordPropertiesTest::listsInVariants()
{
    QFETCH(const QMetaObject *, type);

    const QMetaType recordType = QMetaType::fromName(QByteArray(type->className()));
    const QMetaType listType =
        QMetaType::fromName(QByteArray("QList<" + QByteArray(type->className()) + '>'));
    // The list has to be registered under its spelled-out name, QList< followed by the qualified
    // class name, separately from the record itself.
    QVERIFY2(listType.isValid(), type->className());
    QVERIFY(QMetaType::canConvert(listType, QMetaType::fromType<QSequentialIterable>()));

    QVariant record(recordType);
    const QMetaProperty first = type->property(type->propertyOffset());
    // Sets the first element apart from the default one behind it, so swapped elements would be
    // noticed. With a read-only first property both elements stay equal.
    if (first.isWritable()) {
        first.writeOnGadget(record.data(), sample(first));
    }
    QVariant list(listType);
    // A view refers to the list stored inside the variant, so addValue() appends to that list. The
    // checks below ask the variant for a new iterable each time and so see what really arrived in
    // it.
    QSequentialIterable elements = list.view<QSequentialIterable>();
    elements.addValue(record);
    elements.addValue(QVariant(recordType));
    QCOMPARE(list.value<QSequentialIterable>().size(), 2);
    QCOMPARE(list.value<QSequentialIterable>().at(0), record);
    QCOMPARE(list.value<QSequentialIterable>().at(1), QVariant(recordType));
}

// Covers read-only properties, which readAfterWrite() skips: the source data is set through the
// ordinary setters, and the property has to agree with the record's own getter or with a known
// value.
void RecordPropertiesTest::derivedProperties()
{
    Content content;
    content.addAttribute(u"summary"_s, u"A short one"_s);
    content.addAttribute(u"downloadlink1"_s, u"https://store.invalid/get/1"_s);
    content.addAttribute(u"homepage1"_s, u"https://store.invalid/home"_s);
    content.addAttribute(u"homepagetype1"_s, u"Blog"_s);
    const QVariant item = QVariant::fromValue(content);
    const QMetaObject &type = Content::staticMetaObject;
    // An unknown name gives index -1, an invalid property and then an invalid variant, so a
    // misspelt name shows up as an empty value in the comparison and not as a crash.
    const auto read = [&](const char *name) {
        return type.property(type.indexOfProperty(name)).readOnGadget(item.constData());
    };
    QCOMPARE(read("summary").toString(), u"A short one"_s);
    using Attributes = QMap<QString, QString>;
    // The alias is needed because the comma in QMap<QString, QString> would split the macro's
    // argument.
    QCOMPARE(read("attributes").value<Attributes>(), content.attributes());
    QCOMPARE(read("downloadUrlDescriptions").value<QList<DownloadDescription>>(),
             content.downloadUrlDescriptions());
    QCOMPARE(read("homePageEntries").value<QList<HomePageEntry>>(), content.homePageEntries());

    BuildServiceJob job;
    job.setStatus(2);
    const QVariant running = QVariant::fromValue(job);
    const QMetaObject &jobType = BuildServiceJob::staticMetaObject;
    // std::pair deduces const char * for the names, which gives the three pairs one common type
    // although the literals differ in length; the list could not be formed otherwise. Status 2
    // means completed and neither of the other two.
    for (const auto &[name, expected] :
         {std::pair{"running", false}, std::pair{"completed", true}, std::pair{"failed", false}}) {
        QCOMPARE(jobType.property(jobType.indexOfProperty(name))
                     .readOnGadget(running.constData())
                     .toBool(),
                 expected);
    }
}

void RecordPropertiesTest::qtCoreAlone()
{
    // The properties above were read with no QML engine and no QML library in the process.
    QFile maps(u"/proc/self/maps"_s);
    // The list of mapped files comes from Linux's /proc, so on a system without it the test fails
    // here.
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // Shows that the Qt libraries appear in the list under this name. Without it, the two negative
    // checks below would also pass in a statically linked program, where there are no such names
    // to find.
    QVERIFY(mapped.contains("libQt6Core"));
    QVERIFY(!mapped.contains("libQt6Qml"));
    QVERIFY(!mapped.contains("libQt6Gui"));
}

// Each row pairs a variant with the exact compact JSON text expected for it. Missing dates,
// date-times and URLs become null, while a null string becomes an empty text.
void RecordPropertiesTest::jsonValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("text") << QVariant(u"Dusk"_s) << QByteArray("\"Dusk\"");
    QTest::newRow("empty text") << QVariant(QString()) << QByteArray("\"\"");
    QTest::newRow("int") << QVariant(-3) << QByteArray("-3");
    // Passing through a signed int would turn this value into -1.
    QTest::newRow("uint, every bit") << QVariant(0xffffffffu) << QByteArray("4294967295");
    QTest::newRow("double") << QVariant(0.25) << QByteArray("0.25");
    QTest::newRow("bool") << QVariant(true) << QByteArray("true");
    // -9000 seconds are two and a half hours west of UTC, written as -02:30. The 500 milliseconds
    // do not appear in the text.
    QTest::newRow("date-time with offset")
        << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 500), QTimeZone(-9000)))
        << QByteArray("\"2024-05-06T07:08:09-02:30\"");
    QTest::newRow("date-time in UTC")
        << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC))
        << QByteArray("\"2024-05-06T07:08:09Z\"");
    QTest::newRow("no date-time") << QVariant(QDateTime()) << QByteArray("null");
    QTest::newRow("date") << QVariant(QDate(1990, 6, 15)) << QByteArray("\"1990-06-15\"");
    QTest::newRow("no date") << QVariant(QDate()) << QByteArray("null");
    // The space stays as it is and is not written as %20.
    QTest::newRow("URL") << QVariant(QUrl(u"https://store.invalid/a b"_s))
                         << QByteArray("\"https://store.invalid/a b\"");
    QTest::newRow("no URL") << QVariant(QUrl()) << QByteArray("null");
    // The empty URL keeps its place in the array as null, so positions still match the list.
    QTest::newRow("URLs") << QVariant::fromValue(
                                 QList<QUrl>{QUrl(u"https://store.invalid/"_s), QUrl()})
                          << QByteArray("[\"https://store.invalid/\",null]");
    QTest::newRow("texts") << QVariant(QStringList{u"a"_s, QString()})
                           << QByteArray("[\"a\",\"\"]");
    QTest::newRow("map") << QVariant::fromValue(
                                QMap<QString, QString>{{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}})
                         << QByteArray("{\"a\":\"1\",\"b\":\"2\"}");
    QTest::newRow("enumerator") << QVariant::fromValue(Achievement::NamedSteps)
                                << QByteArray("\"NamedSteps\"");
    // Status has no enumerator for 7, so there is no name to write and the number itself is kept.
    QTest::newRow("number of no enumerator")
        << QVariant::fromValue(Message::Status(7)) << QByteArray("7");
    // Each pair becomes an array of two texts. Unlike an object, this form can keep the order of
    // the headers and names that occur more than once.
    QTest::newRow("header lines") << QVariant::fromValue(QList<std::pair<QByteArray, QByteArray>>{
                                         {"ETag", "\"x\""}})
                                  << QByteArray("[[\"ETag\",\"\\\"x\\\"\"]]");
    QTest::newRow("record") << QVariant::fromValue(Target{u"deb-12"_s, u"Loom 12"_s})
                            << QByteArray("{\"id\":\"deb-12\",\"name\":\"Loom 12\"}");
    // A default record keeps its keys with empty texts and does not shrink to null or an empty
    // object.
    QTest::newRow("records") << QVariant::fromValue(QList<Target>{{u"a"_s, u"A"_s}, {}})
                             << QByteArray(
                                    "[{\"id\":\"a\",\"name\":\"A\"},{\"id\":\"\",\"name\":\"\"}]");
    QTest::newRow("nothing") << QVariant() << QByteArray("null");
}

void RecordPropertiesTest::jsonValues()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, json);

    const QJsonValue converted = toJsonValue(value);
    // A JSON document holds an array or an object but not a bare value, so the value is wrapped in
    // an array and the brackets are cut off again: -3 is written as [-3], chopped(1) leaves [-3
    // and mid(1) leaves -3.
    const QByteArray written =
        QJsonDocument(QJsonArray{converted}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    QCOMPARE(written, json);
}

void RecordPropertiesTest::jsonOfRecords()
{
    Forum child;
    child.setId(u"12"_s);
    child.setDate(QDateTime(QDate(2023, 2, 1), QTime(11, 0), Qt::UTC));
    Forum forum;
    forum.setId(u"7"_s);
    forum.setName(u"Cursors"_s);
    forum.setChildCount(1);
    forum.setChildren({child});
    const QJsonObject object = toJson(forum);
    // QJsonObject returns its keys sorted, so this order differs from the one in records().
    // Properties that were not set, such as description and topics, are there too.
    QCOMPARE(object.keys(),
             (QStringList{u"childCount"_s, u"children"_s, u"date"_s, u"description"_s, u"icon"_s,
                          u"id"_s, u"name"_s, u"topics"_s}));
    QCOMPARE(object.value(u"name"_s).toString(), u"Cursors"_s);
    // A key that is absent would give an undefined value, which is not equal to the null one of
    // QJsonValue(). This therefore checks that the key is present and holds null.
    QCOMPARE(object.value(u"icon"_s), QJsonValue());
    QCOMPARE(object.value(u"date"_s), QJsonValue());
    const QJsonObject nested = object.value(u"children"_s).toArray().at(0).toObject();
    QCOMPARE(nested.value(u"id"_s).toString(), u"12"_s);
    QCOMPARE(nested.value(u"date"_s).toString(), u"2023-02-01T11:00:00Z"_s);
    QCOMPARE(nested.value(u"children"_s).toArray(), QJsonArray());

    Achievement achievement;
    achievement.setType(Achievement::Set);
    achievement.setProgress(QStringList{u"dawn"_s, u"dusk"_s});
    const QJsonObject achieved = toJson(achievement);
    QCOMPARE(achieved.value(u"type"_s).toString(), u"Set"_s);
    // The visibility was not set above, so this is the name of the default enumerator.
    QCOMPARE(achieved.value(u"visibility"_s).toString(), u"Visible"_s);
    QCOMPARE(achieved.value(u"progress"_s).toArray(), (QJsonArray{u"dawn"_s, u"dusk"_s}));

    Activity activity;
    Person person;
    person.setId(u"kaiaw"_s);
    person.addExtendedAttribute(u"company"_s, u"Nightlight Studio"_s);
    activity.setAssociatedPerson(person);
    const QJsonObject who = toJson(activity).value(u"associatedPerson"_s).toObject();
    QCOMPARE(who.value(u"id"_s).toString(), u"kaiaw"_s);
    // Goes two levels down: the person is an object inside the activity, and its attribute map is
    // an object inside the person.
    QCOMPARE(who.value(u"extendedAttributes"_s).toObject().value(u"company"_s).toString(),
             u"Nightlight Studio"_s);

    // A list of records converts to an array, and default records in it still have all their keys.
    const QJsonArray list = toJson(QList<Category>{Category(), Category()});
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).toObject().keys(), (QStringList{u"displayName"_s, u"id"_s, u"name"_s}));
}

void RecordPropertiesTest::jsonLeavesOutSecrets()
{
    RemoteAccount account;
    account.setLogin(u"builds"_s);
    account.setPassword(u"not for logs"_s);
    const QJsonObject object = toJson(account);
    QCOMPARE(object.value(u"login"_s).toString(), u"builds"_s);
    QVERIFY(!object.contains(u"password"_s));
    // Searches the whole text and not just one key, so the password would also be found under
    // another name.
    QVERIFY(!QJsonDocument(object).toJson().contains("not for logs"));
    // The property itself stays readable: QML and the meta-object see the field.
    const QMetaObject &type = RemoteAccount::staticMetaObject;
    // Reads from a plain pointer to the record; readOnGadget() needs no variant around it.
    QCOMPARE(type.property(type.indexOfProperty("password")).readOnGadget(&account).toString(),
             u"not for logs"_s);
}

// Runs the tests under a QCoreApplication, in keeping with qtCoreAlone(), which fails as soon as
// the Gui library is loaded.
QTEST_GUILESS_MAIN(RecordPropertiesTest)
#include "tst_recordproperties.moc"
