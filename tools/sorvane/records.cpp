/*
 * Turns library records, a provider and a request's metadata into JSON objects. For a record,
 * recordJson walks the properties of its meta-object, looks each one up in the static table of
 * shapes, and writes it either in the form named there or in the library's own form. Values that
 * are records themselves, or lists of them, lead back into recordJson, so a nested record gets its
 * shape too. The table is the only shared state and is never changed after it is built.
 */
#include "records.h"

#include <Sorvane/achievement.h>
#include <Sorvane/buildservicejob.h>
#include <Sorvane/config.h>
#include <Sorvane/content.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/event.h>
#include <Sorvane/forum.h>
#include <Sorvane/message.h>
#include <Sorvane/metadata.h>
#include <Sorvane/project.h>
#include <Sorvane/provider.h>
#include <Sorvane/recordjson.h>

#include <QDateTime>
#include <QMetaProperty>
#include <QSequentialIterable>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace Sorvane;

namespace SorvaneCli {

// An invalid date and time becomes JSON null rather than an empty text, so a reader can tell a
// missing value by its type.
QJsonValue jsonDateTime(const QDateTime &value)
{
    return value.isValid() ? QJsonValue(value.toString(Qt::ISODate)) : QJsonValue();
}

QJsonValue jsonDate(const QDate &value)
{
    return value.isValid() ? QJsonValue(value.toString(Qt::ISODate)) : QJsonValue();
}

// Gives null for an empty URL, unlike Form::Text below, which gives an empty text.
QJsonValue jsonUrl(const QUrl &value)
{
    return value.isEmpty() ? QJsonValue() : QJsonValue(value.toString());
}

namespace {

// How the program's documents depart from the library's JSON form of a property.
enum class Form {
    Library,  // the library's form
    Omitted,  // not shown: derived from other members, or shown by other commands
    Text,     // a URL (or list of them) as its text, empty when there is none
    Number,   // an enumerator as its number
    Word,     // an enumerator as its name in lower case, the word the protocol uses
    NonEmpty, // a list of texts without the empty ones: providers send an empty "tags" element
              // as often as none, and neither is a tag worth listing
};

// One rule for one property. A property may have several rules, and each that is not Omitted
// writes a member of its own.
struct Member
{
    const char *property;
    Form form;
    /// The member's name when it is not the property's.
    const char *name = nullptr;
};

// A member that no property holds, made from the record.
struct Derived
{
    const char *name;
    // The pointer carries no type: the function casts it to the class whose meta-object stands in
    // the same Shape, so pairing it with another type would be undefined behaviour.
    QJsonValue (*value)(const void *record);
};

// The departures for one record type. The type is recognised by the address of its static
// meta-object, not by its name.
struct Shape
{
    const QMetaObject *type;
    QList<Member> members;
    QList<Derived> derived = {};
};

// Folds three flags into one word, the first that holds winning: a job that is not running but
// completed gives "completed", and one with no flag set gives "unknown".
QJsonValue buildJobStatus(const void *record)
{
    const auto &job = *static_cast<const BuildServiceJob *>(record);
    return job.isRunning()     ? u"running"_s
           : job.isCompleted() ? u"completed"_s
           : job.isFailed()    ? u"failed"_s
                               : u"unknown"_s;
}

QJsonValue configValid(const void *record)
{
    return static_cast<const Config *>(record)->isValid();
}

// Every record not named here is shown in the library's form.
const QList<Shape> &shapes()
{
    // Built once, on the first call, and constant from then on, which is why shapeOf can hand out
    // pointers into it.
    static const QList<Shape> table = {
        {&Content::staticMetaObject,
         {{"videos", Form::Text},
          {"tags", Form::NonEmpty},
          // What the attributes hold, and the downloads that the content command lists itself.
          {"summary", Form::Omitted},
          {"description", Form::Omitted},
          {"changelog", Form::Omitted},
          {"depend", Form::Omitted},
          {"version", Form::Omitted},
          {"author", Form::Omitted},
          {"license", Form::Omitted},
          {"licenseName", Form::Omitted},
          {"detailpage", Form::Omitted},
          {"downloadUrlDescriptions", Form::Omitted},
          {"homePageEntries", Form::Omitted}}},
        {&DownloadDescription::staticMetaObject,
         {{"type", Form::Number}, {"tags", Form::NonEmpty}}},
        {&DownloadItem::staticMetaObject, {{"type", Form::Number}}},
        {&Message::staticMetaObject,
         {{"status", Form::Number}, {"status", Form::Word, "statusName"}}},
        {&Forum::staticMetaObject, {{"icon", Form::Text}}},
        {&Event::staticMetaObject, {{"homepage", Form::Text}}},
        {&Achievement::staticMetaObject,
         {{"image", Form::Text}, {"visibility", Form::Word}, {"type", Form::Word}}},
        {&Project::staticMetaObject,
         {{"requirements", Form::Omitted}, {"extendedAttributes", Form::Omitted}}},
        {&BuildServiceJob::staticMetaObject,
         {{"running", Form::Omitted}, {"completed", Form::Omitted}, {"failed", Form::Omitted}},
         {{"status", &buildJobStatus}}},
        {&Config::staticMetaObject, {}, {{"valid", &configValid}}},
    };
    return table;
}

// Returns null for a type without an entry; recordJson then treats it as having no rules and no
// derived members.
const Shape *shapeOf(const QMetaObject &type)
{
    for (const Shape &shape : shapes()) {
        if (shape.type == &type) {
            return &shape;
        }
    }
    return nullptr;
}

// A list that may hold records; texts, which Qt also walks as sequences, are none.
bool isSequence(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return false;
    default:
        // The answer depends on the type alone, not on the content, so an empty list is still a
        // sequence and ends up as an empty array.
        return QMetaType::canConvert(value.metaType(), QMetaType::fromType<QSequentialIterable>());
    }
}

// The library's form, except that records and lists of records inside it take their shapes.
QJsonValue libraryForm(const QVariant &value)
{
    // Gadgets are the records here. This has to come before the fallback to toJsonValue, or a
    // nested record would miss its entry in the table.
    if (value.metaType().flags() & QMetaType::IsGadget) {
        return recordJson(*value.metaType().metaObject(), value.constData());
    }
    if (isSequence(value)) {
        QJsonArray array;
        // Each element is judged anew, so lists within lists and records within lists are
        // converted at any depth.
        for (const QVariant &element : value.value<QSequentialIterable>()) {
            array.append(libraryForm(element));
        }
        return array;
    }
    return toJsonValue(value);
}

// Converts one property value by its rule. The property itself is needed only for Word, to find
// the names of its enumerators.
QJsonValue inForm(const QMetaProperty &property, const QVariant &value, Form form)
{
    switch (form) {
    // Both leave the switch for the library's form at the end; recordJson skips Omitted members
    // before it gets here.
    case Form::Library:
    case Form::Omitted:
        break;
    case Form::Text:
        if (isSequence(value)) {
            QJsonArray texts;
            for (const QVariant &element : value.value<QSequentialIterable>()) {
                texts.append(element.toUrl().toString());
            }
            return texts;
        }
        return value.toUrl().toString();
    case Form::Number:
        return value.toInt();
    case Form::Word: {
        const char *key = property.enumerator().valueToKey(value.toInt());
        // valueToKey gives null for a number that no enumerator has: an unnamed 7 is then shown as
        // the text "7" instead of being lost.
        return key ? QString::fromLatin1(key).toLower() : QString::number(value.toInt());
    }
    case Form::NonEmpty: {
        QJsonArray texts;
        for (const QString &text : value.toStringList()) {
            if (!text.isEmpty()) {
                texts.append(text);
            }
        }
        return texts;
    }
    }
    return libraryForm(value);
}

} // namespace

