/*
 * Maps each notice kind to its user text, and turns a failure reason into the line shown beside a
 * notice. OutputNotConnected and PartWriteFailed fill the notice's subject into their texts.
 */
#include "NoticeTexts.h"

#include "UserTexts.h"

QString NoticeText(const Notice& notice)
{
    // Each kind has its own case; a value matching none of them falls through to the empty string
    // after the switch.
    switch (notice.kind) {
    case NoticeKind::ConnectToMatrixFailed:
        return UserTexts::kConnectToMatrixFailed;
    case NoticeKind::OpenComFailed:
        return UserTexts::kOpenComFailed;
    case NoticeKind::TimeOut:
        return UserTexts::kTimeOut;
    case NoticeKind::SetSuccessfully:
        return UserTexts::kSetSuccessfully;
    case NoticeKind::PleaseWait:
        return UserTexts::kPleaseWaitNotice;
    case NoticeKind::CopySuccessfully:
        return UserTexts::kCopySuccessfully;
    case NoticeKind::CopyFailed:
        return UserTexts::kCopyFailed;
    case NoticeKind::SetEdid1111:
        return UserTexts::kSetEdid1111;
    case NoticeKind::WrongEdidFile:
        return UserTexts::kWrongEdidFile;
    case NoticeKind::SelectTheFile:
        return UserTexts::kSelectTheFile;
    case NoticeKind::DownloadFailed:
        return UserTexts::kDownloadFailed;
    case NoticeKind::DownloadSuccessfully:
        return UserTexts::kDownloadSuccessfully;
    case NoticeKind::UpgradeFailed:
        return UserTexts::kUpgradeFailed;
    case NoticeKind::Standby:
        return UserTexts::kStandby;
    case NoticeKind::SearchFailed:
        return UserTexts::kSearchFailed;
    case NoticeKind::OutputNotConnected:
        // arg() fills the lowest-numbered placeholder of the text with the subject.
        return UserTexts::kOutputNotConnected.arg(notice.subject);
    case NoticeKind::PartWriteFailed:
        return UserTexts::kPartWriteFailed.arg(notice.subject);
    case NoticeKind::NotFirmware:
        return UserTexts::kNotFirmware;
    }
    return {};
}

QString ReasonText(const QString& reason, LinkNeed need)
{
    // A missing link puts an instruction naming the General page in place of the reason.
    // LinkNeed::None, or a value matching no case, returns the reason unchanged.
    switch (need) {
    case LinkNeed::ComPort:
        return QStringLiteral(
            "No COM port is connected: choose one on the General page and press Connect.");
    case LinkNeed::TcpConnection:
        return QStringLiteral("Not connected over TCP: press Connect on the General page.");
    case LinkNeed::None:
        break;
    }
    return reason;
}
