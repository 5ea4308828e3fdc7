/*
 * Reads a folder element into an id, a name, a message count and a type by way of a field table.
 * The id matters most: isValid() rests on it, and Provider builds the paths for a folder's
 * messages from it.
 */
#include "folder.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class FolderPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    // An element without a messagecount leaves 0, which looks the same as an empty folder.
    int messageCount = 0;
    QString type;

    SORVANE_RECORD_FIELDS(id, name, messageCount, type)
};

SORVANE_DEFINE_RECORD(Folder)
SORVANE_RECORD_FIELD(Folder, QString, id, setId)
SORVANE_RECORD_FIELD(Folder, QString, name, setName)
SORVANE_RECORD_FIELD(Folder, int, messageCount, setMessageCount)
SORVANE_RECORD_FIELD(Folder, QString, type, setType)

bool Folder::isValid() const { return !d->id.isEmpty(); }

QStringList Folder::Parser::xmlElement() const { return {QStringLiteral("folder")}; }

Folder Folder::Parser::parseXml(QXmlStreamReader &xml)
{
    // No handler for other children is passed to readFields, so a new folder field needs a row
    // here.
    static const Xml::FieldTable<FolderPrivate> fields = {
        Xml::field<&FolderPrivate::id>("id"),
        Xml::field<&FolderPrivate::name>("name"),
        Xml::field<&FolderPrivate::messageCount>("messagecount"),
        Xml::field<&FolderPrivate::type>("type"),
    };
    Folder folder;
    Xml::readFields(xml, u"folder", *folder.d, fields);
    return folder;
}

} // namespace Sorvane
