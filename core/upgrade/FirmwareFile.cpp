#include "UpgradeEngine.h"

#include "ByteView.h"
#include "FailureReasons.h"
#include "RegularFile.h"

void UpgradeEngine::LoadFirmwareFile(const QString& path)
{
    // The image holds 200,000 bytes; nothing is read past them.
    const RegularFile file = ReadRegularFile(path, qint64(kFirmwareCapacity));
    QString problem = file.problem;
    if (problem.isEmpty() && file.size == 0)
        problem = QStringLiteral("empty");
    else if (problem.isEmpty() && file.size > qint64(kFirmwareCapacity))
        problem = QStringLiteral("over %1 bytes").arg(kFirmwareCapacity);
    if (!problem.isEmpty()) {
        ShowMessage(NoticeKind::NotFirmware);
        emit messageAdded(QStringLiteral("%1: %2\r\n").arg(path, problem));
        Explain(FailureReasons::kFileRejected.arg(path, problem));
        return;
    }
    // A new file replaces the whole image, so nothing of an earlier one is sent.
    upgrade_.image = ScrambleFirmware(AsBytes(file.bytes));
    upgrade_.imagePath = path;
    emit imageLoaded(path);
}
