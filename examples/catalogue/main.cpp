// sorvane-catalogue: fetches the content catalogue of one OCS provider (categories, licenses,
// distributions and home-page types) and prints it as four tables.
//
//   sorvane-catalogue --providers http://127.0.0.1:8080/providers.xml
//   sorvane-catalogue --provider http://127.0.0.1:8080/ocs/v1/
//
// The four requests run side by side; the tables are printed once all of them have answered.
// Any request that does not succeed ends the program with one line on stderr and status 1.

#include "providerloader.h"

#include <Sorvane/category.h>
#include <Sorvane/distribution.h>
#include <Sorvane/homepagetype.h>
#include <Sorvane/license.h>
#include <Sorvane/listjob.h>
#include <Sorvane/metadata.h>
#include <Sorvane/provider.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Sorvane;

namespace {

const char programName[] = "sorvane-catalogue";

void fail(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", programName, message.toLocal8Bit().constData());
}

// Prints one table: a title with the row count, a header line, a rule and the rows, each column
// as wide as its widest cell. The last column is not padded, so long links do not add trailing
// blanks.
void printTable(QTextStream &out, const QString &title, const QStringList &headers,
                const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (const QString &header : headers) {
        widths.append(header.size());
    }
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths.at(i), row.at(i).size());
        }
    }
    const auto printRow = [&out, &widths](const QStringList &cells) {
        QString line = QStringLiteral("  ");
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size()) {
                line += cells.at(i).leftJustified(widths.at(i)) + QStringLiteral("  ");
            } else {
                line += cells.at(i);
            }
        }
        out << line << '\n';
    };

    out << title << " (" << rows.size() << ")\n";
    printRow(headers);
    QStringList rules;
    for (qsizetype width : std::as_const(widths)) {
        rules.append(QString(width, QLatin1Char('-')));
    }
    printRow(rules);
    for (const QStringList &row : rows) {
        printRow(row);
    }
    out << '\n';
}

QString idText(uint id) { return QString::number(id); }

// One line that says which request failed and what the provider or the network said.
QString describeFailure(const QString &what, const Metadata &metadata)
{
    const QString kind = metadata.error() == Metadata::TransportError
                             ? QStringLiteral("transport error")
                             : QStringLiteral("OCS error");
    QStringList details;
    if (!metadata.statusString().isEmpty()) {
        details.append(metadata.statusString());
    }
    if (!metadata.message().isEmpty()) {
        details.append(metadata.message());
    }
    QString line = what + QStringLiteral(": ") + kind + QStringLiteral(", status code ") +
                   QString::number(metadata.statusCode());
    if (!details.isEmpty()) {
        line += QStringLiteral(": ") + details.join(QStringLiteral(" - "));
    }
    return line;
}

// Fetches the four catalogue lists of one provider and prints them. `done` receives the exit
// status once every request has answered.
class CatalogueRun
{
public:
    CatalogueRun(const Provider &provider, std::function<void(int)> done)
        : m_provider(provider), m_done(std::move(done))
    {}

    void start()
    {
        fetch(0, QStringLiteral("categories"), m_provider.requestCategories(), m_categories);
        fetch(1, QStringLiteral("licenses"), m_provider.requestLicenses(), m_licenses);
        fetch(2, QStringLiteral("distributions"), m_provider.requestDistributions(),
              m_distributions);
        fetch(3, QStringLiteral("home-page types"), m_provider.requestHomePageTypes(),
              m_homePageTypes);
    }

private:
    template<class T> void fetch(int slot, const QString &what, ListJob<T> *job, QList<T> &target)
    {
        if (!job) {
            finishSlot(slot, what + QStringLiteral(": the provider cannot build the request"));
            return;
        }
        // The job deletes itself after finished(); copy what it found here.
        QObject::connect(job, &BaseJob::finished, job, [this, slot, what, job, &target] {
            const Metadata metadata = job->metadata();
            if (metadata.error() != Metadata::Success) {
                finishSlot(slot, describeFailure(what, metadata));
                return;
            }
            target = job->itemList();
            finishSlot(slot, QString());
        });
        job->start();
    }

    void finishSlot(int slot, const QString &error)
    {
        m_errors[size_t(slot)] = error;
        if (--m_pending > 0) {
            return;
        }
        // Report the first failure in the order the lists are printed, whichever came first.
        for (const QString &e : m_errors) {
            if (!e.isEmpty()) {
                fail(e);
                m_done(1);
                return;
            }
        }
        print();
        m_done(0);
    }

