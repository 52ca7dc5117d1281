#include "EdidOperationChain.h"

#include "ByteView.h"
#include "EdidEngine.h"
#include "FailureReasons.h"
#include "Requests.h"

EdidOperationChain::EdidOperationChain(EdidEngine& page)
    : page_(page),
      // Only the EDID setting query runs on through a standby notice.
      settingQuery_(page.Timers(), Timer::Standby::Survives), outputCheck_(page.Timers()),
      step_(page.Timers()), block_(page.Timers())
{
    settingQuery_.OnTimeOut(
        [this] { EndWithSimpleTimeOut(true, QStringLiteral("the EDID switch query"), true); });
    outputCheck_.OnTimeOut([this] {
        EndWithSimpleTimeOut(false, QStringLiteral("the question for the display on the output"),
                             false);
    });
    step_.OnTimeOut([this] { EndOperationWithTimeOut(QStringLiteral("the EDID command"), true); });
    block_.OnTimeOut([this] { EndOperationWithTimeOut(QStringLiteral("the EDID block"), false); });
}

void EdidOperationChain::Start()
{
    // Over the serial link the matrix's EDID switch is asked first.
    if (page_.State().IsTcp())
        ContinueAfterSetting();
    else
        StartSettingQuery();
}

bool EdidOperationChain::Take(const CommandFrame& frame)
{
    // Only the reply the page waits for moves an operation on.
    if (step_.Takes(frame))
        OnStepReply(frame);
    else if (block_.Takes(frame))
        OnDownloadResult(*DecodeEdidFileReply(frame));
    else if (settingQuery_.Takes(frame))
        OnSettingReply(DecodeEdidSwitch(frame)->setForProgram);
    else if (outputCheck_.Takes(frame))
        OnOutputReply(DecodePortStatus(frame)->connected);
    else
        return false;
    return true;
}

void EdidOperationChain::OnStandby()
{
    if (!settingQuery_.IsActive())
        stage_ = Stage::None;
}

void EdidOperationChain::StartSettingQuery()
{
    stage_ = Stage::SettingQuery;
    settingQuery_.Start(
        {{EdidEngine::kStepWaitMs, EdidEngine::kStepWaitMs}},
        [this] { page_.Send(Request::EdidSwitchQuery()); },
        [](const CommandFrame& reply) { return DecodeEdidSwitch(reply).has_value(); });
}

void EdidOperationChain::OnSettingReply(bool setForProgram)
{
    settingQuery_.Finish();
    if (setForProgram) {
        ContinueAfterSetting();
        return;
    }
    // The matrix's EDID switch is not set for the program.
    stage_ = Stage::None;
    page_.edid_.busy = false;
    page_.CloseWaitPopup();
    if (page_.Popups().State().popupShown)
        page_.Popups().CloseMessage();
    page_.ShowMessage(NoticeKind::SetEdid1111, EdidEngine::kEdidMessageMs);
    page_.Conclude(
        OutcomeKind::Refused,
        QStringLiteral("The matrix's EDID switch is not at 1111: the matrix keeps its own."));
}

void EdidOperationChain::ContinueAfterSetting()
{
    switch (page_.edid_.operation) {
    case EdidOperation::Set:
    case EdidOperation::Download:
        StartPreparation();
        break;
    case EdidOperation::Copy:
        StartOutputCheck();
        break;
    default:
        stage_ = Stage::None;
        break;
    }
}

void EdidOperationChain::StartOutputCheck()
{
    stage_ = Stage::OutputCheck;
    const int output = page_.TargetByte(page_.edid_.copyOutput);
    outputCheck_.Start(
        {{EdidEngine::kStepWaitMs}},
        [output, this] { page_.Send(Request::EdidOutputCheck(output)); },
        [output](const CommandFrame& reply) {
            const auto status = DecodePortStatus(reply);
            return status && !status->input && status->port == output;
        });
}

void EdidOperationChain::OnOutputReply(bool connected)
{
    outputCheck_.Finish();
    if (connected) {
        StartPreparation();
        return;
    }
    stage_ = Stage::None;
    page_.CloseWaitPopup();
    const QChar output('A' + page_.edid_.copyOutput);
    page_.ShowMessage(Notice(NoticeKind::OutputNotConnected, output));
    page_.Conclude(
        OutcomeKind::Refused,
        QStringLiteral("No display is connected to HDMI OUT %1: there is no EDID to copy.")
            .arg(output));
}

