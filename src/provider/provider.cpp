#include "provider.h"
#include "basejob_p.h"
#include "credentialattributes_p.h"
#include "postfiledata_p.h"
#include "postjob.h"
#include "provider_p.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrlQuery>

namespace Sorvane {

// --- paths ---------------------------------------------------------------------------------

OcsPath::OcsPath(const char *literal) : m_path(QString::fromLatin1(literal)) {}

// Expands a pattern in which %1 to %9 name the ids in order and square brackets enclose an
// optional part. For example, "get/%1[/%2]" with the ids "7" and "" gives "get/7"; with "7" and "a
// b" it gives "get/7/a%20b".
OcsPath::OcsPath(const char *pattern, std::initializer_list<QString> ids)
{
    const QString text = QString::fromLatin1(pattern);
    // Takes the position of the digit, not of the percent sign. The digit counts from 1 and the
    // list from 0, so "%1" reads element 0. The returned reference points into the initializer
    // list, which outlives the constructor body.
    const auto idAt = [&](qsizetype i) -> const QString & {
        const int index = text.at(i).digitValue() - 1;
        Q_ASSERT(index >= 0 && size_t(index) < ids.size());
        return *(ids.begin() + index);
    };
    m_path.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('[')) {
            // An optional part: left out when every id in it is empty.
            const qsizetype end = text.indexOf(QLatin1Char(']'), i);
            Q_ASSERT(end > i);
            bool anyId = false;
            // Looks ahead without writing anything, because the decision to keep the part must
            // fall before its first character is copied.
            for (qsizetype j = i + 1; j + 1 < end; ++j) {
                if (text.at(j) == QLatin1Char('%') && text.at(j + 1).isDigit()) {
                    anyId = anyId || !idAt(j + 1).isEmpty();
                }
            }
            // Jumps to the closing bracket, which the loop's increment then passes. A kept part
            // needs no action here: only its bracket is dropped, and the following rounds copy its
            // contents.
            if (!anyId) {
                i = end;
            }
        } else if (c == QLatin1Char(']')) {
            continue;
        } else if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1).isDigit()) {
            const QString &id = idAt(++i);
            // An empty id would leave a gap in the path, and percent-encoding does not change "."
            // or "..", which URL handling may resolve as steps through the path. This also holds
            // inside a kept optional part: "[/%1/%2]" with "7" and "" makes the whole path
            // invalid, and the job builders then return null.
            if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
                m_valid = false;
            }
            // Encoding turns a slash inside an id into %2F, so one id always stays one segment.
            m_path += encodeSegment(id);
        } else {
            m_path += c;
        }
    }
}

QString OcsPath::encodeSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// --- the private record ---------------------------------------------------------------------

namespace {

// A path of unreserved characters and slashes reads the same as the path part of a whole URL
// as in its own place: nothing in it is encoded, decoded or taken for a query or fragment.
bool isPlainPath(const QString &path)
{
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
              u == u'/' || u == u'-' || u == u'.' || u == u'_' || u == u'~')) {
            return false;
        }
    }
    return true;
}

// Copies of one URL share their data: those are equal without comparing their parts.
bool sameUrl(const QUrl &a, const QUrl &b)
{
    // data_ptr() only reads the pointer.
    return const_cast<QUrl &>(a).data_ptr() == const_cast<QUrl &>(b).data_ptr() || a == b;
}

} // namespace

// Keeps only the latest path and its URL. The lock is not held while a URL is built, so two
// threads may build at once; each returns its own result and the later one to finish stays in the
// cache.
QUrl ProviderPrivate::createUrl(const QString &path) const
{
    {
        QMutexLocker locker(&m_template.lock);
        // A null lastPath means that nothing is cached yet, so it must not match a null or empty
        // path.
        if (!m_template.lastPath.isNull() && m_template.lastPath == path) {
            return m_template.lastPathUrl;
        }
    }
    QUrl url;
    // A path such as "content/data/42" takes this branch, while one holding an encoded id such as
    // "a%20b" contains a percent sign and is parsed together with the base URL's text.
    if (joinsByParts && isPlainPath(path)) {
        url = baseUrl;
        url.setPath(joinedBasePath + path, QUrl::TolerantMode);
    } else {
        url = QUrl(baseUrlText + path, QUrl::TolerantMode);
    }
    QMutexLocker locker(&m_template.lock);
    // Stored as empty rather than null, which would read as an unfilled cache. Path and URL are
    // written under one lock, so a reader never sees a pair that does not belong together.
    m_template.lastPath = path.isNull() ? QStringLiteral("") : path;
    m_template.lastPathUrl = url;
    return url;
}

