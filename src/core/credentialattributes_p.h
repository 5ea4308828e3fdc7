#ifndef SORVANE_CREDENTIALATTRIBUTES_P_H
#define SORVANE_CREDENTIALATTRIBUTES_P_H

#include "sorvane_global.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace Sorvane::Internal {

// The request attributes that carry a provider's user name and password, and its base URL. They
// are never sent as they are; identified() turns the pair into the request's Authorization.
constexpr auto UserAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 1);
constexpr auto PasswordAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 2);
constexpr auto BaseUrlAttribute = QNetworkRequest::Attribute(QNetworkRequest::User + 3);

/// Who asks: the pair a request goes out with. An empty user name is nobody.
struct Identity
{
    QString user;
    QString password;

    bool isAnonymous() const { return user.isEmpty(); }
    bool operator==(const Identity &other) const
    {
        return user == other.user && password == other.password;
    }
    bool operator!=(const Identity &other) const { return !(*this == other); }

    /// The value of an HTTP Basic Authorization header for the pair.
    QByteArray basicAuthorization() const
    {
        return "Basic " + QByteArray(user.toUtf8() + ':' + password.toUtf8()).toBase64();
    }

    static Identity of(const QNetworkRequest &request)
    {
        return {request.attribute(UserAttribute).toString(),
                request.attribute(PasswordAttribute).toString()};
    }
};

/// Puts the pair on the request (an anonymous one takes any pair off).
inline void setIdentity(QNetworkRequest &request, const Identity &identity)
{
    if (identity.isAnonymous()) {
        request.setAttribute(UserAttribute, QVariant());
        request.setAttribute(PasswordAttribute, QVariant());
        return;
    }
    request.setAttribute(UserAttribute, identity.user);
    request.setAttribute(PasswordAttribute, identity.password);
}

/// The request as the library sends it, which decides alone who is asking: its own pair goes as
/// Basic with the first request (no round trip for a challenge, so a body goes out once), and no
/// other. Qt would otherwise send the pair that answered the last challenge of the same origin
/// on every later request, whoever made it, so its reuse is off for every request; a challenge
/// then ends the reply instead of sending the request again. With a pair, Qt must not follow
/// redirections by itself either, or the header would travel to any origin.
inline QNetworkRequest identified(const QNetworkRequest &request)
{
    const Identity identity = Identity::of(request);
    const QByteArray authorization =
        identity.isAnonymous() ? QByteArray() : identity.basicAuthorization();
    const bool reuseOff =
        request.attribute(QNetworkRequest::AuthenticationReuseAttribute).toInt() ==
        QNetworkRequest::Manual;
    if (reuseOff &&
        (identity.isAnonymous() || request.rawHeader("Authorization") == authorization)) {
        return request;
    }
    QNetworkRequest sent = request;
    sent.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    if (!identity.isAnonymous()) {
        sent.setRawHeader("Authorization", authorization);
        sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    }
    return sent;
}

/// The request without any pair: for a redirection to another origin.
inline void dropIdentity(QNetworkRequest &request)
{
    setIdentity(request, Identity());
    request.setRawHeader("Authorization", QByteArray());
}

} // namespace Sorvane::Internal

#endif