void EdidOperationChain::StartPreparation()
{
    page_.edid_.busy = true;
    StartStep(Stage::Preparation, Request::EdidPrepare());
}

void EdidOperationChain::StartStep(Stage stage, const CommandFrame& request)
{
    stage_ = stage;
    // Every reply of the command sent is the step's; what it says is judged
    // by the stage.
    const Command command = CommandOf(request);
    step_.Start(
        {{EdidEngine::kStepWaitMs, EdidEngine::kStepWaitMs}},
        [this, request] { page_.Send(request); },
        [command](const CommandFrame& reply) { return CommandOf(reply) == command; });
}

void EdidOperationChain::SendOperationCommand()
{
    CommandFrame request{};
    switch (page_.edid_.operation) {
    case EdidOperation::Set:
        request = page_.edid_.presetIndex == EdidEngine::kDefaultEdidIndex
                      ? Request::EdidDefault(page_.InputOrAll(page_.edid_.setInput))
                      : Request::EdidPreset(page_.edid_.presetIndex,
                                            page_.InputOrAll(page_.edid_.setInput));
        break;
    case EdidOperation::Copy:
        request = Request::EdidCopy(page_.TargetByte(page_.edid_.copyOutput),
                                    page_.InputOrAll(page_.edid_.copyInput));
        break;
    case EdidOperation::Download:
        request = Request::EdidFile(page_.InputOrAll(page_.edid_.downloadInput));
        break;
    default:
        stage_ = Stage::None;
        return;
    }
    page_.edid_.busy = true;
    const Stage next =
        page_.edid_.operation == EdidOperation::Download ? Stage::Ready : Stage::Command;
    StartStep(next, request);
}

void EdidOperationChain::OnCompletion(const EdidCompletion& completion)
{
    switch (completion.command) {
    case Command::EdidPresetOne:
        if (completion.input == page_.TargetByte(page_.edid_.setInput))
            FinishSet(false, true);
        break;
    case Command::EdidDefaultOne:
        FinishSet(false, false);
        break;
    case Command::EdidPresetAll:
        FinishSet(true, true);
        break;
    case Command::EdidDefaultAll:
        FinishSet(true, false);
        break;
    case Command::EdidCopyAll:
        FinishCopy(true, false);
        break;
    case Command::EdidCopyOne:
        if (completion.input == page_.TargetByte(page_.edid_.copyInput))
            FinishCopy(false, completion.status != 0);
        break;
    default:
        break;
    }
}

void EdidOperationChain::FinishSet(bool allInputs, bool withMessage)
{
    step_.Finish();
    stage_ = Stage::None;
    page_.edid_.busy = false;
    emit page_.tabLockChanged(false);
    page_.CloseWaitPopup();
    ClosePendingWaitNotice();
    page_.Conclude(OutcomeKind::Done);
    // What the inputs present now is read again: all of them, or the one set.
    auto refresh = [this, allInputs] {
        if (allInputs) {
            page_.edid_.operation = EdidOperation::Refresh;
            page_.status_.Start();
        } else if (!page_.AllInputs(page_.edid_.setInput)) {
            page_.status_.Query(page_.TargetByte(page_.edid_.setInput));
        }
    };
    if (withMessage)
        page_.ShowMessage(NoticeKind::SetSuccessfully, PopupHost::kMessageMs, refresh);
    else
        refresh();
}

void EdidOperationChain::FinishCopy(bool allInputs, bool refused)
{
    step_.Finish();
    stage_ = Stage::None;
    page_.edid_.busy = false;
    page_.CloseWaitPopup();
    ClosePendingWaitNotice();
    if (refused)
        page_.Conclude(OutcomeKind::Refused, FailureReasons::kCopyRefused);
    else
        page_.Conclude(OutcomeKind::Done);
    if (allInputs) {
        emit page_.tabLockChanged(false);
        page_.ShowMessage(NoticeKind::CopySuccessfully, PopupHost::kMessageMs, [this] {
            page_.edid_.operation = EdidOperation::Refresh;
            page_.status_.Start();
        });
        return;
    }
    if (page_.Popups().State().popupShown)
        return;
    if (refused) {
        page_.ShowMessage(NoticeKind::CopyFailed);
        page_.Explain(FailureReasons::kCopyRefused);
        return;
    }
    page_.ShowMessage(NoticeKind::CopySuccessfully, PopupHost::kMessageMs, [this] {
        if (!page_.AllInputs(page_.edid_.copyInput))
            page_.status_.Query(page_.TargetByte(page_.edid_.copyInput));
    });
}

