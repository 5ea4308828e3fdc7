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
SORVANE_RECORD_FIELD(AccountBalance, QString, balance, setBalance)
SORVANE_RECORD_FIELD(AccountBalance, QString, currency, setCurrency)

QStringList AccountBalance::Parser::xmlElement() const { return {QStringLiteral("person")}; }

AccountBalance AccountBalance::Parser::parseXml(QXmlStreamReader &xml)
{
    static const Xml::FieldTable<AccountBalancePrivate> fields = {
        Xml::field<&AccountBalancePrivate::balance>("balance"),
        Xml::field<&AccountBalancePrivate::currency>("currency"),
    };
    AccountBalance accountBalance;
    // Reading stops at the person's end tag, so that a "meta" section after the data still
    // reaches the answer's metadata instead of being taken for part of the balance.
    Xml::readFields(xml, u"person", *accountBalance.d, fields);
    return accountBalance;
}

} // namespace Sorvane
