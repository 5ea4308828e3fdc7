#ifndef SORVANE_CONFIG_H
#define SORVANE_CONFIG_H

#include "parser.h"
#include "sorvane_global.h"

#include <QString>

namespace Sorvane {

class ConfigPrivate;

/// The provider's description of itself: protocol version, web site, host, contact and SSL.
class SORVANE_EXPORT Config
{
    Q_GADGET
    Q_PROPERTY(QString version READ version WRITE setVersion)
    Q_PROPERTY(QString website READ website WRITE setWebsite)
    Q_PROPERTY(QString host READ host WRITE setHost)
    Q_PROPERTY(QString contact READ contact WRITE setContact)
    Q_PROPERTY(bool ssl READ ssl WRITE setSsl)
    SORVANE_DECLARE_RECORD(Config)

public:
    /// Reads the "data" section of the answer as one record.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<Config>
    {
    public:
        QStringList xmlElement() const override;
        Config parseXml(QXmlStreamReader &xml) override;
    };

    /// The OCS version the server speaks.
    ///@{
    QString version() const;
    void setVersion(const QString &version);
    ///@}
    /// The provider's web site, as the server writes it.
    ///@{
    QString website() const;
    void setWebsite(const QString &website);
    ///@}
    /// The host that serves the API.
    ///@{
    QString host() const;
    void setHost(const QString &host);
    ///@}
    /// Whom to contact about the provider, as the server writes it.
    ///@{
    QString contact() const;
    void setContact(const QString &contact);
    ///@}
    /// Whether the API is reached over SSL; true only for the text "true".
    ///@{
    bool ssl() const;
    void setSsl(bool ssl);
    ///@}

    /// True when the server named its version.
    bool isValid() const;
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::Config)
Q_DECLARE_METATYPE(Sorvane::Config)

#endif
