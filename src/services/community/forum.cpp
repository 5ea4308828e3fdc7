/*
 * Keeps a forum in implicitly shared data and fills it from XML. parseXml() takes the plain child
 * elements through a table of rows and the sub-forums through a callback that calls parseXml()
 * again, so a tree is read by recursion. These calls share the parser's m_depth, which has to be
 * back at its old value when each of them returns.
 */
#include "forum.h"
#include "lazyvalues_p.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class ForumPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString description;
    QDateTime date;
    Internal::LazyUrl icon;
    int childCount = 0;
    int topics = 0;
    QList<Forum> children;

    SORVANE_RECORD_FIELDS(id, name, description, date, icon, childCount, topics, children)
};

SORVANE_DEFINE_RECORD(Forum)
SORVANE_RECORD_FIELD(Forum, QString, id, setId)
SORVANE_RECORD_FIELD(Forum, QString, name, setName)
SORVANE_RECORD_FIELD(Forum, QString, description, setDescription)
SORVANE_RECORD_FIELD(Forum, QDateTime, date, setDate)
SORVANE_RECORD_FIELD(Forum, QUrl, icon, setIcon)
SORVANE_RECORD_FIELD(Forum, int, childCount, setChildCount)
SORVANE_RECORD_FIELD(Forum, int, topics, setTopics)

QList<Forum> Forum::children() const { return d->children; }
void Forum::setChildren(QList<Forum> children) { d->children = std::move(children); }
bool Forum::isValid() const { return !d->id.isEmpty(); }

QStringList Forum::Parser::xmlElement() const { return {QStringLiteral("forum")}; }

Forum Forum::Parser::parseXml(QXmlStreamReader &xml)
{
    // Built on the first call and shared by all parsers, so a row must not depend on one parser or
    // one forum.
    static const Xml::FieldTable<ForumPrivate> fields = {
        Xml::field<&ForumPrivate::id>("id"),
        Xml::field<&ForumPrivate::name>("name"),
        Xml::field<&ForumPrivate::description>("description"),
        Xml::field<&ForumPrivate::date, Xml::Conversion::UtcTimestamp>("date"),
        Xml::field<&ForumPrivate::icon>("icon"),
        Xml::field<&ForumPrivate::childCount>("childcount"),
        Xml::field<&ForumPrivate::topics>("topics"),
    };
    Forum forum;
    // The sub-forums need this parser (its depth, and a derived parser's override), which no
    // field row can reach.
    Xml::readFields(xml, u"forum", *forum.d, fields, [&](QStringView name) {
        if (name != u"children") {
            return;
        }
        // Filled apart from the record and moved in at the end, so a second "children" element
        // replaces the list of the first.
        QList<Forum> children;
        // Raised once for the whole list, so that siblings are checked at the same depth: the
        // sub-forums of a top forum with 1 + 1 = 2, theirs with 2 + 1 = 3.
        ++m_depth;
        Xml::readRecord(xml, u"children", [&](QStringView child) {
            // Through the virtual call, so that a derived parser reads the sub-forums too.
            if (child == u"forum" && Xml::checkNesting(xml, m_depth + 1)) {
                children.append(parseXml(xml));
            }
        });
        --m_depth;
        forum.d->children = std::move(children);
    });
    return forum;
}

} // namespace Sorvane