// The record must point to an object of exactly the given type, since properties are read through
// the untyped pointer. The template in the header ensures this by taking both from the same T.
QJsonObject recordJson(const QMetaObject &type, const void *record)
{
    const Shape *shape = shapeOf(type);
    QJsonObject object;
    // Starting at propertyOffset covers the properties that the type declares itself and passes
    // over those of a base gadget.
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
        const QMetaProperty property = type.property(i);
        // Properties declared with STORED false are left out, whatever the table says about them.
        if (!property.isStored()) {
            continue;
        }
        const QVariant value = property.readOnGadget(record);
        bool shaped = false;
        // The loop goes on after a match because a property can be listed twice: Message's status
        // yields "status" as a number and "statusName" as a lower-case word.
        for (const Member &member : shape ? shape->members : QList<Member>()) {
            if (qstrcmp(member.property, property.name()) != 0) {
                continue;
            }
            shaped = true;
            if (member.form != Form::Omitted) {
                object.insert(QLatin1StringView(member.name ? member.name : member.property),
                              inForm(property, value, member.form));
            }
        }
        // A property with an Omitted rule also counts as shaped; otherwise it would come back here
        // in the library's form.
        if (!shaped) {
            object.insert(QLatin1StringView(property.name()), libraryForm(value));
        }
    }
    // These come last, so a derived member replaces a property's member of the same name.
    for (const Derived &derived : shape ? shape->derived : QList<Derived>()) {
        object.insert(QLatin1StringView(derived.name), derived.value(record));
    }
    return object;
}

