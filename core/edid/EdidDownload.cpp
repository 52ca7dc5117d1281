/*
 * Handles the page's EDID file download. A chosen file is checked and taken. The download starts
 * with the EDID switch query over serial, or the preparation step over TCP. The matrix's ready
 * reply brings the data header and, kBlockDelayMs later, the image block, and the block's result
 * ends the operation and refreshes what the target inputs present. The stage, the busy flag and
 * the step and block exchanges carry the state from one call to the next.
 */
#include "EdidEngine.h"

#include "ByteView.h"
#include "FailureReasons.h"
#include "RegularFile.h"
#include "Requests.h"

void EdidEngine::OpenEdidFile(const QString& path)
{
    // Only 128 or 256 bytes can be an EDID: nothing more is read.
    const RegularFile file = ReadRegularFile(path, qint64(kEdidImageSize));
    QString problem = file.problem;
    std::optional<EdidImage> image;
    // A read problem skips both checks and leaves the image empty; a 200-byte file gives "200
    // bytes, where an EDID has 128 or 256".
    if (problem.isEmpty() && file.size != qint64(kEdidBlockSize) &&
        file.size != qint64(kEdidImageSize))
        problem = QStringLiteral("%1 bytes, where an EDID has 128 or 256").arg(file.size);
    else if (problem.isEmpty() && !(image = EdidFromFile(AsBytes(file.bytes))))
        problem = QStringLiteral("its header or a checksum is wrong");
    if (!image) {
        // The image and the path taken before stay in force.
        ShowMessage(NoticeKind::WrongEdidFile);
        const QString reason = FailureReasons::kFileRejected.arg(path, problem);
        Explain(reason);
        Conclude(OutcomeKind::InvalidInput, reason);
        return;
    }
    edid_.edidImage = *image;
    edid_.edidPath = path;
    emit fileAccepted(path, FileDescription());
}

QString EdidEngine::FileDescription() const
{
    if (edid_.edidPath.isEmpty())
        return {};
    return QString::fromStdString(DescribeEdid(SummarizeEdid(edid_.edidImage)));
}

void EdidEngine::DownloadEdid()
{
    if (!StartOperation(EdidOperation::Download))
        return;
    if (edid_.edidPath.isEmpty()) {
        ShowMessage(NoticeKind::SelectTheFile);
        Conclude(OutcomeKind::InvalidInput, QStringLiteral("No EDID file is chosen."));
        return;
    }
    OpenWaitPopup(WaitFamily::Downloading);
    edid_.busy = true;
    // Over TCP the EDID switch query is skipped and the preparation comes first.
    if (State().IsTcp())
        StartPreparation();
    else
        StartSettingQuery();
}

void EdidEngine::OnFileReady(const EdidFileReply& reply)
{
    // A not-ready reply is ignored: the step exchange keeps waiting for a later reply or its
    // time-out.
    if (!reply.ready)
        return;
    // The matrix is ready: the data header, and the block 200 ms later.
    step_.Finish();
    Send(Request::EdidDataHeader(reply.command));
    edid_.busy = true;
    stage_ = Stage::Result;
    const std::uint8_t command = reply.command;
    // One 5000 ms wait after the 200 ms delay; only a file reply with the same command byte and a
    // result ends it.
    block_.Start(
        {{kStepWaitMs}, kBlockDelayMs}, [this] { SendDataBlock(); },
        [command](const CommandFrame& answer) {
            const auto file = DecodeEdidFileReply(answer);
            return file && file->command == command && file->result;
        });
}

void EdidEngine::OnDownloadResult(const EdidFileReply& reply)
{
    block_.Finish();
    stage_ = Stage::None;
    edid_.busy = false;
    CloseWaitPopup();
    ClosePendingWaitNotice();
    const EdidFileResult result = *reply.result;
    if (result == EdidFileResult::Refused) {
        ShowMessage(NoticeKind::DownloadFailed);
        Conclude(OutcomeKind::Refused, QStringLiteral("The matrix refused the EDID."));
    } else if (result == EdidFileResult::Accepted) {
        Conclude(OutcomeKind::Done);
        ShowMessage(NoticeKind::DownloadSuccessfully, PopupHost::kMessageMs, [this] {
            // A download to every input refreshes them all through the status chain; one input is
            // asked alone, by its 1-based number.
            if (AllInputs(edid_.downloadInput)) {
                edid_.operation = EdidOperation::Refresh;
                StartStatusChain();
            } else {
                QueryStatus(TargetByte(edid_.downloadInput));
            }
        });
    } else {
        Conclude(OutcomeKind::Refused, QStringLiteral("The matrix gave no result for the EDID."));
    }
    // The tab unlocks on every result, accepted, refused or none.
    emit tabLockChanged(false);
}

void EdidEngine::SendDataBlock()
{
    if (State().IsTcp() && !State().sockConnected) {
        // Nothing can carry the block: the operation ends here.
        block_.Cancel();
        stage_ = Stage::None;
        edid_.busy = false;
        CloseWaitPopup();
        emit tabLockChanged(false);
        EndLinkDown();
        return;
    }
    PageLink().SendBlock(AsByteView(EdidTransferBlock(edid_.edidImage)));
}
