#ifndef SORVANE_CLI_KEYRING_H
#define SORVANE_CLI_KEYRING_H

#include <Sorvane/platformdependent.h>

namespace SorvaneCli {

/// The credential store of the installed platform plugin sorvane_telvo, where `sorvane login`
/// keeps a provider's pair; null when no plugin is installed that keeps credentials beyond the
/// process (its metadata says "storesCredentials"). The commands still send their requests
/// through the built-in platform: the plugin is asked only for the pair.
Sorvane::PlatformDependent *keyring();
/// Where keyring() keeps the pairs, for messages: "the keyring (Secret Service)".
QString keyringName();

} // namespace SorvaneCli

#endif
