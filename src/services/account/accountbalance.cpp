#include "accountbalance.h"
#include "record_p.h"
#include "recordreader_p.h"

namespace Sorvane {

class AccountBalancePrivate : public QSharedData
{
public:
    QString balance;
    QString currency;

    SORVANE_RECORD_FIELDS(balance, currency)
};

SORVANE_DEFINE_RECORD(AccountBalance)

QString AccountBalance::balance() const { return d->balance; }
void AccountBalance::setBalance(const QString &balance) { d->balance = balance; }
QString AccountBalance::currency() const { return d->currency; }
void AccountBalance::setCurrency(const QString &currency) { d->currency = currency; }

QStringList AccountBalance::Parser::xmlElement() const { return {QStringLiteral("person")}; }

AccountBalance AccountBalance::Parser::parseXml(QXmlStreamReader &xml)
{
    AccountBalance accountBalance;
    // Reading stops at the person's end tag, so that a "meta" section after the data still
    // reaches the answer's metadata.
    Xml::readRecord(xml, u"person", [&](QStringView name) {
        if (name == u"balance") {
            accountBalance.setBalance(xml.readElementText());
        } else if (name == u"currency") {
            accountBalance.setCurrency(xml.readElementText());
        }
    });
    return accountBalance;
}

} // namespace Sorvane
