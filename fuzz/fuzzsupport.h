#ifndef SORVANE_FUZZ_FUZZSUPPORT_H
#define SORVANE_FUZZ_FUZZSUPPORT_H

// What every fuzz target shares: an application object, a message handler that formats every
// warning (so the formatting runs) and prints none of them, and the input as text.

#include <cstddef>
#include <cstdint>
#include <QCoreApplication>
#include <QDebug>
#include <QString>

namespace Sorvane::Fuzz {

inline void dropMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Reading the text keeps the formatting from being optimised away.
    volatile qsizetype size = message.size();
    (void)size;
}

/// For LLVMFuzzerInitialize: an application for the targets that use QObject machinery, quiet
/// logging.
inline void init(int *argc, char ***argv)
{
    static auto *application = new QCoreApplication(*argc, *argv);
    (void)application;
    qInstallMessageHandler(dropMessage);
}

/// The input as an application sees an answer: UTF-8 text, invalid sequences replaced.
inline QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

/// Formats a value through its QDebug operator into a string nobody reads.
template<class T> void debugOutput(const T &value)
{
    QString printed;
    QDebug(&printed) << value;
    volatile qsizetype size = printed.size();
    (void)size;
}

} // namespace Sorvane::Fuzz

#endif
