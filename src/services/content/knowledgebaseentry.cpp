#include "knowledgebaseentry.h"
#include "attributemap_p.h"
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
    QDateTime changed;
    QString name;
    QString description;
    QString answer;
    int comments = 0;
    QUrl detailPage;
    Internal::AttributeMap extendedAttributes;

    SORVANE_RECORD_FIELDS(id, contentId, user, status, changed, name, description, answer, comments,
                          detailPage, extendedAttributes)
};

SORVANE_DEFINE_RECORD(KnowledgeBaseEntry)

QString KnowledgeBaseEntry::id() const { return d->id; }
void KnowledgeBaseEntry::setId(QString id) { d->id = std::move(id); }
int KnowledgeBaseEntry::contentId() const { return d->contentId; }
void KnowledgeBaseEntry::setContentId(int contentId) { d->contentId = contentId; }
QString KnowledgeBaseEntry::user() const { return d->user; }
void KnowledgeBaseEntry::setUser(const QString &user) { d->user = user; }
QString KnowledgeBaseEntry::status() const { return d->status; }
void KnowledgeBaseEntry::setStatus(const QString &status) { d->status = status; }
QDateTime KnowledgeBaseEntry::changed() const { return d->changed; }
void KnowledgeBaseEntry::setChanged(const QDateTime &changed) { d->changed = changed; }
QString KnowledgeBaseEntry::name() const { return d->name; }
void KnowledgeBaseEntry::setName(const QString &name) { d->name = name; }
QString KnowledgeBaseEntry::description() const { return d->description; }
void KnowledgeBaseEntry::setDescription(const QString &description)
{
    d->description = description;
}
QString KnowledgeBaseEntry::answer() const { return d->answer; }
void KnowledgeBaseEntry::setAnswer(const QString &answer) { d->answer = answer; }
int KnowledgeBaseEntry::comments() const { return d->comments; }
void KnowledgeBaseEntry::setComments(int comments) { d->comments = comments; }
QUrl KnowledgeBaseEntry::detailPage() const { return d->detailPage; }
void KnowledgeBaseEntry::setDetailPage(const QUrl &detailPage) { d->detailPage = detailPage; }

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

bool KnowledgeBaseEntry::isValid() const { return !d->id.isEmpty(); }

KnowledgeBaseEntry::Parser::Parser() : m_attributes(std::make_unique<Internal::AttributeReader>())
{}
KnowledgeBaseEntry::Parser::~Parser() = default;

QStringList KnowledgeBaseEntry::Parser::xmlElement() const { return {QStringLiteral("content")}; }

KnowledgeBaseEntry KnowledgeBaseEntry::Parser::parseXml(QXmlStreamReader &xml)
{
    KnowledgeBaseEntry entry;
    KnowledgeBaseEntryPrivate &record = *entry.d;
    Xml::readRecord(xml, u"content", [&](QStringView name) {
        if (name == u"id") {
            record.id = xml.readElementText();
        } else if (name == u"status") {
            record.status = xml.readElementText();
        } else if (name == u"contentId" || name == u"contentid") {
            // Providers spell it both ways.
            record.contentId = Xml::readInt(xml);
        } else if (name == u"user") {
            record.user = xml.readElementText();
        } else if (name == u"changed") {
            // The whole text, so that a zone offset is honoured.
            record.changed = Xml::readIsoDateTime(xml);
        } else if (name == u"description") {
            record.description = xml.readElementText();
        } else if (name == u"answer") {
            record.answer = xml.readElementText();
        } else if (name == u"comments") {
            record.comments = Xml::readInt(xml);
        } else if (name == u"detailpage") {
            record.detailPage = Xml::readUrl(xml);
        } else if (name == u"name") {
            record.name = xml.readElementText();
        } else {
            m_attributes->read(xml, name);
        }
    });
    record.extendedAttributes = m_attributes->take();
    return entry;
}

} // namespace Sorvane
