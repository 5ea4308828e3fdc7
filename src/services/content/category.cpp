/*
 * Holds a category record and fills it from XML: parseXml() hands the private data of a new
 * Category to Xml::readFields with a static table that pairs element names with members.
 */
#include "category.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class CategoryPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString displayName;

    SORVANE_RECORD_FIELDS(id, name, displayName)
};

SORVANE_DEFINE_RECORD(Category)
SORVANE_RECORD_FIELD(Category, QString, id, setId)
SORVANE_RECORD_FIELD(Category, QString, name, setName)
SORVANE_RECORD_FIELD(Category, QString, displayName, setDisplayName)

bool Category::isValid() const { return !d->id.isEmpty(); }

QStringList Category::Parser::xmlElement() const { return {QStringLiteral("category")}; }

Category Category::Parser::parseXml(QXmlStreamReader &xml)
{
    // Only displayName differs from its element, "display_name"; the strings are the protocol's
    // names and stay as they are when a member is renamed.
    static const Xml::FieldTable<CategoryPrivate> fields = {
        Xml::field<&CategoryPrivate::id>("id"),
        Xml::field<&CategoryPrivate::name>("name"),
        Xml::field<&CategoryPrivate::displayName>("display_name"),
    };
    Category category;
    Xml::readFields(xml, u"category", *category.d, fields);
    return category;
}

} // namespace Sorvane
