/*
 * Holds the data behind Achievement, builds one from XML and translates its two enums to and from
 * the protocol's words. Both directions of a translation use the same word table, and the public
 * static functions share it with the XML hooks. parseXml() passes a field table to
 * Xml::readFields(); lists, enum words and progress go through hooks that write to the same
 * private record. The progress hook depends on the type stored in that record, so the order of
 * elements in the document matters.
 */
#include "achievement.h"
#include "record_p.h"
#include "recordreader_p.h"

#include <QStringList>

namespace Sorvane {

namespace {

// The OCS words, indexed by the enumerators' values.
constexpr QStringView typeWords[] = {u"flowing", u"stepped", u"namedsteps", u"set"};
// The order must follow Achievement::Visibility: "secret" stands at index 2 because Secret is 2.
// Reordering either side alone would change the meaning of what is read and sent.
constexpr QStringView visibilityWords[] = {u"visible", u"dependents", u"secret"};

// The value of a word; the first value for any text that is not one of them.
template<typename Enum, std::size_t Size>
Enum valueOfWord(const QStringView (&words)[Size], QStringView text)
{
    // The match is exact and case-sensitive: in typeWords, "namedsteps" is found at index 2 and
    // gives NamedSteps, while "NamedSteps" matches nothing and ends as Flowing.
    for (std::size_t value = 0; value < Size; ++value) {
        if (words[value] == text) {
            return Enum(value);
        }
    }
    return Enum(0);
}

template<std::size_t Size> QString wordOfValue(const QStringView (&words)[Size], int value)
{
    // The enums have a fixed int type, so a cast can put any number in here and the index is
    // checked at both ends. With the four type words, 3 gives "set", while 4 and -1 give an empty
    // string.
    return value >= 0 && std::size_t(value) < Size ? words[value].toString() : QString();
}

// The texts of the `item` elements up to the end tag `element`, in document order.
QStringList readTexts(QXmlStreamReader &xml, QStringView element, QStringView item)
{
    QStringList texts;
    Xml::readRecord(xml, element, [&](QStringView name) {
        if (name == item) {
            texts.append(Internal::readCompactText(xml));
        }
    });
    return texts;
}

} // namespace

// The defaults of type and visibility are the zero enumerators, the same values that valueOfWord()
// falls back to, so a missing word and an unknown one read alike.
class AchievementPrivate : public QSharedData
{
public:
    QString id;
    QString contentId;
    QString name;
    QString description;
    QString explanation;
    int points = 0;
    QUrl image;
    QList<QString> dependencies;
    Achievement::Visibility visibility = Achievement::Visible;
    Achievement::Type type = Achievement::Flowing;
    QList<QString> options;
    int steps = 0;
    // A variant, because its content follows the type: float, int, string or string list. It
    // starts invalid, which tells "no progress given" apart from a progress of 0.
    QVariant progress;

