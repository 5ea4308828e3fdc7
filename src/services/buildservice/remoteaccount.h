#ifndef SORVANE_REMOTEACCOUNT_H
#define SORVANE_REMOTEACCOUNT_H

#include "parser.h"
#include "sorvane_global.h"

#include <QString>

namespace Sorvane {

class RemoteAccountPrivate;

/// The user's account on a remote service, held by the provider for the build service.
class SORVANE_EXPORT RemoteAccount
{
    Q_GADGET
    Q_PROPERTY(QString id READ id WRITE setId)
    Q_PROPERTY(QString type READ type WRITE setType)
    Q_PROPERTY(QString remoteServiceId READ remoteServiceId WRITE setRemoteServiceId)
    Q_PROPERTY(QString data READ data WRITE setData)
    Q_PROPERTY(QString login READ login WRITE setLogin)
    Q_PROPERTY(QString password READ password WRITE setPassword STORED false)
    SORVANE_DECLARE_RECORD(RemoteAccount)

public:
    /// Reads "remoteaccount" elements, and "user" elements that carry one.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<RemoteAccount>
    {
    public:
        QStringList xmlElement() const override;
        RemoteAccount parseXml(QXmlStreamReader &xml) override;
    };

    /// The provider's id of the account; edits travel with it in the path only.
    ///@{
    QString id() const;
    void setId(const QString &id);
    ///@}
    /// The kind of remote service.
    ///@{
    QString type() const;
    void setType(const QString &type);
    ///@}
    /// The id of the remote service ("typeid").
    ///@{
    QString remoteServiceId() const;
    void setRemoteServiceId(const QString &remoteServiceId);
    ///@}
    /// Further data of the account, as text.
    ///@{
    QString data() const;
    void setData(const QString &data);
    ///@}
    /// The user's login on the remote service.
    ///@{
    QString login() const;
    void setLogin(const QString &login);
    ///@}
    /// The user's password on the remote service. Left out of the JSON form and of debug
    /// output, so that it is not logged by accident.
    ///@{
    QString password() const;
    void setPassword(const QString &password);
    ///@}

    /// True when the account has an id.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::RemoteAccount)
Q_DECLARE_METATYPE(Sorvane::RemoteAccount)

#endif
