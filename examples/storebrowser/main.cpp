// The store browser: a Qt Quick window on the first content provider of a providers file.
// Run as: sorvane-storebrowser PROVIDERS_FILE_OR_URL [DOWNLOAD_FOLDER]
#include "storebrowser.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("sorvane-storebrowser"));
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        QTextStream(stderr)
            << "usage: sorvane-storebrowser PROVIDERS_FILE_OR_URL [DOWNLOAD_FOLDER]\n";
        return 2;
    }
    const QUrl file =
        QUrl::fromUserInput(arguments.at(1), QDir::currentPath(), QUrl::AssumeLocalFile);
    const QString downloads =
        arguments.value(2, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    StoreBrowser store(file, QDir(downloads));
    QQmlApplicationEngine engine;
    store.show(engine);
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    return app.exec();
}
