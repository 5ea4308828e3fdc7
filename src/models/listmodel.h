#ifndef SORVANE_LISTMODEL_H
#define SORVANE_LISTMODEL_H

#include "allpagesjob.h"
#include "basejob.h"
#include "listjob.h"
#include "metadata.h"
#include "sorvane_global.h"

#include <functional>
#include <memory>
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QMetaType>
#include <QVariant>
#include <type_traits>
#include <utility>

namespace Sorvane {

class ListModelPrivate;

/// The records of a paged list operation as an item model: one role per property of the record
/// plus "record" for the record itself. Pages are asked for one at a time when a view calls
/// fetchMore(), until the server's "totalitems" is reached or a page comes short.
class SORVANE_EXPORT ListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorChanged)
    Q_PROPERTY(QString error READ errorString NOTIFY errorChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY totalItemsChanged)
    Q_PROPERTY(int pageSize READ pageSize NOTIFY pageSizeChanged)

public:
    /// The record itself; the roles of its properties follow, in the order of its meta-object.
    enum Role {
        RecordRole = Qt::UserRole ///< "record": the whole record, as a QVariant of its type
    };
    Q_ENUM(Role)

    /// A model without an operation: empty until setOperation().
    explicit ListModel(QObject *parent = nullptr);
    /// A model over `operation`, a callable of page number (from 0) and page size returning the
    /// list operation's new, unstarted ListJob<T>; nothing is requested before fetchMore().
    template<class Operation>
    explicit ListModel(Operation operation, int pageSize = 20, QObject *parent = nullptr)
        : ListModel(parent)
    {
        setOperation(std::move(operation), pageSize);
    }
    ~ListModel() override;

    /// Replaces the operation, and with it the record type and the roles: the rows, the error
    /// and a page in flight are dropped, and the first page waits for fetchMore() or reload().
    template<class Operation> void setOperation(Operation operation, int pageSize = 20)
    {
        using Job = std::remove_pointer_t<std::invoke_result_t<Operation &, int, int>>;
        using T = decltype(Internal::listRecordOf(std::declval<Job *>()));
        setSource(
            T::staticMetaObject,
            [operation = std::move(operation)](int page, int size) mutable -> BaseJob * {
                return operation(page, size);
            },
            [](BaseJob *job) {
                const QList<T> records = static_cast<ListJob<T> *>(job)->itemList();
                QList<QVariant> rows;
                rows.reserve(records.size());
                for (const T &record : records) {
                    rows.append(QVariant::fromValue(record));
                }
                return rows;
            },
            pageSize);
    }

    /// The records read so far; a list has rows under the invisible root only.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    /// The record (RecordRole) or one of its properties; invalid for an index outside the rows.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// "record" and the record's property names, for QML delegates.
    QHash<int, QByteArray> roleNames() const override;
    /// True while no page failed, none is in flight and the list has not ended.
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    /// Requests the next page; does nothing while canFetchMore() is false.
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    /// The role of a property of the record ("name"), or -1 when it has none of that name.
    int roleOf(const QByteArray &propertyName) const;
    /// The record of that row as a QVariant holding the record type; invalid outside the rows.
    Q_INVOKABLE QVariant record(int row) const;
    /// The record of that row, for a caller that knows the type.
    template<class T> T recordAt(int row) const { return record(row).template value<T>(); }

    /// The number of rows read so far (rowCount() for QML).
    int count() const;
    /// True while a page is in flight.
    bool isLoading() const;
    /// The last answer's "totalitems"; 0 before the first one.
    int totalItems() const;
    /// The page size asked for, at least 1.
    int pageSize() const;
    /// Whether a page failed; paging stops until reload().
    bool hasError() const;
    /// What went wrong, for a user; empty while nothing did.
    QString errorString() const;
    /// The failed page's outcome (Success while nothing failed).
    Metadata failure() const;

public Q_SLOTS:
    /// Drops the rows, the error and a page in flight, and requests the first page again.
    void reload();

Q_SIGNALS:
    /// A page went out or its answer arrived.
    void loadingChanged();
    /// A page failed, or reload() or setOperation() cleared the failure.
    void errorChanged();
    /// Rows were added or dropped.
    void countChanged();
    /// An answer announced another "totalitems", or the rows were dropped.
    void totalItemsChanged();
    /// setOperation() took another page size.
    void pageSizeChanged();

private:
    using PageRequest = std::function<BaseJob *(int page, int pageSize)>;
    using PageRows = std::function<QList<QVariant>(BaseJob *job)>;
    void setSource(const QMetaObject &record, PageRequest request, PageRows rows, int pageSize);

    friend class ListModelPrivate;
    std::unique_ptr<ListModelPrivate> d;
};

} // namespace Sorvane

#endif
