#ifndef SORVANE_PROVIDERFILEREADER_P_H
#define SORVANE_PROVIDERFILEREADER_P_H

#include "sorvane_global.h"

#include <functional>
#include <QByteArrayView>

class QXmlStreamReader;

namespace Sorvane {

class PlatformDependent;
class Provider;

/// Reads a provider file. Every "provider" element, wherever it stands, is one entry; its values
/// are found at any depth below it and the last occurrence of each wins. onProvider receives the
/// provider of every entry with a location, in document order, as soon as the entry is complete.
/// The reading stops at the first XML error, after completing the entry it was in; the error is
/// left on the reader. The reader holds the whole file: no data is added while it reads.
void readProviderFile(QXmlStreamReader &xml, PlatformDependent *platform,
                      const std::function<void(const Provider &)> &onProvider);

/// Reads a provider file from its UTF-8 bytes on the streaming reader, with the providers,
/// their order and their values readProviderFile() gives. Only a document read to its end without
/// an error announces anything: for one it finds broken, or anything it leaves to Qt's reader (a
/// document type declaration, an entity, a name that is not ASCII), or when switched off, it
/// returns false having called nothing, and the caller reads the document with Qt's reader.
bool readProviderFileFast(QByteArrayView utf8, PlatformDependent *platform,
                          const std::function<void(const Provider &)> &onProvider);

/// Whether provider files are read on the streaming reader first (on unless the build says
/// otherwise); off, every file is read with Qt's reader. For comparing the two.
SORVANE_AUTOTEST_EXPORT void setFastProviderFiles(bool enabled);
SORVANE_AUTOTEST_EXPORT bool fastProviderFiles();
/// How many provider files the streaming reader has read to their end, in this process.
SORVANE_AUTOTEST_EXPORT quint64 providerFilesReadFast();

} // namespace Sorvane

#endif
