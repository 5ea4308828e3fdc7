// The content service's operations of Provider.

#include "category.h"
#include "distribution.h"
#include "homepagetype.h"
#include "license.h"
#include "listjob.h"
#include "provider_p.h"

#include <QHash>
#include <QPointer>
#include <QThreadStorage>

namespace Sorvane {

namespace {

// The categories job pending on each thread, per URL. A guarded pointer, so that a job destroyed
// without finishing (aborted before it started) is never handed out again.
using PendingCategories = QHash<QUrl, QPointer<ListJob<Category>>>;
QThreadStorage<PendingCategories> pendingCategories;

} // namespace

ListJob<Category> *Provider::requestCategories()
{
    if (!isValid()) {
        return nullptr;
    }
    const QUrl url = d->createUrl(QStringLiteral("content/categories"));
    PendingCategories &pending = pendingCategories.localData();
    if (ListJob<Category> *job = pending.value(url)) {
        return job;
    }
    auto *job = new ListJob<Category>(d->platform, d->createRequest(url));
    // Connected before any caller can connect, so the entry is gone before their slots run.
    QObject::connect(
        job, &BaseJob::finished, job, [url] { pendingCategories.localData().remove(url); },
        Qt::DirectConnection);
    pending.insert(url, job);
    return job;
}

ListJob<License> *Provider::requestLicenses()
{
    return d->get<ListJob<License>>("content/licenses");
}

ListJob<Distribution> *Provider::requestDistributions()
{
    return d->get<ListJob<Distribution>>("content/distributions");
}

ListJob<HomePageType> *Provider::requestHomePageTypes()
{
    return d->get<ListJob<HomePageType>>("content/homepages");
}

} // namespace Sorvane