QString ProviderPrivate::userAgent() const
{
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the application's
    // name is left as it is. An application "viewer" of version "2.1" with the additional text
    // "kiosk" ends up as "viewer/2.1 (+kiosk)".
    QString agent = QCoreApplication::instance()
                        ? QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(),
                                                      QCoreApplication::applicationVersion())
                        : QStringLiteral("Sorvane/%1").arg(QStringLiteral(SORVANE_VERSION_STRING));
    if (!additionalAgentInformation.isEmpty()) {
        agent = QStringLiteral("%1 (+%2)").arg(agent, additionalAgentInformation);
    }
    return agent;
}

QNetworkRequest ProviderPrivate::createRequest(const QUrl &url) const
{
    // The credentials go onto this copy, never into the cached request, so a new login takes
    // effect on the next call without rebuilding the template.
    QNetworkRequest request = preparedRequest(url);
    setCredentials(request);
    return request;
}

QNetworkRequest ProviderPrivate::preparedRequest(const QUrl &url) const
{
    const QString applicationName =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    const QString applicationVersion =
        QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
    QMutexLocker locker(&m_template.lock);
    if (!m_template.built || m_template.applicationName != applicationName ||
        m_template.applicationVersion != applicationVersion) {
        QNetworkRequest headers;
        headers.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded"));
        headers.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
        setProviderAttributes(headers);
        m_template.request = headers;
        m_template.applicationName = applicationName;
        m_template.applicationVersion = applicationVersion;
        m_template.built = true;
        m_template.hasLastRequest = false;
    }
    // The same request as the last one is shared as it is: no headers are copied.
    if (!m_template.hasLastRequest || !sameUrl(m_template.lastRequest.url(), url)) {
        QNetworkRequest request = m_template.request;
        request.setUrl(url);
        m_template.lastRequest = request;
        m_template.hasLastRequest = true;
    }
    return m_template.lastRequest;
}

void ProviderPrivate::requestHeadersChanged()
{
    QMutexLocker locker(&m_template.lock);
    m_template.built = false;
}

void ProviderPrivate::setProviderAttributes(QNetworkRequest &request) const
{
    // Whose entries a write makes stale in the HTTP cache.
    request.setAttribute(Internal::BaseUrlAttribute, baseUrl);
    // Set once here rather than on every request as it goes out (Internal::identified()).
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
}

void ProviderPrivate::setCredentials(QNetworkRequest &request) const
{
    if (!user.isEmpty()) {
        Internal::setIdentity(request, {user, password});
    }
}

QUrl ProviderPrivate::url(const OcsPath &path, const QueryItems &query) const
{
    QUrl url = createUrl(path.toString());
    if (query.isEmpty()) {
        return url;
    }
    // QUrlQuery takes its values in their encoded form and leaves "+" alone, which OCS servers
    // read as a space: "%" and "+" are encoded here, so that c++ arrives as c++.
    // QUrlQuery writes a null value as a bare key; OCS sends an empty value as "key=", which
    // servers read as the empty text rather than as a flag.
    QUrlQuery urlQuery;
    for (const auto &[key, value] : query) {
        QString encoded = value.isNull() ? QString(QLatin1String("")) : value;
        encoded.replace(QLatin1Char('%'), QLatin1String("%25"))
            .replace(QLatin1Char('+'), QLatin1String("%2B"));
        urlQuery.addQueryItem(key, encoded);
    }
    url.setQuery(urlQuery);
    return url;
}

