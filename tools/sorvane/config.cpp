/*
 * Finds the settings file, parses its "key = value" lines and answers questions about them. read()
 * fills two maps under the same keys, one with the values and one with the line numbers that
 * where() puts into messages. providerFiles() and where() also use the path that read() stored, so
 * they need an object that came from read().
 */
#include "config.h"

#include "failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace SorvaneCli {

namespace {

const QStringList keys = {u"providers"_s, u"provider"_s, u"user"_s, u"timeout"_s, u"cache"_s};

} // namespace

QString ConfigFile::path()
{
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative folders are to be ignored: they would depend on where the program runs.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::homePath() + u"/.config"_s;
    }
    return folder + u"/sorvane/config"_s;
}

ConfigFile ConfigFile::read()
{
    ConfigFile config;
    config.m_path = path();
    QFile file(config.m_path);
    if (!file.exists()) {
        return config;
    }
    if (QFileInfo(file).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw Failure{
            Exit::LocalFile,
            u"cannot read the config file %1: %2"_s.arg(
                config.m_path, QFileInfo(file).isDir() ? u"it is a folder"_s : file.errorString())};
    }
    int number = 0;
    while (!file.atEnd()) {
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // real position in the file.
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed();
        const auto malformed = [&](const QString &why) {
            return Failure{Exit::Usage, u"%1:%2: %3 (see sorvane --help)"_s.arg(
                                            config.m_path, QString::number(number), why)};
        };
        if (equals < 0 || key.isEmpty()) {
            throw malformed(u"expected 'key = value', not '%1'"_s.arg(line));
        }
        if (!keys.contains(key)) {
            throw malformed(u"unknown key '%1'; the keys are %2"_s.arg(key, keys.join(u", "_s)));
        }
        // Only the first '=' separates, so "user = a=b" gives "a=b". A repeated key replaces both
        // value and line number, so where() names the line that won.
        config.m_values.insert(key, line.mid(equals + 1).trimmed());
        config.m_lines.insert(key, number);
    }
    return config;
}

QStringList ConfigFile::providerFiles() const
{
    const QDir folder = QFileInfo(m_path).absoluteDir();
    QStringList files;
    // Spaces separate the entries, so a path cannot contain one; an empty or absent value gives an
    // empty list.
    for (const QString &file : value(u"providers"_s).split(u' ', Qt::SkipEmptyParts)) {
        if (file.contains(u"://"_s)) {
            files.append(file);
        } else if (file.startsWith(u"~/"_s)) {
            // mid(1) drops only the '~' and keeps the slash that joins the two parts.
            files.append(QDir::homePath() + file.mid(1));
        } else {
            // An absolute path comes back from absoluteFilePath() unchanged.
            files.append(folder.absoluteFilePath(file));
        }
    }
    return files;
}

QString ConfigFile::where(const QString &key) const
{
    return u"%1:%2: %3"_s.arg(m_path, QString::number(m_lines.value(key)), key);
}

} // namespace SorvaneCli
