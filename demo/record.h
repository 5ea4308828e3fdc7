#ifndef SORVANE_DEMO_RECORD_H
#define SORVANE_DEMO_RECORD_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamAttributes>

class QXmlStreamWriter;

namespace SorvaneDemo {

/// One element of a data file, kept as a small tree: the store answers OCS requests by writing
/// these trees back out, so a data file holds records exactly as a provider sends them inside
/// "data". Leaves carry text; elements with children (a comment's answers, say) carry none.
struct Record
{
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<Record> children;

    static Record leaf(const QString &name, const QString &text);

    /// The first child of that name, or null.
    const Record *child(QStringView childName) const;
    Record *child(QStringView childName);
    /// The text of the first child of that name; a null string when there is none.
    QString value(QStringView childName) const;
    /// Sets the text of the first child of that name, appending the child when it is missing.
    void setValue(const QString &childName, const QString &text);
    /// Removes every child of that name.
    void removeValue(QStringView childName);

    QString id() const { return value(u"id"); }

    void write(QXmlStreamWriter &writer) const;
};

/// A whole data file: the name of its root element and the records directly below it.
struct RecordFile
{
    /// The file's path, for the messages that name it.
    QString path;
    QString rootName;
    QList<Record> records;
};

/// Reads a data file. On failure returns false and describes the problem in `error`
/// (file, line and column for XML errors).
bool readRecordFile(const QString &path, RecordFile &file, QString &error);
/// The same for `fileName` of `dataDir`.
bool readRecordFile(const QString &dataDir, const QString &fileName, RecordFile &file,
                    QString &error);

/// Reads `fileName` of `dataDir`, whose root must hold `elementName` records only.
bool readRecordList(const QString &dataDir, const QString &fileName, const QString &elementName,
                    QList<Record> &records, QString &error);

/// Mistakes in hand-edited data would otherwise only show as odd answers, so a record without
/// an id or with one used twice is reported (`where` names the file).
bool checkIds(const QList<const Record *> &records, const QString &where, QString &error);

/// readRecordList() followed by checkIds(), for the files whose records have ids of their own.
bool readIdentifiedRecords(const QString &dataDir, const QString &fileName,
                           const QString &elementName, QList<Record> &records, QString &error);

/// The record of that id among `records` (a QList<Record>, const or not), or null. A list that
/// is not const is detached before the pointer is taken, so that writes through it stay its own.
template<typename Records>
auto findById(Records &records, const QString &id) -> decltype(&*records.begin())
{
    for (auto &record : records) {
        if (record.id() == id) {
            return &record;
        }
    }
    return nullptr;
}

/// One more than the largest numeric id of `records`, for the records a write adds.
QString nextId(const QList<const Record *> &records);

/// Pointers to `records`, for the functions above.
QList<const Record *> pointers(const QList<Record> &records);

/// The records as an XML fragment, ready to go inside an OCS "data" section.
QByteArray writeRecords(const QList<Record> &records);

} // namespace SorvaneDemo

#endif