    void print() const
    {
        QTextStream out(stdout);
        out << m_provider.name() << "  " << m_provider.baseUrl().toString() << "\n\n";

        QList<QStringList> rows;
        for (const Category &c : m_categories) {
            rows.append({c.id(), c.name(), c.displayName()});
        }
        printTable(out, QStringLiteral("Categories"),
                   {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Display name")},
                   rows);

        rows.clear();
        for (const License &l : m_licenses) {
            rows.append({idText(l.id()), l.name(), l.url().toString()});
        }
        printTable(out, QStringLiteral("Licenses"),
                   {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Link")}, rows);

        rows.clear();
        for (const Distribution &d : m_distributions) {
            rows.append({idText(d.id()), d.name()});
        }
        printTable(out, QStringLiteral("Distributions"),
                   {QStringLiteral("ID"), QStringLiteral("Name")}, rows);

        rows.clear();
        for (const HomePageType &h : m_homePageTypes) {
            rows.append({idText(h.id()), h.name()});
        }
        printTable(out, QStringLiteral("Home-page types"),
                   {QStringLiteral("ID"), QStringLiteral("Name")}, rows);
        out.flush();
    }

    Provider m_provider;
    std::function<void(int)> m_done;
    int m_pending = 4;
    std::array<QString, 4> m_errors;
    QList<Category> m_categories;
    QList<License> m_licenses;
    QList<Distribution> m_distributions;
    QList<HomePageType> m_homePageTypes;
};

QUrl httpUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return QUrl();
    }
    return url;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The library builds its user agent from these.
    QCoreApplication::setApplicationName(QString::fromLatin1(programName));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the content catalogue of an OCS provider."));
    parser.addHelpOption();
    const QCommandLineOption providerOption(
        QStringLiteral("provider"),
        QStringLiteral("Base URL of the provider's API (http://HOST:PORT/ocs/v1/)."),
        QStringLiteral("BASE_URL"));
    const QCommandLineOption providersOption(
        QStringLiteral("providers"),
        QStringLiteral("URL of a provider file; its first provider is used."),
        QStringLiteral("URL"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Give up after SECONDS seconds."),
                                           QStringLiteral("SECONDS"), QStringLiteral("30"));
    parser.addOptions({providerOption, providersOption, timeoutOption});
    if (!parser.parse(QCoreApplication::arguments())) {
        fail(parser.errorText());
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    if (parser.isSet(providerOption) == parser.isSet(providersOption)) {
        fail(QStringLiteral("give either --provider BASE_URL or --providers URL"));
        return 2;
    }
    bool timeoutOk = false;
    const int timeout = parser.value(timeoutOption).toInt(&timeoutOk);
    if (!timeoutOk || timeout <= 0) {
        fail(QStringLiteral("--timeout takes a positive number of seconds"));
        return 2;
    }
    const bool fromFile = parser.isSet(providersOption);
    QUrl url = httpUrl(parser.value(fromFile ? providersOption : providerOption));
    if (url.isEmpty()) {
        fail(QStringLiteral("not an http or https URL: ") +
             parser.value(fromFile ? providersOption : providerOption));
        return 2;
    }
    if (!fromFile && !url.path().endsWith(QLatin1Char('/'))) {
        // Request paths are appended to the base URL's text, so it has to end in a slash.
        url.setPath(url.path() + QLatin1Char('/'));
    }

    ProviderLoader loader;
    std::unique_ptr<CatalogueRun> run;
    const auto finish = [](int status) { QCoreApplication::exit(status); };

    QObject::connect(&loader, &ProviderLoader::failed, &app, [finish](const QString &reason) {
        fail(reason);
        finish(1);
    });
    QObject::connect(
        &loader, &ProviderLoader::providerReady, &app, [&run, finish](const Provider &provider) {
            if (!provider.hasContentService()) {
                fail(provider.baseUrl().toString() + QStringLiteral(" offers no content service"));
                finish(1);
                return;
            }
            run = std::make_unique<CatalogueRun>(provider, finish);
            run->start();
        });

    // Load from the event loop, so that every outcome, even an immediate one, can end it.
    QTimer::singleShot(0, &app, [&] {
        if (fromFile) {
            loader.loadProviderFile(url);
        } else {
            loader.loadBaseUrl(url);
        }
    });
    QTimer::singleShot(std::chrono::seconds(timeout), &app, [&] {
        fail(QStringLiteral("no answer from %1 within %2 s").arg(url.toString()).arg(timeout));
        finish(1);
    });
    return app.exec();
}