PostJob *ProviderPrivate::postMultipart(const OcsPath &path, const QueryItems &fields,
                                        const FilePart *file) const
{
    if (!baseUrlValid || !path.isValid()) {
        return nullptr;
    }
    PostFileData body(createUrl(path.toString()));
    for (const auto &[name, value] : fields) {
        body.addFormField(name, value);
    }
    if (file) {
        body.addFile(file->fileName, file->data, QStringLiteral("application/octet-stream"),
                     file->fieldName);
    }
    // The uploads and removals that travel as multipart bodies are writes, which servers guard:
    // the request carries the provider's credentials like every other one, so that the job can
    // answer the server's challenge.
    // The body's own Content-Type (with its boundary) stays; the agent is every request's.
    QNetworkRequest request = body.request();
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    setProviderAttributes(request);
    setCredentials(request);
    return new PostJob(platform, request, body.data());
}

// --- shared requests ------------------------------------------------------------------------

// Who would send a request: callers share a job only when its request is the one they would
// have sent themselves.
struct SharedKey
{
    PlatformDependent *platform;
    QUrl url;
    QString user;
    QString password;

    bool operator==(const SharedKey &other) const
    {
        return platform == other.platform && user == other.user && password == other.password &&
               url == other.url;
    }
};

size_t qHash(const SharedKey &key, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(key.platform), key.url, key.user, key.password);
}

namespace {

// The shared jobs pending on one thread, found by key and forgotten by job, both in constant
// time however many are in flight. A job leaves right before it emits finished() or when it is
// destroyed without finishing (aborted before it started), so that it is never handed out
// again.
class SharedJobs
{
public:
    SharedJobs() = default;
    SharedJobs(const SharedJobs &) = delete;
    SharedJobs &operator=(const SharedJobs &) = delete;
    // The thread ends: its jobs that still live have no table to leave.
    ~SharedJobs()
    {
        for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it) {
            BaseJobPrivate::clearRelease(it.key());
        }
    }

    static SharedJobs &onThisThread()
    {
        static thread_local SharedJobs jobs;
        return jobs;
    }

    BaseJob *find(const SharedKey &key) const { return m_jobs.value(key); }

    void add(const SharedKey &key, BaseJob *job)
    {
        m_jobs.insert(key, job);
        m_keys.insert(job, key);
        BaseJobPrivate::setRelease(job, &SharedJobs::release, this);
    }

private:
    static void release(BaseJob *job, void *registry)
    {
        auto *jobs = static_cast<SharedJobs *>(registry);
        const auto key = jobs->m_keys.constFind(job);
        if (key != jobs->m_keys.cend()) {
            jobs->m_jobs.remove(*key);
            jobs->m_keys.erase(key);
        }
    }

    QHash<SharedKey, BaseJob *> m_jobs;
    QHash<BaseJob *, SharedKey> m_keys;
};

} // namespace

SharedKey ProviderPrivate::sharedKey(const QUrl &url) const
{
    // Without a user name the request carries no pair at all (setCredentials()).
    return {platform, url, user, user.isEmpty() ? QString() : password};
}

BaseJob *ProviderPrivate::sharedJob(const QUrl &url) const
{
    BaseJob *job = SharedJobs::onThisThread().find(sharedKey(url));
    if (job) {
        // One caller's abort() must not take the answer from the others.
        BaseJobPrivate::addHolder(job);
    }
    return job;
}

void ProviderPrivate::shareJob(const QUrl &url, BaseJob *job) const
{
    // The entry is gone before the callers' slots of finished() run: a call from one of them
    // makes a new request.
    SharedJobs::onThisThread().add(sharedKey(url), job);
}

// --- construction ---------------------------------------------------------------------------

Provider::Provider() : d(new ProviderPrivate) {}
Provider::Provider(const Provider &other) = default;
Provider &Provider::operator=(const Provider &other) = default;
// Copying, assignment and destruction are defined here because the header only forward-declares
// ProviderPrivate, whose full type the shared pointer needs to release the record. The explicitly
// shared pointer never detaches on its own, so copies keep seeing each other's changes.
Provider::~Provider() = default;

// The two shorter constructors pass empty strings for what they lack straight to the longest one,
// the only one that fills the record.
Provider::Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
                   const QUrl &icon, const QString &person, const QString &friendV,
                   const QString &message, const QString &achievement, const QString &activity,
                   const QString &content, const QString &fan, const QString &forum,
                   const QString &knowledgebase, const QString &event, const QString &comment)
    : Provider(internals, baseUrl, name, icon, person, friendV, message, achievement, activity,
               content, fan, forum, knowledgebase, event, comment, QString(), QString())
{}

