// sorvane-catalogue: the library in one short program. It finds a provider through
// ProviderManager, lists the provider's categories, searches its newest items and asks for the
// download link of the first one.
//
//   sorvane-catalogue --providers http://127.0.0.1:8080/providers.xml
//   sorvane-catalogue providers.xml
//
// Every request ends in one of three ways that the program tells apart: the network or HTTP
// failed (exit status 3), the provider answered with an OCS error status (4), or the provider
// refused the credentials (6).

#include <Sorvane/category.h>
#include <Sorvane/content.h>
#include <Sorvane/downloaditem.h>
#include <Sorvane/itemjob.h>
#include <Sorvane/listjob.h>
#include <Sorvane/metadata.h>
#include <Sorvane/provider.h>
#include <Sorvane/providermanager.h>

#include <cstdio>
#include <functional>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

using namespace Sorvane;

namespace {

QTextStream out(stdout);

int fail(const QString &message, int status)
{
    std::fprintf(stderr, "sorvane-catalogue: %s\n", qUtf8Printable(message));
    return status;
}

// Whether the job succeeded; otherwise ends the program with a line that says what failed.
bool succeeded(BaseJob *job, const char *what)
{
    const Metadata metadata = job->metadata();
    const QString request = QString::fromLatin1(what);
    if (metadata.error() == Metadata::Success) {
        return true;
    }
    // The exit status tells the kinds of failure apart; the library's sentence says what it was.
    int status = 4;
    if (metadata.error() == Metadata::TransportError) {
        // An HTTP 401 is the provider refusing the request's credentials (or their absence).
        status = metadata.statusCode() == 401 ? 6 : 3;
    }
    QCoreApplication::exit(fail(request + QStringLiteral(": ") + metadata.errorString(), status));
    return false;
}

// The first item's first download.
void showDownload(Provider provider, const Content &item)
{
    ItemJob<DownloadItem> *job = provider.downloadLink(item.id(), QStringLiteral("1"));
    QObject::connect(job, &BaseJob::finished, [job] {
        if (succeeded(job, "download link")) {
            out << "Download: " << job->result().url().toString() << Qt::endl;
            QCoreApplication::exit(0);
        }
    });
    job->start();
}

// The five newest items of the categories.
void search(Provider provider, const QList<Category> &categories)
{
    ListJob<Content> *job =
        provider.searchContents(categories, QString(), Provider::SortNewest, 0, 5);
    QObject::connect(job, &BaseJob::finished, [provider, job]() mutable {
        if (!succeeded(job, "search")) {
            return;
        }
        const QList<Content> items = job->itemList();
        out << "Newest items (" << job->metadata().totalItems() << " in all):\n";
        for (const Content &item : items) {
            out << "  " << item.id() << "  " << item.name() << '\n';
        }
        out.flush();
        if (items.isEmpty()) {
            QCoreApplication::exit(0);
        } else {
            showDownload(provider, items.constFirst());
        }
    });
    job->start();
}

void listCategories(Provider provider)
{
    out << "Provider: " << provider.name() << " (" << provider.baseUrl().toString() << ")\n";
    ListJob<Category> *job = provider.requestCategories();
    QObject::connect(job, &BaseJob::finished, [provider, job]() mutable {
        if (!succeeded(job, "categories")) {
            return;
        }
        const QList<Category> categories = job->itemList();
        out << "Categories:\n";
        for (const Category &category : categories) {
            out << "  " << category.id() << "  " << category.displayName() << '\n';
        }
        search(provider, categories);
    });
    job->start();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvane-catalogue"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Shows what an OCS provider offers."));
    options.addHelpOption();
    const QCommandLineOption providers(QStringLiteral("providers"),
                                       QStringLiteral("The provider file (a URL or a path)."),
                                       QStringLiteral("file"));
    options.addOption(providers);
    options.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The provider file."));
    options.process(app);
    QString file = options.value(providers);
    if (file.isEmpty() && !options.positionalArguments().isEmpty()) {
        file = options.positionalArguments().constFirst();
    }
    if (file.isEmpty()) {
        return fail(
            QStringLiteral("name a provider file, e.g. --providers https://example.org/p.xml"), 1);
    }
    const QUrl url = QFileInfo::exists(file)
                         ? QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())
                         : QUrl::fromUserInput(file);
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) {
        return fail(QStringLiteral("no such file: ") + url.toLocalFile(), 1);
    }

    // The manager reads the file and announces each provider in it; the first one is used.
    ProviderManager manager;
    QList<Provider> found;
    QObject::connect(&manager, &ProviderManager::providerAdded,
                     [&found](const Provider &provider) { found.append(provider); });
    QObject::connect(&manager, &ProviderManager::failedToLoad,
                     [](const QUrl &failed, QNetworkReply::NetworkError error) {
                         QCoreApplication::exit(fail(
                             QStringLiteral("cannot read ") + failed.toDisplayString() +
                                 QStringLiteral(" (network error ") + QString::number(error) + u')',
                             3));
                     });
    QObject::connect(&manager, &ProviderManager::defaultProvidersLoaded, [&found, url] {
        if (found.isEmpty()) {
            QCoreApplication::exit(
                fail(QStringLiteral("no provider in ") + url.toDisplayString(), 1));
        } else {
            listCategories(found.constFirst());
        }
    });
    manager.addProviderFile(url);
    return app.exec();
}
