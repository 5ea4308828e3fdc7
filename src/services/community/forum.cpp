#include "forum.h"
#include "record_p.h"
#include "recordreader_p.h"
#include "timestamp_p.h"

namespace Sorvane {

class ForumPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString description;
    QDateTime date;
    QUrl icon;
    int childCount = 0;
    int topics = 0;
    QList<Forum> children;

    SORVANE_RECORD_FIELDS(id, name, description, date, icon, childCount, topics, children)
};

SORVANE_DEFINE_RECORD(Forum)

QString Forum::id() const { return d->id; }
void Forum::setId(const QString &id) { d->id = id; }
QString Forum::name() const { return d->name; }
void Forum::setName(const QString &name) { d->name = name; }
QString Forum::description() const { return d->description; }
void Forum::setDescription(const QString &description) { d->description = description; }
QDateTime Forum::date() const { return d->date; }
void Forum::setDate(const QDateTime &date) { d->date = date; }
QUrl Forum::icon() const { return d->icon; }
void Forum::setIcon(const QUrl &icon) { d->icon = icon; }
int Forum::childCount() const { return d->childCount; }
void Forum::setChildCount(int childCount) { d->childCount = childCount; }
int Forum::topics() const { return d->topics; }
void Forum::setTopics(int topics) { d->topics = topics; }
QList<Forum> Forum::children() const { return d->children; }
void Forum::setChildren(QList<Forum> children) { d->children = std::move(children); }
bool Forum::isValid() const { return !d->id.isEmpty(); }

QStringList Forum::Parser::xmlElement() const { return {QStringLiteral("forum")}; }

Forum Forum::Parser::parseXml(QXmlStreamReader &xml)
{
    Forum forum;
    Xml::readRecord(xml, u"forum", [&](QStringView name) {
        if (name == u"id") {
            forum.setId(xml.readElementText());
        } else if (name == u"name") {
            forum.setName(xml.readElementText());
        } else if (name == u"description") {
            forum.setDescription(xml.readElementText());
        } else if (name == u"date") {
            forum.setDate(readUtcTimestamp(xml.readElementText()));
        } else if (name == u"icon") {
            forum.setIcon(Xml::readUrl(xml));
        } else if (name == u"childcount") {
            forum.setChildCount(Xml::readInt(xml));
        } else if (name == u"topics") {
            forum.setTopics(Xml::readInt(xml));
        } else if (name == u"children") {
            QList<Forum> children;
            ++m_depth;
            Xml::readRecord(xml, u"children", [&](QStringView child) {
                // Through the virtual call, so that a derived parser reads the sub-forums too.
                if (child == u"forum" && Xml::checkNesting(xml, m_depth + 1)) {
                    children.append(parseXml(xml));
                }
            });
            --m_depth;
            forum.setChildren(std::move(children));
        }
    });
    return forum;
}

} // namespace Sorvane
