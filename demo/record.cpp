/*
 * Reads XML data files into trees of Record and writes such trees back out as XML. readElement()
 * builds a tree by recursion over a pull reader, readRecordFile() adds the file handling and error
 * texts, and readRecordList() and readIdentifiedRecords() put checks of element names and ids on
 * top. These readers report a problem by returning false and filling `error`, so their results
 * count only after true. writeRecords() goes the other way through Record::write(), which recurses
 * over the children.
 */
#include "record.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SorvaneDemo {

namespace {

// Called on a start tag; returns after its end tag. Whitespace between child elements is
// layout of the data file, not content, so the text of an element with children is dropped.
Record readElement(QXmlStreamReader &reader)
{
    Record record;
    // Name and attributes have to be taken before the first readNext(), which moves the reader off
    // the start tag.
    record.name = reader.name().toString();
    record.attributes = reader.attributes();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The recursive call uses up the child's end tag, so an EndElement seen in this loop
            // is the one of this element.
            record.children.append(readElement(reader));
            break;
        case QXmlStreamReader::Characters:
            // Appended, since text can arrive in pieces: "a<!-- x -->b" comes as two runs with a
            // comment between them and ends up as "ab".
            record.text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (!record.children.isEmpty()) {
                record.text.clear();
            }
            return record;
        default:
            break;
        }
    }
    // Reached only when the input breaks off or is malformed before the end tag. The partial
    // record is returned as it is, so the caller has to ask the reader for an error.
    return record;
}

} // namespace

Record Record::leaf(const QString &name, const QString &text)
{
    Record record;
    record.name = name;
    record.text = text;
    return record;
}

const Record *Record::child(QStringView childName) const
{
    for (const Record &c : children) {
        if (c.name == childName) {
            return &c;
        }
    }
    return nullptr;
}

// The pointer leads into `children` and is good only until that list is changed.
Record *Record::child(QStringView childName)
{
    for (Record &c : children) {
        if (c.name == childName) {
            return &c;
        }
    }
    return nullptr;
}

QString Record::value(QStringView childName) const
{
    const Record *c = child(childName);
    // isEmpty() on the result does not tell a missing child from one without text.
    return c ? c->text : QString();
}

void Record::setValue(const QString &childName, const QString &newText)
{
    // Only the text of an existing child is replaced. If that child has children of its own,
    // write() keeps writing those and not the new text.
    if (Record *c = child(childName)) {
        c->text = newText;
    } else {
        children.append(leaf(childName, newText));
    }
}

void Record::removeValue(QStringView childName)
{
    children.removeIf([childName](const Record &c) { return c.name == childName; });
}

void Record::write(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(name);
    writer.writeAttributes(attributes);
    if (children.isEmpty()) {
        writer.writeCharacters(text);
    } else {
        for (const Record &c : children) {
            c.write(writer);
        }
    }
    writer.writeEndElement();
}

bool readRecordFile(const QString &path, RecordFile &file, QString &error)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + input.errorString();
        return false;
    }
    QXmlStreamReader reader(&input);
    // Clears what an earlier call left in `file`. After a parse error it may hold part of the new
    // data.
    file = RecordFile();
    file.path = path;
    bool haveRoot = false;
    // Runs on after the root has been read, so that stray content behind it still becomes a reader
    // error.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (haveRoot) {
            // The root has been read to its end tag; a second one is a reader error anyway.
            break;
        }
        const Record root = readElement(reader);
        // Of the root only the name and the child elements are kept; its attributes are dropped.
        file.rootName = root.name;
        file.records = root.children;
        haveRoot = true;
    }
    // Tested before the missing root, because a file broken ahead of its root has none either, and
    // the reader's message with its position says more.
    if (reader.hasError()) {
        error = QStringLiteral("%1:%2:%3: %4")
                    .arg(path)
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.errorString());
        return false;
    }
    if (!haveRoot) {
        error = path + QStringLiteral(": no root element");
        return false;
    }
    return true;
}

bool readRecordFile(const QString &dataDir, const QString &fileName, RecordFile &file,
                    QString &error)
{
    return readRecordFile(QDir(dataDir).filePath(fileName), file, error);
}

bool readRecordList(const QString &dataDir, const QString &fileName, const QString &elementName,
                    QList<Record> &records, QString &error)
{
    RecordFile file;
    if (!readRecordFile(dataDir, fileName, file, error)) {
        return false;
    }
    for (const Record &record : std::as_const(file.records)) {
        if (record.name != elementName) {
            error = file.path + QStringLiteral(": unexpected element \"") + record.name +
                    QStringLiteral("\", expected \"") + elementName + QStringLiteral("\"");
            return false;
        }
    }
    // Assigned only once every name has passed, so a failure leaves the caller's list as it was.
    // An empty root gives an empty list and counts as success.
    records = file.records;
    return true;
}

bool checkIds(const QList<const Record *> &records, const QString &where, QString &error)
{
    QSet<QString> ids;
    for (const Record *record : records) {
        // Trimmed, so that "7" and " 7 " count as the same id and one of blanks only as missing.
        const QString id = record->id().trimmed();
        if (id.isEmpty()) {
            error = where + QStringLiteral(": a \"") + record->name +
                    QStringLiteral("\" without an id");
            return false;
        }
        if (ids.contains(id)) {
            error = where + QStringLiteral(": id ") + id + QStringLiteral(" is used twice");
            return false;
        }
        ids.insert(id);
    }
    return true;
}

bool readIdentifiedRecords(const QString &dataDir, const QString &fileName,
                           const QString &elementName, QList<Record> &records, QString &error)
{
    // The ids are checked only if the list could be read. When that check fails, `records` has
    // already been filled.
    return readRecordList(dataDir, fileName, elementName, records, error) &&
           checkIds(pointers(records), QDir(dataDir).filePath(fileName), error);
}

QString nextId(const QList<const Record *> &records)
{
    qlonglong largest = 0;
    for (const Record *record : records) {
        // An id that is not a number converts to 0 and so has no effect: "3", "abc" and "12" give
        // "13", and an empty list gives "1".
        largest = qMax(largest, record->id().toLongLong());
    }
    return QString::number(largest + 1);
}

QList<const Record *> pointers(const QList<Record> &records)
{
    QList<const Record *> result;
    result.reserve(records.size());
    for (const Record &record : records) {
        // The pointers lead into the storage of `records`, so that list has to outlive them and
        // stay unchanged while they are in use.
        result.append(&record);
    }
    return result;
}

QByteArray writeRecords(const QList<Record> &records)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    // The line breaks and indents this adds between elements are layout, which readElement() drops
    // again. No document start is written, so several records can stand side by side.
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    for (const Record &record : records) {
        record.write(writer);
    }
    return out;
}

} // namespace SorvaneDemo
