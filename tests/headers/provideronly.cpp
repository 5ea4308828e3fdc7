// A caller that includes nothing but the provider's header: it builds a search with filters of
// every kind, reads the records of the answers and publishes an item.

#include <Sorvane/provider.h>

namespace {

[[maybe_unused]] void callOperations(Sorvane::Provider &provider)
{
    Sorvane::Category category;
    category.setId(QStringLiteral("1"));
    Sorvane::Distribution distribution;
    Sorvane::License license;
    Sorvane::ListJob<Sorvane::Content> *search =
        provider.searchContents({category}, QString(), {distribution}, {license},
                                QStringLiteral("lantern"), Sorvane::Provider::SortNewest, 0, 10);
    QObject::connect(search, &Sorvane::BaseJob::finished, search, [search] {
        for (const Sorvane::Content &content : search->itemList()) {
            Q_UNUSED(content.name())
        }
        Q_UNUSED(search->metadata().error())
    });
    Sorvane::ItemJob<Sorvane::DownloadItem> *link =
        provider.downloadLink(QStringLiteral("1"), QStringLiteral("1"));
    QObject::connect(link, &Sorvane::BaseJob::finished, link,
                     [link] { Q_UNUSED(link->result().url()) });
    Sorvane::ItemPostJob<Sorvane::Content> *publish =
        provider.addNewContent(category, Sorvane::Content());
    Q_UNUSED(publish)
    Sorvane::PostJob *vote = provider.voteForContent(QStringLiteral("1"), 80);
    vote->start();
}

} // namespace
