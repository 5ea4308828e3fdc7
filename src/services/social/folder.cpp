#include "folder.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class FolderPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    int messageCount = 0;
    QString type;

    SORVANE_RECORD_FIELDS(id, name, messageCount, type)
};

SORVANE_DEFINE_RECORD(Folder)

QString Folder::id() const { return d->id; }
void Folder::setId(const QString &id) { d->id = id; }
QString Folder::name() const { return d->name; }
void Folder::setName(const QString &name) { d->name = name; }
int Folder::messageCount() const { return d->messageCount; }
void Folder::setMessageCount(int messageCount) { d->messageCount = messageCount; }
QString Folder::type() const { return d->type; }
void Folder::setType(const QString &type) { d->type = type; }
bool Folder::isValid() const { return !d->id.isEmpty(); }

QStringList Folder::Parser::xmlElement() const { return {QStringLiteral("folder")}; }

Folder Folder::Parser::parseXml(QXmlStreamReader &xml)
{
    Folder folder;
    Xml::readRecord(xml, u"folder", [&](QStringView name) {
        if (name == u"id") {
            folder.setId(xml.readElementText());
        } else if (name == u"name") {
            folder.setName(xml.readElementText());
        } else if (name == u"messagecount") {
            folder.setMessageCount(Xml::readInt(xml));
        } else if (name == u"type") {
            folder.setType(xml.readElementText());
        }
    });
    return folder;
}

} // namespace Sorvane
