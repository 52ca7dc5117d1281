#pragma once

#include <QDir>
#include <QFile>

// What matrixctl is expected to print, from the file `name` beside the tests.
inline QByteArray Expected(const QString& name)
{
    QFile file(QDir(QStringLiteral(EXPECTED_DIR)).filePath(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}