QJsonObject toJson(const Provider &provider)
{
    const std::pair<QString, QString> versions[] = {
        {u"person"_s, provider.personServiceVersion()},
        {u"friend"_s, provider.friendServiceVersion()},
        {u"message"_s, provider.messageServiceVersion()},
        {u"achievement"_s, provider.achievementServiceVersion()},
        {u"activity"_s, provider.activityServiceVersion()},
        {u"content"_s, provider.contentServiceVersion()},
        {u"fan"_s, provider.fanServiceVersion()},
        {u"forum"_s, provider.forumServiceVersion()},
        {u"knowledgebase"_s, provider.knowledgebaseServiceVersion()},
        {u"event"_s, provider.eventServiceVersion()},
        {u"comment"_s, provider.commentServiceVersion()},
        {u"buildservice"_s, provider.buildServiceVersion()},
        {u"config"_s, provider.configServiceVersion()},
        {u"privatedata"_s, provider.privateDataServiceVersion()},
    };
    QJsonObject services;
    for (const auto &[service, version] : versions) {
        // A service without a version is left out, so a provider that names only "content" and
        // "fan" gets an object with just these two members, and one that names none gets an empty
        // object.
        if (!version.isEmpty()) {
            services.insert(service, version);
        }
    }
    return {
        {u"name"_s, provider.name()},
        {u"baseUrl"_s, provider.baseUrl().toString()},
        {u"icon"_s, jsonUrl(provider.icon())},
        {u"registerUrl"_s, provider.getRegisterAccountUrl()},
        {u"services"_s, services},
    };
}

QJsonObject toJson(const Metadata &metadata)
{
    // Indexed by the value of the error enumerator: the order must follow that enum, and a further
    // enumerator would need a text here to keep the index in range.
    static const QString errors[] = {u"success"_s, u"transport"_s, u"status"_s};
    QJsonObject object{
        {u"error"_s, errors[metadata.error()]},   {u"status"_s, metadata.statusString()},
        {u"statusCode"_s, metadata.statusCode()}, {u"message"_s, metadata.message()},
        {u"totalItems"_s, metadata.totalItems()}, {u"itemsPerPage"_s, metadata.itemsPerPage()},
    };
    // Present only when the answer brought an id, so readers of the document have to expect it to
    // be absent.
    if (!metadata.resultingId().isEmpty()) {
        object.insert(u"resultingId"_s, metadata.resultingId());
    }
    return object;
}

} // namespace SorvaneCli
