#pragma once

#include <QByteArray>
#include <QString>

// What reading a file the operator chose gave: its first bytes and its whole
// size, or why it could not be read.
struct RegularFile {
    QByteArray bytes;
    qint64 size = 0;
    // "no such file", "not a regular file", "permission denied", ...; empty
    // when the file was read.
    QString problem;
};

// Reads at most `limit` bytes of `path`. Only a regular file is read: a FIFO
// or a device is refused before it could block the program in its open.
RegularFile ReadRegularFile(const QString& path, qint64 limit);