Provider::Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
                   const QUrl &icon, const QString &person, const QString &friendV,
                   const QString &message, const QString &achievement, const QString &activity,
                   const QString &content, const QString &fan, const QString &forum,
                   const QString &knowledgebase, const QString &event, const QString &comment,
                   const QString &registerUrl)
    : Provider(internals, baseUrl, name, icon, person, friendV, message, achievement, activity,
               content, fan, forum, knowledgebase, event, comment, registerUrl, QString())
{}

Provider::Provider(PlatformDependent *internals, const QUrl &baseUrl, const QString &name,
                   const QUrl &icon, const QString &person, const QString &friendV,
                   const QString &message, const QString &achievement, const QString &activity,
                   const QString &content, const QString &fan, const QString &forum,
                   const QString &knowledgebase, const QString &event, const QString &comment,
                   const QString &registerUrl, const QString &additionalAgentInformation)
    : d(new ProviderPrivate)
{
    d->setBaseUrl(baseUrl);
    d->name = name;
    d->icon = icon;
    d->personVersion = person;
    d->friendVersion = friendV;
    d->messageVersion = message;
    d->achievementVersion = achievement;
    d->activityVersion = activity;
    d->contentVersion = content;
    d->fanVersion = fan;
    d->forumVersion = forum;
    d->knowledgebaseVersion = knowledgebase;
    d->eventVersion = event;
    d->commentVersion = comment;
    d->registerUrl = registerUrl;
    d->additionalAgentInformation = additionalAgentInformation;
    // Must come after setBaseUrl(), since the base URL is the key under which the credentials are
    // looked up.
    d->attach(internals);
}

Provider::Provider(ProviderPrivate *dd) : d(dd) {}

const QNetworkRequest &ProviderPrivate::emptyRequest()
{
    // Copies share its data until the template is filled in.
    static const QNetworkRequest request;
    return request;
}

void ProviderPrivate::attach(PlatformDependent *internals)
{
    // Set before the early return, so the record knows its platform even when no credentials can
    // be looked up.
    platform = internals;
    // A base URL without a platform object has nowhere to look credentials up.
    if (baseUrl.isEmpty() || !internals) {
        return;
    }
    if (internals->hasCredentials(baseUrl)) {
        QString loadedUser;
        QString loadedPassword;
        // Loaded into locals first, so a failed load leaves the record's login untouched.
        if (internals->loadCredentials(baseUrl, loadedUser, loadedPassword)) {
            user = loadedUser;
            password = loadedPassword;
        }
    }
}

QUrl ProviderPrivate::iconUrl() const
{
    // Copies of a provider share this object, possibly across threads; a first parse is rare
    // enough for one lock to serve every provider.
    static QBasicMutex lock;
    const QMutexLocker locker(&lock);
    // Non-null text means it has not been parsed yet. Resetting it to null below marks the work as
    // done, so later calls return the stored icon.
    if (!iconText.isNull()) {
        icon = QUrl(iconText, QUrl::TolerantMode);
        iconText = QString();
    }
    return icon;
}

// --- accessors ------------------------------------------------------------------------------

QUrl Provider::baseUrl() const { return d->baseUrl; }
bool Provider::isValid() const { return d->baseUrlValid; }

bool Provider::isEnabled() const
{
    PlatformDependent *platform = d->platformForBaseUrl();
    return platform && platform->isProviderEnabled(d->baseUrl);
}

void Provider::setEnabled(bool enabled)
{
    // Without a platform object the request is dropped silently, and isEnabled() then answers
    // false.
    if (PlatformDependent *platform = d->platformForBaseUrl()) {
        platform->setProviderEnabled(d->baseUrl, enabled);
    }
}

QString Provider::name() const { return d->name; }
QUrl Provider::icon() const { return d->iconUrl(); }
// Returns a reference into the shared record, valid only while some handle keeps that record
// alive.
const QString &Provider::getRegisterAccountUrl() const { return d->registerUrl; }

