// Provider's factory operations: typed jobs for complete URLs, used by the services that reach
// the same records through several paths.

#include "accountbalance.h"
#include "achievement.h"
#include "activity.h"
#include "config.h"
#include "folder.h"
#include "forum.h"
#include "itemjob.h"
#include "listjob.h"
#include "message.h"
#include "person.h"
#include "provider_p.h"
#include "topic.h"

namespace Sorvane {

namespace {
// Unlike ProviderPrivate::get(), this checks neither the base URL nor a path, so the result is
// never null and the caller must pass a complete URL: nothing is joined to the base URL, encoded
// or appended here.
template<class Job> Job *factoryJob(const ProviderPrivate &d, const QUrl &url)
{
    // The request comes from the same createRequest() that get() uses, so both ways prepare it
    // alike. The platform pointer is passed on as it stands, null included.
    return new Job(d.platform, d.createRequest(url));
}
} // namespace

ItemJob<Config> *Provider::doRequestConfig(const QUrl &url) const
{
    // Job occurs only in the helper's return type and cannot be deduced, so each operation names
    // it.
    return factoryJob<ItemJob<Config>>(*d, url);
}

ItemJob<Person> *Provider::doRequestPerson(const QUrl &url) const
{
    return factoryJob<ItemJob<Person>>(*d, url);
}

ItemJob<AccountBalance> *Provider::doRequestAccountBalance(const QUrl &url) const
{
    // AccountBalance::Parser names "person" as its element, so the URL should lead to an answer
    // that has one, as "person/balance" in requestAccountBalance() does.
    return factoryJob<ItemJob<AccountBalance>>(*d, url);
}

ListJob<Person> *Provider::doRequestPersonList(const QUrl &url) const
{
    return factoryJob<ListJob<Person>>(*d, url);
}

ListJob<Achievement> *Provider::doRequestAchievementList(const QUrl &url) const
{
    return factoryJob<ListJob<Achievement>>(*d, url);
}

ListJob<Activity> *Provider::doRequestActivityList(const QUrl &url) const
{
    return factoryJob<ListJob<Activity>>(*d, url);
}

ListJob<Folder> *Provider::doRequestFolderList(const QUrl &url) const
{
    return factoryJob<ListJob<Folder>>(*d, url);
}

ListJob<Message> *Provider::doRequestMessageList(const QUrl &url) const
{
    return factoryJob<ListJob<Message>>(*d, url);
}

ListJob<Forum> *Provider::doRequestForumList(const QUrl &url) const
{
    return factoryJob<ListJob<Forum>>(*d, url);
}

ListJob<Topic> *Provider::doRequestTopicList(const QUrl &url) const
{
    return factoryJob<ListJob<Topic>>(*d, url);
}

} // namespace Sorvane
