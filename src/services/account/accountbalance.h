#ifndef SORVANE_ACCOUNTBALANCE_H
#define SORVANE_ACCOUNTBALANCE_H

#include "parser.h"
#include "sorvane_global.h"

#include <QString>

namespace Sorvane {

class AccountBalancePrivate;

/// The money balance of the user's account, as the server writes it.
class SORVANE_EXPORT AccountBalance
{
    Q_GADGET
    Q_PROPERTY(QString balance READ balance WRITE setBalance)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency)
    SORVANE_DECLARE_RECORD(AccountBalance)

public:
    /// Reads the balance from the "person" element that carries it.
    class SORVANE_EXPORT Parser : public Sorvane::Parser<AccountBalance>
    {
    public:
        QStringList xmlElement() const override;
        AccountBalance parseXml(QXmlStreamReader &xml) override;
    };

    /// The amount as text; never converted, so no precision is lost.
    ///@{
    QString balance() const;
    void setBalance(const QString &balance);
    ///@}
    /// The currency of the amount, as the server writes it; empty when it names none.
    ///@{
    QString currency() const;
    void setCurrency(const QString &currency);
    ///@}
};

} // namespace Sorvane

Q_DECLARE_SHARED(Sorvane::AccountBalance)
Q_DECLARE_METATYPE(Sorvane::AccountBalance)

#endif
