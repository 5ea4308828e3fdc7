// A platform plugin for the test suites, built twice: as a second-revision platform, always
// ready, and with TELVO_REVISION 3 as a third-revision one that starts not ready. A suite steers
// it through its properties and invokable methods, which it reaches through the plugin loader.

#include <Sorvane/platformdependent_v3.h>

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>

class TelvoPlatform : public
#if TELVO_REVISION == 3
                      Sorvane::PlatformDependentV3
#else
                      QObject,
                      public Sorvane::PlatformDependentV2
#endif
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.telvo.Sorvane.Internals/1.2")
    Q_INTERFACES(Sorvane::PlatformDependent Sorvane::PlatformDependentV2)
    /// What defaultProviderFiles() answers.
    Q_PROPERTY(QList<QUrl> defaultFiles MEMBER m_defaultFiles)
    /// The files handed to addToDefaultProviderFiles() and removeFromDefaultProviderFiles().
    Q_PROPERTY(QList<QUrl> addedFiles MEMBER m_addedFiles)
    Q_PROPERTY(QList<QUrl> removedFiles MEMBER m_removedFiles)
    /// What the user answers when asked for credentials; no user name means no answer.
    Q_PROPERTY(QString promptUser MEMBER m_promptUser)
    Q_PROPERTY(QString promptPassword MEMBER m_promptPassword)
    /// How often the user was asked, and how many GET requests were sent.
    Q_PROPERTY(int prompts MEMBER m_prompts)
    Q_PROPERTY(int gets MEMBER m_gets)
    /// When set, get() hands back no reply, as a broken platform might.
    Q_PROPERTY(bool sendsNothing MEMBER m_sendsNothing)

public:
    /// Forgets what earlier tests did: settings, counters, credentials and Qt's cached logins.
    Q_INVOKABLE void reset()
    {
        m_defaultFiles.clear();
        m_addedFiles.clear();
        m_removedFiles.clear();
        m_promptUser.clear();
        m_promptPassword.clear();
        m_prompts = 0;
        m_gets = 0;
        m_sendsNothing = false;
        m_credentials.clear();
        m_manager.clearAccessCache();
#if TELVO_REVISION == 3
        m_ready = false;
#endif
    }

#if TELVO_REVISION == 3
    Q_INVOKABLE void setReady(bool ready)
    {
        m_ready = ready;
        Q_EMIT readyChanged();
    }
    bool isReady() override { return m_ready; }
#endif

    QList<QUrl> defaultProviderFiles() override { return m_defaultFiles; }
    void addToDefaultProviderFiles(const QUrl &url) override { m_addedFiles.append(url); }
    void removeFromDefaultProviderFiles(const QUrl &url) override { m_removedFiles.append(url); }
    void setProviderEnabled(const QUrl &, bool) override {}
    bool isProviderEnabled(const QUrl &) override { return true; }
    bool hasCredentials(const QUrl &baseUrl) override { return m_credentials.contains(baseUrl); }
    bool loadCredentials(const QUrl &baseUrl, QString &user, QString &password) override
    {
        if (!hasCredentials(baseUrl)) {
            return false;
        }
        std::tie(user, password) = m_credentials.value(baseUrl);
        return true;
    }
    bool promptForCredentials(const QUrl &, QString &user, QString &password) override
    {
        ++m_prompts;
        if (m_promptUser.isEmpty()) {
            return false;
        }
        user = m_promptUser;
        password = m_promptPassword;
        return true;
    }
    bool saveCredentials(const QUrl &baseUrl, const QString &user, const QString &password) override
    {
        m_credentials.insert(baseUrl, {user, password});
        return true;
    }
    QNetworkReply *get(const QNetworkRequest &request) override
    {
        ++m_gets;
        return m_sendsNothing ? nullptr : m_manager.get(request);
    }
    QNetworkReply *post(const QNetworkRequest &request, QIODevice *data) override
    {
        return m_manager.post(request, data);
    }
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &data) override
    {
        return m_manager.post(request, data);
    }
    QNetworkAccessManager *networkAccessManager() override { return &m_manager; }
    QNetworkReply *deleteResource(const QNetworkRequest &request) override
    {
        return m_manager.deleteResource(request);
    }
    QNetworkReply *put(const QNetworkRequest &request, QIODevice *data) override
    {
        return m_manager.put(request, data);
    }
    QNetworkReply *put(const QNetworkRequest &request, const QByteArray &data) override
    {
        return m_manager.put(request, data);
    }

private:
    QNetworkAccessManager m_manager;
    QList<QUrl> m_defaultFiles;
    QList<QUrl> m_addedFiles;
    QList<QUrl> m_removedFiles;
    QString m_promptUser;
    QString m_promptPassword;
    int m_prompts = 0;
    int m_gets = 0;
    bool m_sendsNothing = false;
    QHash<QUrl, QPair<QString, QString>> m_credentials;
#if TELVO_REVISION == 3
    bool m_ready = false;
#endif
};

#include "telvoplatform.moc"
