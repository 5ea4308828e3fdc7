#include "listmodel.h"

#include <algorithm>
#include <QMetaProperty>
#include <QPointer>

namespace Sorvane {

class ListModelPrivate
{
public:
    explicit ListModelPrivate(ListModel *q) : q(q) {}

    void launch();
    void pageFinished(BaseJob *job);
    /// Lets go of the page in flight: its answer, if one still comes, is not wanted.
    void stop();
    void fail(const Metadata &answer);
    /// Loading is having a page in flight, which a slot may already have asked for again.
    void updateLoading();
    void setTotal(int total);

    ListModel *q;
    const QMetaObject *record = nullptr;
    QHash<int, QByteArray> roles;
    ListModel::PageRequest request;
    ListModel::PageRows pageRows;
    int pageSize = 20;

    QList<QVariant> rows;
    QPointer<BaseJob> inFlight;
    int pagesRead = 0;
    int total = 0;
    bool loading = false;
    bool ended = false;
    Metadata failure;
};

namespace {

// A page size the server can be asked for: the protocol's pages hold at least one record.
int usablePageSize(int pageSize) { return std::max(1, pageSize); }

QString describe(const Metadata &failure)
{
    switch (failure.error()) {
    case Metadata::Success:
        return QString();
    case Metadata::TransportError:
        if (failure.statusCode() > 0) {
            return ListModel::tr("HTTP status %1: %2")
                .arg(failure.statusCode())
                .arg(failure.statusString());
        }
        return failure.statusString();
    case Metadata::StatusError:
        break;
    }
    const QString why = failure.message().isEmpty() ? failure.statusString() : failure.message();
    return ListModel::tr("OCS status %1: %2").arg(failure.statusCode()).arg(why);
}

} // namespace

void ListModelPrivate::launch()
{
    if (!request) {
        return;
    }
    BaseJob *job = request(pagesRead, pageSize);
    if (!job) {
        // Nothing went out, so nothing can be waited for: the page fails now rather than the
        // model saying it is loading forever.
        Metadata none;
        none.setError(Metadata::TransportError);
        none.setStatusString(
            ListModel::tr("The list operation built no request for page %1").arg(pagesRead));
        fail(none);
        return;
    }
    inFlight = job;
    QObject::connect(job, &BaseJob::finished, q, [this, job] { pageFinished(job); });
    updateLoading();
    job->start();
}

void ListModelPrivate::pageFinished(BaseJob *job)
{
    inFlight = nullptr;
    const Metadata answer = job->metadata();
    if (job->isAborted()) {
        // Someone else cancelled the request: the page was not read, so it can be asked again.
        updateLoading();
        return;
    }
    if (answer.error() != Metadata::Success) {
        updateLoading();
        fail(answer);
        return;
    }
    const QList<QVariant> page = pageRows(job);
    ++pagesRead;
    const int read = int(rows.size() + page.size());
    const int announced = answer.totalItems();
    // A server may give fewer records per page than asked for and say so in "itemsperpage";
    // a page shorter than that, or an empty one, is the end whatever "totalitems" claims, so that
    // a server announcing more than it has is not asked for pages forever.
    const int perPage =
        answer.itemsPerPage() > 0 ? std::min(pageSize, answer.itemsPerPage()) : pageSize;
    ended = page.isEmpty() || page.size() < perPage || read >= announced;
    // The state is final before anyone hears of the rows: a view that asks for more from its
    // rowsInserted() slot must see where the list ends.
    if (!page.isEmpty()) {
        q->beginInsertRows(QModelIndex(), int(rows.size()), read - 1);
        rows += page;
        q->endInsertRows();
        Q_EMIT q->countChanged();
    }
    setTotal(announced);
    updateLoading();
}

void ListModelPrivate::stop()
{
    if (BaseJob *job = inFlight) {
        inFlight = nullptr;
        QObject::disconnect(job, nullptr, q, nullptr);
        job->abort();
    }
    updateLoading();
}

void ListModelPrivate::fail(const Metadata &answer)
{
    failure = answer;
    Q_EMIT q->errorChanged();
}

void ListModelPrivate::updateLoading()
{
    const bool value = !inFlight.isNull();
    if (loading != value) {
        loading = value;
        Q_EMIT q->loadingChanged();
    }
}

void ListModelPrivate::setTotal(int value)
{
    if (total != value) {
        total = value;
        Q_EMIT q->totalItemsChanged();
    }
}

ListModel::ListModel(QObject *parent)
    : QAbstractListModel(parent), d(std::make_unique<ListModelPrivate>(this))
{}

ListModel::~ListModel() { d->stop(); }

void ListModel::setSource(const QMetaObject &record, PageRequest request, PageRows rows,
                          int pageSize)
{
    d->stop();
    beginResetModel();
    d->record = &record;
    d->request = std::move(request);
    d->pageRows = std::move(rows);
    d->roles.clear();
    d->roles.insert(RecordRole, QByteArrayLiteral("record"));
    for (int i = 0; i < record.propertyCount(); ++i) {
        d->roles.insert(RecordRole + 1 + i, QByteArray(record.property(i).name()));
    }
    const bool hadRows = !d->rows.isEmpty();
    d->rows.clear();
    d->pagesRead = 0;
    d->ended = false;
    const int size = usablePageSize(pageSize);
    const bool sizeChanged = size != d->pageSize;
    d->pageSize = size;
    endResetModel();
    if (hadRows) {
        Q_EMIT countChanged();
    }
    if (sizeChanged) {
        Q_EMIT pageSizeChanged();
    }
    d->setTotal(0);
    if (d->failure.error() != Metadata::Success) {
        d->fail(Metadata());
    }
}

void ListModel::reload()
{
    d->stop();
    const bool hadRows = !d->rows.isEmpty();
    if (hadRows) {
        beginResetModel();
        d->rows.clear();
        endResetModel();
        Q_EMIT countChanged();
    }
    d->pagesRead = 0;
    d->ended = false;
    d->setTotal(0);
    if (d->failure.error() != Metadata::Success) {
        d->fail(Metadata());
    }
    d->launch();
}

int ListModel::rowCount(const QModelIndex &parent) const
{
    // A list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(d->rows.size());
}

QVariant ListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return QVariant();
    }
    const QVariant &row = d->rows.at(index.row());
    if (role == RecordRole) {
        return row;
    }
    const int property = role - RecordRole - 1;
    if (!d->record || property < 0 || property >= d->record->propertyCount()) {
        return QVariant();
    }
    return d->record->property(property).readOnGadget(row.constData());
}

QHash<int, QByteArray> ListModel::roleNames() const { return d->roles; }

bool ListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && d->request && !d->inFlight && !d->ended &&
           d->failure.error() == Metadata::Success;
}

void ListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent)) {
        d->launch();
    }
}

int ListModel::roleOf(const QByteArray &propertyName) const
{
    if (!d->record) {
        return -1;
    }
    const int property = d->record->indexOfProperty(propertyName.constData());
    return property < 0 ? -1 : RecordRole + 1 + property;
}

QVariant ListModel::record(int row) const
{
    return row >= 0 && row < d->rows.size() ? d->rows.at(row) : QVariant();
}

int ListModel::count() const { return int(d->rows.size()); }

bool ListModel::isLoading() const { return d->loading; }

int ListModel::totalItems() const { return d->total; }

int ListModel::pageSize() const { return d->pageSize; }

bool ListModel::hasError() const { return d->failure.error() != Metadata::Success; }

QString ListModel::errorString() const { return describe(d->failure); }

Metadata ListModel::failure() const { return d->failure; }

} // namespace Sorvane
