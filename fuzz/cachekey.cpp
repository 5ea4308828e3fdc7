// The HTTP cache's keys and its test of a stored entry: two identities never share a key or an
// entry's URL, a key holds nothing of the credentials but their salted digest, and a stored body
// is served only whole by the length recorded with it, whatever bytes that record was read from.
// The input is a salt, two identities (user and password, or raw Authorization bytes), a URL path,
// an answer's Content-Length bytes, a body length, how far the stored body was cut or grown, and
// last the bytes a damaged entry's recorded length is read back from.

#include "cachepolicy_p.h"
#include "fuzzinput.h"
#include "fuzzsupport.h"

#include <cstdlib>

namespace {

QByteArray takeBytes(Sorvane::Fuzz::Numbers &input)
{
    const int size = input.take<uint8_t>() % 48;
    QByteArray bytes;
    for (int i = 0; i < size && !input.atEnd(); ++i) {
        bytes.append(input.take<char>());
    }
    return bytes;
}

struct Identity
{
    QByteArray password;
    QByteArray authorization;
};

Identity takeIdentity(Sorvane::Fuzz::Numbers &input)
{
    const bool raw = input.take<uint8_t>() & 1;
    const QByteArray user = takeBytes(input);
    Identity identity;
    identity.password = takeBytes(input);
    if (raw) {
        identity.authorization = user + identity.password;
    } else {
        identity.authorization = "Basic " + QByteArray(user + ':' + identity.password).toBase64();
    }
    return identity;
}

bool isKeyCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'i' || c == '-';
}

void checkKey(const QString &key, const Identity &identity)
{
    if (identity.authorization.isEmpty()) {
        if (!key.isEmpty()) {
            std::abort();
        }
        return;
    }
    // "id-" and the 64 hex digits of a SHA-256 HMAC: nothing else of the header can be in it.
    if (key.size() != 67 || !key.startsWith(QLatin1String("id-"))) {
        std::abort();
    }
    const QByteArray latin = key.toLatin1();
    for (const char c : latin) {
        if (!isKeyCharacter(c)) {
            std::abort();
        }
    }
    bool alphabetOnly = true;
    for (const char c : identity.password) {
        alphabetOnly = alphabetOnly && isKeyCharacter(c);
    }
    if (!alphabetOnly && latin.contains(identity.password)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Sorvane::Fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Sorvane::Internal;
    Sorvane::Fuzz::Numbers input(data, size);

    const QByteArray salt = takeBytes(input);
    const Identity first = takeIdentity(input);
    const Identity second = takeIdentity(input);
    const QString path = QString::fromUtf8(takeBytes(input));

    const QString firstKey = cacheIdentityKey(first.authorization, salt);
    const QString secondKey = cacheIdentityKey(second.authorization, salt);
    checkKey(firstKey, first);
    checkKey(secondKey, second);
    if (firstKey != cacheIdentityKey(first.authorization, salt)) {
        std::abort(); // the same credentials find their entries again
    }
    if ((first.authorization != second.authorization) == (firstKey == secondKey)) {
        std::abort();
    }

    const QUrl url(QLatin1String("http://provider.invalid/ocs/v1/") + path, QUrl::TolerantMode);
    if (url.isValid()) {
        const QUrl firstEntry = cacheEntryUrl(url, firstKey);
        const QUrl secondEntry = cacheEntryUrl(url, secondKey);
        if ((firstKey == secondKey) != (firstEntry == secondEntry)) {
            std::abort();
        }
        if (firstEntry.userInfo() != firstKey ||
            firstEntry.adjusted(QUrl::RemoveUserInfo) != url.adjusted(QUrl::RemoveUserInfo)) {
            std::abort();
        }
    }

    // What an answer's Content-Length records, and whether a stored body is served.
    const QByteArray contentLength = takeBytes(input);
    const bool truthful = input.take<uint8_t>() & 1;
    const qint64 bodySize = input.take<uint16_t>();
    const qint64 storedSize = std::max<qint64>(0, bodySize + input.take<int16_t>());
    const qint64 recorded =
        storedBodyLength(truthful ? QByteArray::number(bodySize) : contentLength);
    if (recorded < -1 || (truthful && recorded != bodySize)) {
        std::abort();
    }
    const bool served = isWholeEntry(QVariant(recorded), storedSize);
    if (served != (recorded >= 0 && storedSize == recorded)) {
        std::abort();
    }

    // A damaged entry: its recorded length read back as another type, from any bytes. (The entry
    // file itself is Qt's format in the application's own cache folder; its reader is Qt's.)
    const QByteArray damaged(reinterpret_cast<const char *>(input.rest()),
                             qsizetype(input.restSize()));
    const double number = Sorvane::Fuzz::Numbers(input.rest(), input.restSize()).take<double>();
    for (const QVariant &readBack :
         {QVariant(damaged), QVariant(QString::fromUtf8(damaged)), QVariant(number),
          QVariant(qint32(storedSize)), QVariant(quint64(recorded)), QVariant(bool(storedSize))}) {
        if (isWholeEntry(readBack, storedSize)) {
            bool ok = false;
            if (readBack.toLongLong(&ok) != storedSize || !ok) {
                std::abort();
            }
        }
    }
    return 0;
}
