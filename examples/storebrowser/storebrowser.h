#ifndef STOREBROWSER_STOREBROWSER_H
#define STOREBROWSER_STOREBROWSER_H

// What the QML pages of the store browser read and call: the provider found in a providers
// file, its categories, a paging model of the search, the open item with its downloads and
// comment threads, a download with progress, and the account that votes and comments.

#include <Sorvane/Content>
#include <Sorvane/ListModel>
#include <Sorvane/Provider>
#include <Sorvane/ProviderManager>

#include <QDir>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

class QNetworkReply;
class QQmlApplicationEngine;

class StoreBrowser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    Q_PROPERTY(QString providerName READ providerName NOTIFY readyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(Sorvane::ListModel *contents READ contents CONSTANT)
    Q_PROPERTY(QVariantMap item READ item NOTIFY itemChanged)
    Q_PROPERTY(QVariantList comments READ comments NOTIFY commentsChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadChanged)
    Q_PROPERTY(QString downloadStatus READ downloadStatus NOTIFY downloadChanged)
    Q_PROPERTY(QString downloadedFile READ downloadedFile NOTIFY downloadChanged)
    Q_PROPERTY(QString user READ user NOTIFY accountChanged)
    Q_PROPERTY(QString accountStatus READ accountStatus NOTIFY accountChanged)

public:
    /// Reads the providers file and takes its first provider with a content service; downloads
    /// are saved in `downloads`.
    StoreBrowser(const QUrl &providersFile, const QDir &downloads, QObject *parent = nullptr);

    /// Loads the window's QML into `engine`, with this object as its "store".
    void show(QQmlApplicationEngine &engine);

    bool isReady() const;
    QString providerName() const;
    QString status() const;
    QVariantList categories() const;
    Sorvane::ListModel *contents();
    QVariantMap item() const;
    QVariantList comments() const;
    double downloadProgress() const;
    QString downloadStatus() const;
    QString downloadedFile() const;
    QString user() const;
    QString accountStatus() const;

    /// Searches the text in the category (all categories when `categoryId` is empty).
    Q_INVOKABLE void search(const QString &text, const QString &categoryId);
    /// The small preview picture of a record from the contents model.
    Q_INVOKABLE QUrl previewOf(const QVariant &record) const;
    /// Opens the item page: the item with its downloads, then its comment threads.
    Q_INVOKABLE void openItem(const QString &id);
    Q_INVOKABLE void closeItem();
    /// Fetches the open item's download of that number into the downloads folder.
    Q_INVOKABLE void download(int number);
    /// Checks the account with the provider and keeps it for votes and comments.
    Q_INVOKABLE void login(const QString &user, const QString &password);
    Q_INVOKABLE void vote(int rating);
    /// Comments on the open item, answering the comment `parentId` when it is not empty.
    Q_INVOKABLE void comment(const QString &parentId, const QString &subject,
                             const QString &message);

Q_SIGNALS:
    void readyChanged();
    void statusChanged();
    void categoriesChanged();
    void itemChanged();
    void commentsChanged();
    void downloadChanged();
    void accountChanged();

private:
    void useProvider(const Sorvane::Provider &provider);
    void setStatus(const QString &status);
    void loadComments(const QString &id);
    void saveDownload(QNetworkReply *reply, const QString &fileName);

    Sorvane::ProviderManager m_manager;
    Sorvane::Provider m_provider;
    Sorvane::ListModel m_contents;
    QList<Sorvane::Category> m_categories;
    QString m_status;
    Sorvane::Content m_item;
    QVariantList m_comments;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_download;
    QDir m_downloads;
    double m_downloadProgress = 0;
    QString m_downloadStatus;
    QString m_downloadedFile;
    QString m_user;
    QString m_accountStatus;
};

#endif
