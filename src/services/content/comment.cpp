#include "comment.h"
#include "record_p.h"
#include "recordreader_p.h"
#include "timestamp_p.h"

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
    return QString();
}

QString Comment::id() const { return d->id; }
void Comment::setId(const QString &id) { d->id = id; }
QString Comment::subject() const { return d->subject; }
void Comment::setSubject(const QString &subject) { d->subject = subject; }
QString Comment::text() const { return d->text; }
void Comment::setText(const QString &text) { d->text = text; }
int Comment::childCount() const { return d->childCount; }
void Comment::setChildCount(int childCount) { d->childCount = childCount; }
QString Comment::user() const { return d->user; }
void Comment::setUser(const QString &user) { d->user = user; }
QDateTime Comment::date() const { return d->date; }
void Comment::setDate(const QDateTime &date) { d->date = date; }
int Comment::score() const { return d->score; }
void Comment::setScore(int score) { d->score = score; }
QList<Comment> Comment::children() const { return d->children; }
void Comment::setChildren(QList<Comment> children) { d->children = std::move(children); }
bool Comment::isValid() const { return !d->id.isEmpty(); }

QStringList Comment::Parser::xmlElement() const { return {QStringLiteral("comment")}; }

namespace {

// One level of the tree per call; `depth` counts the levels down to this comment.
Comment readComment(QXmlStreamReader &xml, int depth)
{
    Comment comment;
    QList<Comment> children;
    Xml::readRecord(xml, u"comment", [&](QStringView name) {
        if (name == u"id") {
            comment.setId(xml.readElementText());
        } else if (name == u"subject") {
            comment.setSubject(xml.readElementText());
        } else if (name == u"text") {
            comment.setText(xml.readElementText());
        } else if (name == u"childcount") {
            comment.setChildCount(Xml::readInt(xml));
        } else if (name == u"user") {
            comment.setUser(xml.readElementText());
        } else if (name == u"date") {
            comment.setDate(readUtcTimestamp(xml.readElementText()));
        } else if (name == u"score") {
            comment.setScore(Xml::readInt(xml));
        } else if (name == u"children") {
            Xml::readRecord(xml, u"children", [&](QStringView child) {
                if (child == u"comment" && Xml::checkNesting(xml, depth + 1)) {
                    children.append(readComment(xml, depth + 1));
                }
            });
        }
    });
    comment.setChildren(std::move(children));
    return comment;
}

} // namespace

Comment Comment::Parser::parseXml(QXmlStreamReader &xml) { return readComment(xml, 1); }

} // namespace Sorvane
