/*
 * Stores a knowledge-base entry behind its public class and fills it from XML. The parser hands
 * each "content" element to a field walk driven by a static table from child names to record
 * members. Children the table doesn't name are gathered by the parser's attribute reader and moved
 * into the entry once the walk is over, so one parser member serves entry after entry.
 */
#include "knowledgebaseentry.h"
#include "attributemap_p.h"
#include "lazyvalues_p.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class KnowledgeBaseEntryPrivate : public QSharedData
{
public:
    QString id;
    int contentId = 0;
    QString user;
    QString status;
    Internal::LazyDateTime changed;
    QString name;
    QString description;
    QString answer;
    int comments = 0;
    Internal::LazyUrl detailPage;
    Internal::AttributeMap extendedAttributes;

    // Names every data member above; a new member has to be added here too.
    SORVANE_RECORD_FIELDS(id, contentId, user, status, changed, name, description, answer, comments,
                          detailPage, extendedAttributes)
};

SORVANE_DEFINE_RECORD(KnowledgeBaseEntry)

QString KnowledgeBaseEntry::id() const { return d->id; }
// Written out by hand because it takes its string by value and moves it into the record, unlike
// the other string setters.
void KnowledgeBaseEntry::setId(QString id) { d->id = std::move(id); }
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, int, contentId, setContentId)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, QString, user, setUser)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, QString, status, setStatus)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, QDateTime, changed, setChanged)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, QString, name, setName)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, QString, description, setDescription)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, QString, answer, setAnswer)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, int, comments, setComments)
SORVANE_RECORD_FIELD(KnowledgeBaseEntry, QUrl, detailPage, setDetailPage)

void KnowledgeBaseEntry::addExtendedAttribute(const QString &key, const QString &value)
{
    d->extendedAttributes.insert(key, value);
}
QString KnowledgeBaseEntry::extendedAttribute(const QString &key) const
{
    return d->extendedAttributes.value(key);
}
QMap<QString, QString> KnowledgeBaseEntry::extendedAttributes() const
{
    return d->extendedAttributes.toMap();
}

// The id alone decides: an entry with a question and an answer but no id is not valid.
bool KnowledgeBaseEntry::isValid() const { return !d->id.isEmpty(); }

KnowledgeBaseEntry::Parser::Parser() : m_attributes(std::make_unique<Internal::AttributeReader>())
{}
KnowledgeBaseEntry::Parser::~Parser() = default;

// Has to stay the same name that parseXml() passes to readFields().
QStringList KnowledgeBaseEntry::Parser::xmlElement() const { return {QStringLiteral("content")}; }

KnowledgeBaseEntry KnowledgeBaseEntry::Parser::parseXml(QXmlStreamReader &xml)
{
    // Built on the first call and shared by all parsers, so it must hold nothing that belongs to
    // one parser or entry.
    static const Xml::FieldTable<KnowledgeBaseEntryPrivate> fields = {
        Xml::field<&KnowledgeBaseEntryPrivate::id>("id"),
        Xml::field<&KnowledgeBaseEntryPrivate::status>("status"),
        // Providers spell it both ways.
        Xml::field<&KnowledgeBaseEntryPrivate::contentId>("contentId"),
        Xml::field<&KnowledgeBaseEntryPrivate::contentId>("contentid"),
        Xml::field<&KnowledgeBaseEntryPrivate::user>("user"),
        // The whole text, so that a zone offset is honoured.
        Xml::field<&KnowledgeBaseEntryPrivate::changed>("changed"),
        Xml::field<&KnowledgeBaseEntryPrivate::description>("description"),
        Xml::field<&KnowledgeBaseEntryPrivate::answer>("answer"),
        Xml::field<&KnowledgeBaseEntryPrivate::comments>("comments"),
        Xml::field<&KnowledgeBaseEntryPrivate::detailPage>("detailpage"),
        Xml::field<&KnowledgeBaseEntryPrivate::name>("name"),
    };
    KnowledgeBaseEntry entry;
    KnowledgeBaseEntryPrivate &record = *entry.d;
    // From <id>7</id><foo>x</foo>, "7" goes to the id field, while "foo", which has no table row,
    // becomes an extended attribute with the value "x".
    Xml::readFields(xml, u"content", record, fields, Xml::IntoAttributes{*m_attributes});
    // Must follow the walk, which is what fills the reader; without this step the entry would have
    // no extended attributes.
    record.extendedAttributes = m_attributes->take();
    return entry;
}

} // namespace Sorvane