    SORVANE_RECORD_FIELDS(id, contentId, name, description, explanation, points, image,
                          dependencies, visibility, type, options, steps, progress)
};

SORVANE_DEFINE_RECORD(Achievement)

namespace {

void readDependencies(QXmlStreamReader &xml, AchievementPrivate &record)
{
    // Assigns the whole list, so a repeated "dependencies" element would replace the earlier ids
    // instead of adding to them.
    record.dependencies = readTexts(xml, u"dependencies", u"achievement_id");
}

void readOptions(QXmlStreamReader &xml, AchievementPrivate &record)
{
    record.options = readTexts(xml, u"options", u"option");
}

void readVisibility(const Xml::Element &element, AchievementPrivate &record)
{
    record.visibility = valueOfWord<Achievement::Visibility>(visibilityWords, element.text());
}

void readType(const Xml::Element &element, AchievementPrivate &record)
{
    // readProgress() looks at this value, so it has to be stored before the "progress" element is
    // reached.
    record.type = valueOfWord<Achievement::Type>(typeWords, element.text());
}

// By the type read so far: servers send the type first, and progress met before it is read as
// Flowing.
void readProgress(QXmlStreamReader &xml, AchievementPrivate &record)
{
    switch (record.type) {
    case Achievement::Stepped:
        record.progress = Xml::readInt(xml);
        return;
    case Achievement::NamedSteps:
        record.progress = Internal::readCompactText(xml);
        return;
    case Achievement::Set:
        // Stored as a QStringList, the exact type that progressFields() tests for when it sends
        // progress as indexed fields.
        record.progress = readTexts(xml, u"progress", u"reached");
        return;
    case Achievement::Flowing:
        break;
    }
    // Text that is not a number gives 0, since toFloat() returns 0 on failure; the variant is then
    // valid and holds a float.
    record.progress = Xml::withElementText(xml, [](QStringView text) { return text.toFloat(); });
}

} // namespace

Achievement::Type Achievement::stringToAchievementType(const QString &achievementType)
{
    return valueOfWord<Type>(typeWords, achievementType);
}

// The unscoped enum converts to int here, which lets wordOfValue() check its range before it
// indexes the table.
QString Achievement::achievementTypeToString(Type type) { return wordOfValue(typeWords, type); }

Achievement::Visibility
Achievement::stringToAchievementVisibility(const QString &achievementVisibility)
{
    return valueOfWord<Visibility>(visibilityWords, achievementVisibility);
}

QString Achievement::achievementVisibilityToString(Visibility visibility)
{
    return wordOfValue(visibilityWords, visibility);
}

SORVANE_RECORD_FIELD(Achievement, QString, id, setId)
SORVANE_RECORD_FIELD(Achievement, QString, contentId, setContentId)
SORVANE_RECORD_FIELD(Achievement, QString, name, setName)
SORVANE_RECORD_FIELD(Achievement, QString, description, setDescription)
SORVANE_RECORD_FIELD(Achievement, QString, explanation, setExplanation)
SORVANE_RECORD_FIELD(Achievement, int, points, setPoints)
SORVANE_RECORD_FIELD(Achievement, QUrl, image, setImage)
SORVANE_RECORD_FIELD(Achievement, QList<QString>, dependencies, setDependencies)
SORVANE_RECORD_FIELD(Achievement, Achievement::Visibility, visibility, setVisibility)
SORVANE_RECORD_FIELD(Achievement, Achievement::Type, type, setType)
SORVANE_RECORD_FIELD(Achievement, QList<QString>, options, setOptions)
SORVANE_RECORD_FIELD(Achievement, int, steps, setSteps)
SORVANE_RECORD_FIELD(Achievement, QVariant, progress, setProgress)

void Achievement::addDependency(const QString &dependency) { d->dependencies.append(dependency); }
void Achievement::removeDependency(const QString &dependency)
{
    // Removes one entry at most: from "a", "b", "a", removing "a" leaves "b", "a". An id that is
    // not listed changes nothing.
    d->dependencies.removeOne(dependency);
}
void Achievement::addOption(const QString &option) { d->options.append(option); }
void Achievement::removeOption(const QString &option) { d->options.removeOne(option); }
bool Achievement::isValid() const { return !d->id.isEmpty(); }

QStringList Achievement::Parser::xmlElement() const { return {QStringLiteral("achievement")}; }

Achievement Achievement::Parser::parseXml(QXmlStreamReader &xml)
{
    // "progress" needs a hook that gets the reader, not just the element's text, because the
    // progress of a Set consists of nested "reached" elements.
    static const Xml::FieldTable<AchievementPrivate> fields = {
        Xml::field<&AchievementPrivate::id>("id"),
        Xml::field<&AchievementPrivate::contentId>("content_id"),
        Xml::field<&AchievementPrivate::name>("name"),
        Xml::field<&AchievementPrivate::description>("description"),
        Xml::field<&AchievementPrivate::explanation>("explanation"),
        Xml::field<&AchievementPrivate::points>("points"),
        Xml::field<&AchievementPrivate::image>("image"),
        Xml::hook<AchievementPrivate>("dependencies", &readDependencies),
        Xml::textHook<AchievementPrivate>("visibility", &readVisibility),
        Xml::textHook<AchievementPrivate>("type", &readType),
        Xml::hook<AchievementPrivate>("options", &readOptions),
        Xml::field<&AchievementPrivate::steps>("steps"),
        Xml::hook<AchievementPrivate>("progress", &readProgress),
    };
    Achievement achievement;
    // The end tag can be a fixed name because xmlElement() lists "achievement" alone.
    Xml::readFields(xml, u"achievement", *achievement.d, fields);
    return achievement;
}

} // namespace Sorvane
