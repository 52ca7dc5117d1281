#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Paths an operator may pick that are no file to read, and what the program
// says of each. A FIFO with no writer would block a plain open forever.
inline void AddOddFiles()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << "missing"
                             << "no such file";
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    QTest::newRow("folder") << "folder"
                            << "not a regular file";
    QTest::newRow("device") << "device"
                            << "not a regular file";
}

inline QString OddFile(const QTemporaryDir& dir, const QString& kind)
{
    if (kind == QStringLiteral("device"))
        return QStringLiteral("/dev/null");
    if (kind == QStringLiteral("folder"))
        return dir.path();
    const QString path = dir.filePath(kind);
    if (kind == QStringLiteral("fifo"))
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return path;
}