void Provider::setAdditionalAgentInformation(const QString &additionalInformation)
{
    d->additionalAgentInformation = additionalInformation;
    // Called after the new text is stored: in the reverse order another thread could rebuild the
    // headers from the old text and mark them current.
    d->requestHeadersChanged();
}

QString Provider::additionalAgentInformation() const { return d->additionalAgentInformation; }

// The cast selects the const overload; a plain call would pick this method again and recurse
// without end.
bool Provider::hasCredentials() { return std::as_const(*this).hasCredentials(); }

bool Provider::hasCredentials() const
{
    PlatformDependent *platform = d->platformForBaseUrl();
    return platform && platform->hasCredentials(d->baseUrl);
}

bool Provider::loadCredentials(QString &user, QString &password)
{
    PlatformDependent *platform = d->platformForBaseUrl();
    if (!platform || !platform->loadCredentials(d->baseUrl, user, password)) {
        return false;
    }
    // Reached only after a successful load, so a failure keeps the login in use so far. Every copy
    // of this provider uses the new one.
    d->user = user;
    d->password = password;
    return true;
}

bool Provider::saveCredentials(const QString &user, const QString &password)
{
    PlatformDependent *platform = d->platformForBaseUrl();
    if (!platform) {
        return false;
    }
    // The login is taken into use before it is stored, so later requests carry it even when the
    // platform fails to save it and false is returned. Without a platform nothing changes.
    d->user = user;
    d->password = password;
    return platform->saveCredentials(d->baseUrl, user, password);
}

QString Provider::personServiceVersion() const { return d->personVersion; }
QString Provider::friendServiceVersion() const { return d->friendVersion; }
QString Provider::messageServiceVersion() const { return d->messageVersion; }
QString Provider::achievementServiceVersion() const { return d->achievementVersion; }
QString Provider::activityServiceVersion() const { return d->activityVersion; }
QString Provider::contentServiceVersion() const { return d->contentVersion; }
QString Provider::fanServiceVersion() const { return d->fanVersion; }
QString Provider::forumServiceVersion() const { return d->forumVersion; }
QString Provider::knowledgebaseServiceVersion() const { return d->knowledgebaseVersion; }
QString Provider::eventServiceVersion() const { return d->eventVersion; }
QString Provider::commentServiceVersion() const { return d->commentVersion; }
QString Provider::buildServiceVersion() const { return d->buildServiceVersion; }
QString Provider::configServiceVersion() const { return d->configVersion; }
QString Provider::privateDataServiceVersion() const { return d->privateDataVersion; }
bool Provider::hasPersonService() const { return !d->personVersion.isEmpty(); }
bool Provider::hasFriendService() const { return !d->friendVersion.isEmpty(); }
bool Provider::hasMessageService() const { return !d->messageVersion.isEmpty(); }
bool Provider::hasAchievementService() const { return !d->achievementVersion.isEmpty(); }
bool Provider::hasActivityService() const { return !d->activityVersion.isEmpty(); }
bool Provider::hasContentService() const { return !d->contentVersion.isEmpty(); }
bool Provider::hasFanService() const { return !d->fanVersion.isEmpty(); }
bool Provider::hasForumService() const { return !d->forumVersion.isEmpty(); }
bool Provider::hasKnowledgebaseService() const { return !d->knowledgebaseVersion.isEmpty(); }
bool Provider::hasEventService() const { return !d->eventVersion.isEmpty(); }
bool Provider::hasCommentService() const { return !d->commentVersion.isEmpty(); }
bool Provider::hasBuildService() const { return !d->buildServiceVersion.isEmpty(); }
bool Provider::hasConfigService() const { return !d->configVersion.isEmpty(); }
bool Provider::hasPrivateDataService() const { return !d->privateDataVersion.isEmpty(); }

// --- request construction -------------------------------------------------------------------

QUrl Provider::createUrl(const QString &path) const { return d->createUrl(path); }
QNetworkRequest Provider::createRequest(const QUrl &url) const { return d->createRequest(url); }
QNetworkRequest Provider::createRequest(const QString &path) const
{
    return d->createRequest(d->createUrl(path));
}

} // namespace Sorvane
