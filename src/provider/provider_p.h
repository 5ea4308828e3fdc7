#ifndef SORVANE_PROVIDER_P_H
#define SORVANE_PROVIDER_P_H

// The one construction path of every request operation: a verb, a path built from a literal and
// the runtime ids, a query and a body.

#include "platformdependent_v2.h"
#include "provider.h"

#include <initializer_list>
#include <QMap>
#include <QMutex>
#include <QNetworkRequest>
#include <QSharedData>
#include <utility>

namespace Sorvane {

class BaseJob;
class PostJob;
struct SharedKey;

/// Query items in the order they are sent.
using QueryItems = QList<std::pair<QString, QString>>;

/// The "page" and "pagesize" items that every paged list sends, in that order.
template<typename Number> QueryItems pagingItems(Number page, Number pageSize)
{
    return {{QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("pagesize"), QString::number(pageSize)}};
}

/// Appends "sortmode" with the word, or nothing for a null word (an order the list does not
/// know).
inline void appendSortMode(QueryItems &query, const QString &word)
{
    if (!word.isNull()) {
        query.append({QStringLiteral("sortmode"), word});
    }
}

/// A path relative to the base URL: a literal pattern whose %1, %2, ... are runtime ids. Each id
/// is one path segment, percent-encoded so that it cannot add segments, a query or a fragment;
/// an id that is empty, "." or ".." makes the path invalid, and the operation returns no job.
/// A part of the pattern in square brackets is optional: "achievements/data/%1[/%2]" leaves
/// "/%2" out when the second id is empty (and so is the path for an empty first id). A bracketed
/// part is left out when every id in it is empty; brackets do not nest.
class SORVANE_AUTOTEST_EXPORT OcsPath
{
public:
    OcsPath(const char *literal);
    OcsPath(const char *pattern, std::initializer_list<QString> ids);

    bool isValid() const { return m_valid; }
    const QString &toString() const { return m_path; }

    /// The percent-encoding of one path segment.
    static QString encodeSegment(const QString &id);

private:
    QString m_path;
    bool m_valid = true;
};

/// The file part of a multipart upload: its bytes, or the caller's device when there is one.
struct FilePart
{
    QString fileName;
    QByteArray data;
    QString fieldName;
    QIODevice *device = nullptr;
};

class SORVANE_AUTOTEST_EXPORT ProviderPrivate : public QSharedData
{
public:
    QUrl baseUrl;
    /// baseUrl.isValid(), asked by every operation: the base URL changes only in setBaseUrl().
    bool baseUrlValid = false;
    /// The base URL's text, which every request URL starts with; the base URL never changes.
    QString baseUrlText;
    /// Parsed from iconText when first asked for; see iconUrl().
    mutable QUrl icon;
    QString name;
    QString user;
    QString password;
    QString personVersion;
    QString friendVersion;
    QString messageVersion;
    QString achievementVersion;
    QString activityVersion;
    QString contentVersion;
    QString fanVersion;
    QString forumVersion;
    QString knowledgebaseVersion;
    QString eventVersion;
    QString commentVersion;
    /// Services a provider file names that no constructor takes: set by the file's reader.
    QString buildServiceVersion;
    QString configVersion;
    QString privateDataVersion;
    QString registerUrl;
    PlatformDependent *platform = nullptr;
    QString additionalAgentInformation;
    /// A provider file's icon text, not parsed yet: few applications ask for the icon of every
    /// provider they read, and parsing a URL is a large part of reading an entry. Null when
    /// `icon` holds the icon.
    mutable QString iconText;

    /// The icon: `icon`, parsed (tolerant mode) from iconText first when that is pending.
    QUrl iconUrl() const;

    /// `text`, when not null, is what url.toString() gives (a provider file's own text) and
    /// `path` what url.path(QUrl::FullyEncoded) gives: they are taken instead of serialising the
    /// URL again.
    void setBaseUrl(const QUrl &url, const QString &text = QString(),
                    const QString &path = QString())
    {
        baseUrl = url;
        baseUrlValid = url.isValid();
        if (!text.isNull()) {
            Q_ASSERT(text == url.toString());
            Q_ASSERT(path == url.path(QUrl::FullyEncoded));
            baseUrlText = text;
            joinedBasePath = path;
        } else {
            baseUrlText = url.toString();
            joinedBasePath = url.path(QUrl::FullyEncoded);
        }
        // Paths are joined to the base URL's text: "http://host/v1" asks for
        // "http://host/v1/config", as provider files written without the final slash mean.
        if (!baseUrlText.isEmpty() && !baseUrlText.endsWith(QLatin1Char('/'))) {
            baseUrlText += QLatin1Char('/');
        }
        // A plain path is set on a copy of the parsed base instead of parsing the whole URL
        // again. A base with a query or fragment takes every path into those.
        if (!joinedBasePath.endsWith(QLatin1Char('/'))) {
            joinedBasePath += QLatin1Char('/');
        }
        joinsByParts = baseUrlValid && !url.hasQuery() && !url.hasFragment();
        QMutexLocker locker(&m_template.lock);
        m_template.lastPath = QString();
        m_template.lastPathUrl = QUrl();
    }
    /// Takes the platform object and looks up the stored credentials of the base URL; the last
    /// step of building a provider, after setBaseUrl().
    void attach(PlatformDependent *internals);
    /// The provider of a private object filled in place.
    static Provider wrap(ProviderPrivate *filled) { return Provider(filled); }
    /// The platform object, when the base URL is valid and there is one: the accessors that
    /// reach the platform ask nothing of it otherwise.
    PlatformDependent *platformForBaseUrl() const { return baseUrlValid ? platform : nullptr; }
    QUrl createUrl(const QString &path) const;
    QNetworkRequest createRequest(const QUrl &url) const;
    /// Drops the request template; the next request builds it again.
    void requestHeadersChanged();
    /// The user agent every request carries.
    QString userAgent() const;
    /// Puts the user name and password on the request as attributes 1001 and 1002, when there is
    /// a user name; the job sends them as the request's Basic credentials.
    void setCredentials(QNetworkRequest &request) const;
    /// What every request of the provider carries besides its headers: the base URL and Qt's
    /// reuse of credentials switched off.
    void setProviderAttributes(QNetworkRequest &request) const;
    /// The URL of a path with query items; query values reach the server unchanged.
    QUrl url(const OcsPath &path, const QueryItems &query = {}) const;

