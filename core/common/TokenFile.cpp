#include "TokenFile.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
constexpr qint64 kMostTokenBytes = 4096;
}

std::optional<QByteArray> ReadTokenFile(const QString& path, QString& problem)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        problem = QStringLiteral("the token file %1 is not a file").arg(path);
        return std::nullopt;
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if ((info.permissions() & others) != 0 || info.ownerId() != uint(getuid())) {
        problem = QStringLiteral("the token file %1 must be yours and readable by you alone "
                                 "(chmod 600 %1)")
                      .arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read the token file %1").arg(path);
        return std::nullopt;
    }
    const QByteArray token = file.read(kMostTokenBytes).split('\n').value(0).trimmed();
    if (token.size() < 16) {
        problem = QStringLiteral("the token in %1 is shorter than 16 characters").arg(path);
        return std::nullopt;
    }
    return token;
}

bool TokensMatch(const QByteArray& expected, const QByteArray& given)
{
    unsigned char difference = expected.size() == given.size() ? 0 : 1;
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ (i < given.size() ? given[i] : 0));
    return difference == 0;
}
