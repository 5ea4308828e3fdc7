#include "achievement.h"
#include "record_p.h"
#include "recordreader_p.h"

#include <QStringList>

namespace Sorvane {

namespace {

// The OCS words, indexed by the enumerators' values.
constexpr QStringView typeWords[] = {u"flowing", u"stepped", u"namedsteps", u"set"};
constexpr QStringView visibilityWords[] = {u"visible", u"dependents", u"secret"};

// The value of a word; the first value for any text that is not one of them.
template<typename Enum, std::size_t Size>
Enum valueOfWord(const QStringView (&words)[Size], QStringView text)
{
    for (std::size_t value = 0; value < Size; ++value) {
        if (words[value] == text) {
            return Enum(value);
        }
    }
    return Enum(0);
}

template<std::size_t Size> QString wordOfValue(const QStringView (&words)[Size], int value)
{
    return value >= 0 && std::size_t(value) < Size ? words[value].toString() : QString();
}

// The texts of the `item` elements up to the end tag `element`, in document order.
QStringList readTexts(QXmlStreamReader &xml, QStringView element, QStringView item)
{
    QStringList texts;
    Xml::readRecord(xml, element, [&](QStringView name) {
        if (name == item) {
            texts.append(xml.readElementText());
        }
    });
    return texts;
}

QVariant readProgress(QXmlStreamReader &xml, Achievement::Type type)
{
    switch (type) {
    case Achievement::Stepped:
        return Xml::readInt(xml);
    case Achievement::NamedSteps:
        return xml.readElementText();
    case Achievement::Set:
        return readTexts(xml, u"progress", u"reached");
    case Achievement::Flowing:
        break;
    }
    return xml.readElementText().toFloat();
}

} // namespace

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
    QVariant progress;

    SORVANE_RECORD_FIELDS(id, contentId, name, description, explanation, points, image,
                          dependencies, visibility, type, options, steps, progress)
};

SORVANE_DEFINE_RECORD(Achievement)

Achievement::Type Achievement::stringToAchievementType(const QString &achievementType)
{
    return valueOfWord<Type>(typeWords, achievementType);
}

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

QString Achievement::id() const { return d->id; }
void Achievement::setId(const QString &id) { d->id = id; }
QString Achievement::contentId() const { return d->contentId; }
void Achievement::setContentId(const QString &contentId) { d->contentId = contentId; }
QString Achievement::name() const { return d->name; }
void Achievement::setName(const QString &name) { d->name = name; }
QString Achievement::description() const { return d->description; }
void Achievement::setDescription(const QString &description) { d->description = description; }
QString Achievement::explanation() const { return d->explanation; }
void Achievement::setExplanation(const QString &explanation) { d->explanation = explanation; }
int Achievement::points() const { return d->points; }
void Achievement::setPoints(int points) { d->points = points; }
QUrl Achievement::image() const { return d->image; }
void Achievement::setImage(const QUrl &image) { d->image = image; }
QList<QString> Achievement::dependencies() const { return d->dependencies; }
void Achievement::setDependencies(const QList<QString> &dependencies)
{
    d->dependencies = dependencies;
}
void Achievement::addDependency(const QString &dependency) { d->dependencies.append(dependency); }
void Achievement::removeDependency(const QString &dependency)
{
    d->dependencies.removeOne(dependency);
}
Achievement::Visibility Achievement::visibility() const { return d->visibility; }
void Achievement::setVisibility(Visibility visibility) { d->visibility = visibility; }
Achievement::Type Achievement::type() const { return d->type; }
void Achievement::setType(Type type) { d->type = type; }
QList<QString> Achievement::options() const { return d->options; }
void Achievement::setOptions(const QList<QString> &options) { d->options = options; }
void Achievement::addOption(const QString &option) { d->options.append(option); }
void Achievement::removeOption(const QString &option) { d->options.removeOne(option); }
int Achievement::steps() const { return d->steps; }
void Achievement::setSteps(int steps) { d->steps = steps; }
QVariant Achievement::progress() const { return d->progress; }
void Achievement::setProgress(const QVariant &progress) { d->progress = progress; }
bool Achievement::isValid() const { return !d->id.isEmpty(); }

QStringList Achievement::Parser::xmlElement() const { return {QStringLiteral("achievement")}; }

Achievement Achievement::Parser::parseXml(QXmlStreamReader &xml)
{
    Achievement achievement;
    Xml::readRecord(xml, u"achievement", [&](QStringView name) {
        if (name == u"id") {
            achievement.setId(xml.readElementText());
        } else if (name == u"content_id") {
            achievement.setContentId(xml.readElementText());
        } else if (name == u"name") {
            achievement.setName(xml.readElementText());
        } else if (name == u"description") {
            achievement.setDescription(xml.readElementText());
        } else if (name == u"explanation") {
            achievement.setExplanation(xml.readElementText());
        } else if (name == u"points") {
            achievement.setPoints(Xml::readInt(xml));
        } else if (name == u"image") {
            achievement.setImage(Xml::readUrl(xml));
        } else if (name == u"dependencies") {
            achievement.setDependencies(readTexts(xml, u"dependencies", u"achievement_id"));
        } else if (name == u"visibility") {
            achievement.setVisibility(stringToAchievementVisibility(xml.readElementText()));
        } else if (name == u"type") {
            achievement.setType(stringToAchievementType(xml.readElementText()));
        } else if (name == u"options") {
            achievement.setOptions(readTexts(xml, u"options", u"option"));
        } else if (name == u"steps") {
            achievement.setSteps(Xml::readInt(xml));
        } else if (name == u"progress") {
            // Servers send the type first; progress met before it is read as Flowing.
            achievement.setProgress(readProgress(xml, achievement.type()));
        }
    });
    return achievement;
}

} // namespace Sorvane
