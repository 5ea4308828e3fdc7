#ifndef SORVANE_PROVIDERFILEREADER_P_H
#define SORVANE_PROVIDERFILEREADER_P_H

#include <functional>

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

} // namespace Sorvane

#endif
