#ifndef SORVANE_CREDENTIALATTRIBUTES_P_H
#define SORVANE_CREDENTIALATTRIBUTES_P_H

#include <QNetworkRequest>

namespace Sorvane::Internal {

// The request attributes that carry a provider's user name and password. They are never sent;
// the job reads them back from the challenged request to answer the server.
constexpr auto UserAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
constexpr auto PasswordAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 2);

} // namespace Sorvane::Internal

#endif
