/*
 * Holds the fixed operator-facing texts as inline QString constants, so every file that includes
 * this header shares one definition of each. Callers show them as they stand, except the few with
 * a %1 placeholder, which they fill with QString::arg.
 */
#pragma once

#include <QString>

// Texts shown to the operator, spelled exactly as the matrix tools have always
// shown them.
namespace UserTexts {
inline const QString kConnectToMatrixFailed = QStringLiteral("Connect to Matrix failed!");
inline const QString kOpenComFailed = QStringLiteral("Open COM failed!");
inline const QString kTimeOut = QStringLiteral("Time out!");
inline const QString kSetSuccessfully = QStringLiteral("Set successfully!");
// This notice differs from the wait popup's animated "Please wait" text, which WaitTexts builds
// from its verb and dots.
inline const QString kPleaseWaitNotice = QStringLiteral("Please wait...");
inline const QString kCopySuccessfully = QStringLiteral("Copy successfully!");
inline const QString kCopyFailed = QStringLiteral("Copy failed!");
inline const QString kSetEdid1111 = QStringLiteral("Please set the EDID to [1111]!");
inline const QString kWrongEdidFile = QStringLiteral("Please select the correct EDID file!");
inline const QString kSelectTheFile = QStringLiteral("Select the file!");
inline const QString kDownloadFailed = QStringLiteral("Download failed!");
inline const QString kDownloadSuccessfully = QStringLiteral("Download successfully!");
inline const QString kUpgradeFailed = QStringLiteral("Upgrade failed!");
inline const QString kStandby = QStringLiteral("Matrix is in standby mode!");
// The spaced dots are part of this text, not the wait popup's animation.
inline const QString kConfiguring = QStringLiteral("Configuring . . .");
inline const QString kConfigureFailed = QStringLiteral("configure failed!");
inline const QString kConfigurationCompleted =
    QStringLiteral("Matrix configuration completed successfully!");
inline const QString kSearchFailed = QStringLiteral("Search failed");
inline const QString kSearchingMatrixIp = QStringLiteral("Searching Matrix IP . . .");
inline const QString kSearchMatrixIpFailed = QStringLiteral("Search Matrix IP failed!");
// The caller fills %1 with the output number using QString::arg.
inline const QString kOutputNotConnected = QStringLiteral("HDMI OUT %1 is not connected!");
// The caller fills %1 with the name of the part whose write failed.
inline const QString kPartWriteFailed = QStringLiteral("Write to %1 failed!");
inline const QString kNotFirmware = QStringLiteral("This file is no firmware the matrix can take.");
} // namespace UserTexts
