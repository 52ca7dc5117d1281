/*
 * Reads short secrets from files that only the current user owns and can access, and compares
 * tokens. ReadSecretFile rejects anything that is not a regular file, has any group or other
 * permission bit, or belongs to another user. It then keeps the trimmed first line of at most the
 * first 4096 bytes, and ReadTokenFile adds a 16-byte minimum on top.
 */
#include "TokenFile.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
constexpr qint64 kMostSecretBytes = 4096;
}

std::optional<QByteArray> ReadSecretFile(const QString& path, const QString& what, QString& problem)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        problem = QStringLiteral("the %1 file %2 is not a file").arg(what, path);
        return std::nullopt;
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Any of the six group and other bits (read, write or execute) rejects the file, so modes 0600
    // and 0400 pass and 0640 does not.
    if ((info.permissions() & others) != 0 || info.ownerId() != uint(getuid())) {
        problem = QStringLiteral("the %1 file %2 must be yours and readable by you alone "
                                 "(chmod 600 %2)")
                      .arg(what, path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read the %1 file %2").arg(what, path);
        return std::nullopt;
    }
    return file.read(kMostSecretBytes).split('\n').value(0).trimmed();
}

std::optional<QByteArray> ReadTokenFile(const QString& path, QString& problem)
{
    const auto token = ReadSecretFile(path, QStringLiteral("token"), problem);
    // A failed read leaves token empty, and the problem that ReadSecretFile set is kept.
    if (token && token->size() < 16) {
        problem = QStringLiteral("the token in %1 is shorter than 16 characters").arg(path);
        return std::nullopt;
    }
    return token;
}

bool TokensMatch(const QByteArray& expected, const QByteArray& given)
{
    // A length mismatch starts the difference at nonzero, and the loop always runs expected.size()
    // times, reading 0 past the end of given: "abcd" against "ab" ends with a difference of at
    // least 1.
    unsigned char difference = expected.size() == given.size() ? 0 : 1;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ (i < given.size() ? given[i] : 0));
    return difference == 0;
}