void EdidOperationChain::EndOperationWithTimeOut(const QString& what, bool resent)
{
    stage_ = Stage::None;
    page_.edid_.busy = false;
    page_.CloseWaitPopup();
    // A "Please wait..." notice up at that moment closes instead.
    const PopupState& popups = page_.Popups().State();
    if (popups.popupShown && popups.notice.kind == NoticeKind::PleaseWait)
        page_.Popups().CloseMessage();
    else
        page_.ShowMessage(NoticeKind::TimeOut);
    page_.ConcludeNoAnswer(what, resent);
    emit page_.tabLockChanged(false);
}

void EdidOperationChain::EndWithSimpleTimeOut(bool clearBusy, const QString& what, bool resent)
{
    stage_ = Stage::None;
    page_.CloseWaitPopup();
    if (clearBusy)
        page_.edid_.busy = false;
    page_.ShowMessage(NoticeKind::TimeOut);
    page_.ConcludeNoAnswer(what, resent);
}

void EdidOperationChain::ClosePendingWaitNotice()
{
    const PopupState& popups = page_.Popups().State();
    if (popups.popupShown && popups.notice.kind == NoticeKind::PleaseWait)
        page_.Popups().CloseMessage();
}

void EdidOperationChain::OnFileReady(const EdidFileReply& reply)
{
    if (!reply.ready)
        return;
    // The matrix is ready: the data header, and the block 200 ms later.
    step_.Finish();
    page_.Send(Request::EdidDataHeader(reply.command));
    page_.edid_.busy = true;
    stage_ = Stage::Result;
    const std::uint8_t command = reply.command;
    block_.Start(
        {{EdidEngine::kStepWaitMs}, EdidEngine::kBlockDelayMs}, [this] { SendDataBlock(); },
        [command](const CommandFrame& answer) {
            const auto file = DecodeEdidFileReply(answer);
            return file && file->command == command && file->result;
        });
}

void EdidOperationChain::OnDownloadResult(const EdidFileReply& reply)
{
    block_.Finish();
    stage_ = Stage::None;
    page_.edid_.busy = false;
    page_.CloseWaitPopup();
    ClosePendingWaitNotice();
    const EdidFileResult result = *reply.result;
    if (result == EdidFileResult::Refused) {
        page_.ShowMessage(NoticeKind::DownloadFailed);
        page_.Conclude(OutcomeKind::Refused, QStringLiteral("The matrix refused the EDID."));
    } else if (result == EdidFileResult::Accepted) {
        page_.Conclude(OutcomeKind::Done);
        page_.ShowMessage(NoticeKind::DownloadSuccessfully, PopupHost::kMessageMs, [this] {
            if (page_.AllInputs(page_.edid_.downloadInput)) {
                page_.edid_.operation = EdidOperation::Refresh;
                page_.status_.Start();
            } else {
                page_.status_.Query(page_.TargetByte(page_.edid_.downloadInput));
            }
        });
    } else {
        page_.Conclude(OutcomeKind::Refused,
                       QStringLiteral("The matrix gave no result for the EDID."));
    }
    emit page_.tabLockChanged(false);
}

void EdidOperationChain::SendDataBlock()
{
    if (page_.State().IsTcp() && !page_.State().sockConnected) {
        // Nothing can carry the block: the operation ends here.
        block_.Cancel();
        stage_ = Stage::None;
        page_.edid_.busy = false;
        page_.CloseWaitPopup();
        emit page_.tabLockChanged(false);
        page_.EndLinkDown();
        return;
    }
    page_.PageLink().SendBlock(AsByteView(EdidTransferBlock(page_.edid_.edidImage)));
}

void EdidOperationChain::OnStepReply(const CommandFrame& frame)
{
    switch (stage_) {
    case Stage::Preparation:
        step_.Finish();
        page_.edid_.busy = false;
        SendOperationCommand();
        break;
    case Stage::Command:
        OnCompletion(*DecodeEdidCompletion(frame));
        break;
    case Stage::Ready:
        OnFileReady(*DecodeEdidFileReply(frame));
        break;
    default:
        break;
    }
}