    /// A job for a GET of the path with the query, or null.
    template<class Job> Job *get(const OcsPath &path, const QueryItems &query = {}) const
    {
        if (!baseUrlValid || !path.isValid()) {
            return nullptr;
        }
        return new Job(platform, createRequest(url(path, query)));
    }

    /// A job for a POST of the form fields to the path, or null.
    template<class Job>
    Job *post(const OcsPath &path, const QMap<QString, QString> &fields = {}) const
    {
        if (!baseUrlValid || !path.isValid()) {
            return nullptr;
        }
        return new Job(platform, createRequest(createUrl(path.toString())), fields);
    }

    /// A job for a PUT of the form fields to the path, or null (also without a second-revision
    /// platform object).
    template<class Job>
    Job *put(const OcsPath &path, const QMap<QString, QString> &fields = {}) const
    {
        if (!baseUrlValid || !hasSecondRevision() || !path.isValid()) {
            return nullptr;
        }
        return new Job(platform, createRequest(createUrl(path.toString())), fields);
    }

    /// A job for a DELETE of the path, or null (also without a second-revision platform object).
    template<class Job> Job *deleteResource(const OcsPath &path) const
    {
        if (!baseUrlValid || !hasSecondRevision() || !path.isValid()) {
            return nullptr;
        }
        return new Job(platform, createRequest(createUrl(path.toString())));
    }

    /// The job in flight on this thread for a GET of `url` by this provider's platform and pair,
    /// now held by one more caller; null when there is none. Only callers who would send the
    /// same request share one.
    BaseJob *sharedJob(const QUrl &url) const;
    /// Offers `job` to later callers of sharedJob() until it finishes or is destroyed.
    void shareJob(const QUrl &url, BaseJob *job) const;
    SharedKey sharedKey(const QUrl &url) const;

    /// A POST of a multipart/form-data body: the text fields in order, then the file if any.
    PostJob *postMultipart(const OcsPath &path, const QueryItems &fields,
                           const FilePart *file = nullptr) const;
    /// postMultipart() with the file part read from its device as the body goes out, the wire
    /// form unchanged; a null job with a warning for a device that cannot be streamed.
    PostJob *postMultipartDevice(const OcsPath &path, const QueryItems &fields,
                                 const FilePart &file) const;

private:
    /// The request of `url` with every request's headers, without credentials.
    QNetworkRequest preparedRequest(const QUrl &url) const;
    bool hasSecondRevision() const { return dynamic_cast<PlatformDependentV2 *>(platform); }
    /// One default request for every provider's template to start from: a provider that never
    /// sends a request then allocates none (a provider file may hold thousands).
    static const QNetworkRequest &emptyRequest();

    /// The headers every request carries, built once: the user agent follows the application's
    /// name and version, which may change while the provider lives, and the additional agent
    /// information. Copies of the provider share it, possibly across threads.
    struct RequestTemplate
    {
        RequestTemplate() = default;
        RequestTemplate(const RequestTemplate &) {}
        RequestTemplate &operator=(const RequestTemplate &) { return *this; }

        QMutex lock;
        bool built = false;
        QString applicationName;
        QString applicationVersion;
        QNetworkRequest request = emptyRequest();
        /// The last path joined to the base URL and its URL: operations that poll one resource
        /// (the categories, a list page after page) ask for the same path again and again.
        QString lastPath;
        QUrl lastPathUrl;
        /// The last request built, headers and URL, without credentials.
        QNetworkRequest lastRequest = emptyRequest();
        bool hasLastRequest = false;
    };
    mutable RequestTemplate m_template;
    QString joinedBasePath;
    bool joinsByParts = false;
};

} // namespace Sorvane

#endif
