#ifndef SORVANE_CLI_CONFIG_H
#define SORVANE_CLI_CONFIG_H

#include <QMap>
#include <QString>
#include <QStringList>

namespace SorvaneCli {

/// The settings of the config file, which stand behind the command line and the environment.
class ConfigFile
{
public:
    /// Where the config file is looked for: $XDG_CONFIG_HOME/sorvane/config, or
    /// ~/.config/sorvane/config when that variable is unset, empty or not an absolute path.
    static QString path();
    /// Reads the file at path(); a missing file gives no settings. Throws a usage Failure for a
    /// line that is not "key = value" with a known key, and a local-file Failure for a file
    /// that exists but cannot be read.
    static ConfigFile read();

    bool contains(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key) const { return m_values.value(key); }
    /// The providers files of the "providers" key, relative paths taken from the file's folder.
    QStringList providerFiles() const;
    /// "FILE:LINE: key", for a message about the key's value.
    QString where(const QString &key) const;

private:
    QString m_path;
    QMap<QString, QString> m_values;
    QMap<QString, int> m_lines;
};

} // namespace SorvaneCli

#endif
