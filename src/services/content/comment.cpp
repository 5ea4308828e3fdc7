/*
 * Holds a comment record, turns comment types into protocol codes and reads comments with their
 * answers from XML. parseXml() lets Xml::readFields store the plain fields and calls itself for
 * the "comment" elements within "children", so the tree is built depth first. All levels share the
 * parser's m_depth, which a scope object raises on entry and lowers on return.
 */
#include "comment.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class CommentPrivate : public QSharedData
{
public:
    QString id;
    QString subject;
    QString text;
    int childCount = 0;
    QString user;
    QDateTime date;
    int score = 0;
    QList<Comment> children;

    SORVANE_RECORD_FIELDS(id, subject, text, childCount, user, date, score, children)
};

SORVANE_DEFINE_RECORD(Comment)

QString Comment::commentTypeToString(Type type)
{
    // The codes are not the enumerators' values: CommentType4 is 1 but yields "4", so sending the
    // number itself would give another code.
    switch (type) {
    case CommentType1:
        return QStringLiteral("1");
    case CommentType4:
        return QStringLiteral("4");
    case CommentType7:
        return QStringLiteral("7");
    case CommentType8:
        return QStringLiteral("8");
    }
    // Reached by a number outside the enumerators, such as Type(9).
    return QString();
}

SORVANE_RECORD_FIELD(Comment, QString, id, setId)
SORVANE_RECORD_FIELD(Comment, QString, subject, setSubject)
SORVANE_RECORD_FIELD(Comment, QString, text, setText)
SORVANE_RECORD_FIELD(Comment, int, childCount, setChildCount)
SORVANE_RECORD_FIELD(Comment, QString, user, setUser)
SORVANE_RECORD_FIELD(Comment, QDateTime, date, setDate)
SORVANE_RECORD_FIELD(Comment, int, score, setScore)
QList<Comment> Comment::children() const { return d->children; }
void Comment::setChildren(QList<Comment> children) { d->children = std::move(children); }
bool Comment::isValid() const { return !d->id.isEmpty(); }

QStringList Comment::Parser::xmlElement() const { return {QStringLiteral("comment")}; }

Comment Comment::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<CommentPrivate> fields = {
        Xml::field<&CommentPrivate::id>("id"),
        Xml::field<&CommentPrivate::subject>("subject"),
        Xml::field<&CommentPrivate::text>("text"),
        Xml::field<&CommentPrivate::childCount>("childcount"),
        Xml::field<&CommentPrivate::user>("user"),
        Xml::field<&CommentPrivate::date, Xml::Conversion::UtcTimestamp>("date"),
        Xml::field<&CommentPrivate::score>("score"),
    };
    // This call reads one level of the tree; m_depth counts the levels down to it, so that every
    // answer is read through this function, also by a parser that overrides it.
    struct Level
    {
        int &depth;
        // The pre-increment yields m_depth itself, not a copy, so depth refers to the parser's
        // counter. The outermost comment makes it 1, and its direct answers are checked as level
        // 2.
        explicit Level(int &d) : depth(++d) {}
        ~Level() { --depth; }
    } level(m_depth);
    Comment comment;
    Xml::readFields(xml, u"comment", *comment.d, fields, [&](QStringView name) {
        if (name == u"children") {
            Xml::readRecord(xml, u"children", [&](QStringView child) {
                if (child == u"comment" && Xml::checkNesting(xml, level.depth + 1)) {
                    // Appends, so answers from a second "children" element join those of the
                    // first.
                    comment.d->children.append(parseXml(xml));
                }
            });
        }
    });
    return comment;
}

} // namespace Sorvane
