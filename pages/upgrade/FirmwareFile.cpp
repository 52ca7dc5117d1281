#include "UpgradeEngine.h"

#include "ByteView.h"
#include "UserTexts.h"

#include <QFile>

void UpgradeEngine::LoadFirmwareFile(const QString& path)
{
    QFile file(path);
    const qint64 size = file.size();
    // The image holds 200,000 bytes; nothing is read past them.
    if (!file.open(QIODevice::ReadOnly) || size <= 0 || size > qint64(kFirmwareCapacity)) {
        ShowMessage(QStringLiteral("This file is no firmware the matrix can take."));
        emit messageAdded(QStringLiteral("%1 is empty, unreadable or over %2 bytes\r\n")
                              .arg(path)
                              .arg(kFirmwareCapacity));
        return;
    }
    const QByteArray bytes = file.read(size);
    // A new file replaces the whole image, so nothing of an earlier one is sent.
    upgrade.image = ScrambleFirmware(AsBytes(bytes));
    upgrade.imagePath = path;
    emit imageLoaded(path);
}
