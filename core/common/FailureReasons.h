/*
 * These are the fixed reason texts for failed requests. The engines fill each %1 and %2 with
 * QString::arg, then pass the line to Explain and put it in the Outcome.
 */
#pragma once

#include <QString>

// Why a request failed, in one line beside the notice's fixed text.
namespace FailureReasons {
// %1 is what got no answer. The engines choose this text over kNoAnswerOnce when the request was
// sent again.
inline const QString kNoAnswer =
    QStringLiteral("No answer from the matrix to %1, sent again and waited for.");
inline const QString kNoAnswerOnce = QStringLiteral("No answer from the matrix to %1.");
inline const QString kNoComPort = QStringLiteral("No COM port is connected.");
inline const QString kComPortClosed = QStringLiteral("The COM port %1 could not be opened again.");
inline const QString kNoTcpLink = QStringLiteral("Not connected over TCP.");
inline const QString kNoTcpConnection = QStringLiteral("No connection to %1, port 8000.");
// %1 is the matrix IP or the COM port name, and %2 is what the link reported.
inline const QString kLinkLost = QStringLiteral("Link lost (%1): %2");
inline const QString kStandby =
    QStringLiteral("The matrix is in standby: switch it on, then try again.");
inline const QString kCopyRefused = QStringLiteral("The matrix refused the copy.");
inline const QString kPortNotPresent =
    QStringLiteral("The port %1 is not present; it is listed when it appears.");
inline const QString kFileRejected = QStringLiteral("File rejected: %1: %2");
} // namespace FailureReasons
