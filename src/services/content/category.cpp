#include "category.h"
#include "recordreader_p.h"

namespace Sorvane {

class CategoryPrivate : public QSharedData
{
public:
    QString id;
    QString name;
    QString displayName;
};

SORVANE_DEFINE_RECORD(Category)

QString Category::id() const { return d->id; }
void Category::setId(const QString &id) { d->id = id; }
QString Category::name() const { return d->name; }
void Category::setName(const QString &name) { d->name = name; }
QString Category::displayName() const { return d->displayName; }
void Category::setDisplayName(const QString &displayName) { d->displayName = displayName; }
bool Category::isValid() const { return !d->id.isEmpty(); }

QStringList Category::Parser::xmlElement() const { return {QStringLiteral("category")}; }

Category Category::Parser::parseXml(QXmlStreamReader &xml)
{
    Category category;
    Xml::readRecord(xml, u"category", [&](QStringView name) {
        if (name == u"id") {
            category.setId(xml.readElementText());
        } else if (name == u"name") {
            category.setName(xml.readElementText());
        } else if (name == u"display_name") {
            category.setDisplayName(xml.readElementText());
        }
    });
    return category;
}

} // namespace Sorvane
