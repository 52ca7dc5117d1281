#pragma once

#include <QByteArray>
#include <QString>

// Replaces `path` with `bytes` at once: a reader sees the old file or the new
// one, never half of it. False, with `problem` said, when it cannot.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& problem);
