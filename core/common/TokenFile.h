#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The first line of `path`, a file of its owner's alone (no group or other
// permission); `what` names the secret in the problem said otherwise.
std::optional<QByteArray> ReadSecretFile(const QString& path, const QString& what,
                                         QString& problem);

// The token in `path`: a file of its owner's alone (no group or other
// permission), holding the token on its first line. Nothing, with
// `problem` said, otherwise.
std::optional<QByteArray> ReadTokenFile(const QString& path, QString& problem);

// Compares in a time that does not depend on where they differ.
bool TokensMatch(const QByteArray& expected, const QByteArray& given);
