/*
 * Drives one EDID change through acknowledged stages, using four exchanges: the EDID switch query
 * (serial only), the output check (copy only), the step exchange for the preparation, the command
 * and the file-ready reply, and the block exchange for the download's result. Control runs from
 * Start through the setting query, ContinueAfterSetting and the output check to the preparation
 * and SendOperationCommand. It then waits for a completion for a set or copy, or for a ready reply
 * that sends the header and image block for a download. stage_ says how a step reply is judged,
 * while the engine's edid_ holds the chosen targets and the busy flag. Each successful end
 * concludes and then reads the changed inputs back.
 */
#include "EdidOperationChain.h"

#include "ByteView.h"
#include "EdidEngine.h"
#include "FailureReasons.h"
#include "Requests.h"

EdidOperationChain::EdidOperationChain(EdidEngine& engine)
    : engine_(engine),
      // Only the EDID setting query runs on through a standby notice.
      settingQuery_(engine.Timers(), Timer::Standby::Survives), outputCheck_(engine.Timers()),
      step_(engine.Timers()), block_(engine.Timers())
{
    // The setting query and the step have two waits, so they are sent once more before timing out,
    // hence resent true; the output check and the block have one wait.
    settingQuery_.OnTimeOut(
        [this] { EndWithSimpleTimeOut(true, QStringLiteral("the EDID switch query"), true); });
    outputCheck_.OnTimeOut([this] {
        // Busy is left as it is: the output check runs only for a copy, before the preparation
        // sets busy.
        EndWithSimpleTimeOut(false, QStringLiteral("the question for the display on the output"),
                             false);
    });
    step_.OnTimeOut([this] { EndOperationWithTimeOut(QStringLiteral("the EDID command"), true); });
    block_.OnTimeOut([this] { EndOperationWithTimeOut(QStringLiteral("the EDID block"), false); });
}

void EdidOperationChain::Start()
{
    // Over the serial link the matrix's EDID switch is asked first.
    if (engine_.State().IsTcp())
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
    // The setting query survives a standby notice, so its stage is kept; any other stage is
    // dropped.
    if (!settingQuery_.IsActive())
        stage_ = Stage::None;
}

void EdidOperationChain::StartSettingQuery()
{
    stage_ = Stage::SettingQuery;
    settingQuery_.Start(
        {{EdidEngine::kStepWaitMs, EdidEngine::kStepWaitMs}},
        [this] { engine_.Send(Request::EdidSwitchQuery()); },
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
    engine_.edid_.busy = false;
    engine_.CloseWait();
    // A message already up is closed so the long notice about the switch takes its place.
    if (engine_.Notifications().MessageShown())
        engine_.Notifications().CloseMessage();
    engine_.ShowMessage(NoticeKind::SetEdid1111, MessageLength::Long);
    engine_.Conclude(
        OutcomeKind::Refused,
        QStringLiteral("The matrix's EDID switch is not at 1111: the matrix keeps its own."));
}

void EdidOperationChain::ContinueAfterSetting()
{
    switch (engine_.edid_.operation) {
    case EdidOperation::Set:
    case EdidOperation::Download:
        StartPreparation();
        break;
    case EdidOperation::Copy:
        StartOutputCheck();
        break;
    // A Refresh, or any other operation, leaves the chain idle with nothing sent.
    default:
        stage_ = Stage::None;
        break;
    }
}

void EdidOperationChain::StartOutputCheck()
{
    stage_ = Stage::OutputCheck;
    // copyOutput is 0-based while the request and the reply name outputs 1-based, so index 0 asks
    // about output 1.
    const int output = engine_.TargetByte(engine_.edid_.copyOutput);
    outputCheck_.Start(
        {{EdidEngine::kStepWaitMs}},
        [output, this] { engine_.Send(Request::EdidOutputCheck(output)); },
        [output](const CommandFrame& reply) {
            const auto status = DecodePortStatus(reply);
            // Only the status of that output answers; an input's status with the same number does
            // not.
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
    engine_.CloseWait();
    // Index 0 gives "A", 3 gives "D".
    const QChar output('A' + engine_.edid_.copyOutput);
    engine_.ShowMessage(Notice(NoticeKind::OutputNotConnected, output));
    engine_.Conclude(
        OutcomeKind::Refused,
        QStringLiteral("No display is connected to HDMI OUT %1: there is no EDID to copy.")
            .arg(output));
}

void EdidOperationChain::StartPreparation()
{
    engine_.edid_.busy = true;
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
        [this, request] { engine_.Send(request); },
        [command](const CommandFrame& reply) { return CommandOf(reply) == command; });
}

void EdidOperationChain::SendOperationCommand()
{
    CommandFrame request{};
    switch (engine_.edid_.operation) {
    case EdidOperation::Set:
        // Preset index 15, kDefaultEdidIndex, sends the default command and any other index sends
        // that preset; InputOrAll gives 0 when the target is the "all inputs" index.
        request = engine_.edid_.presetIndex == EdidEngine::kDefaultEdidIndex
                      ? Request::EdidDefault(engine_.InputOrAll(engine_.edid_.setInput))
                      : Request::EdidPreset(engine_.edid_.presetIndex,
                                            engine_.InputOrAll(engine_.edid_.setInput));
        break;
    case EdidOperation::Copy:
        request = Request::EdidCopy(engine_.TargetByte(engine_.edid_.copyOutput),
                                    engine_.InputOrAll(engine_.edid_.copyInput));
        break;
    case EdidOperation::Download:
        request = Request::EdidFile(engine_.InputOrAll(engine_.edid_.downloadInput));
        break;
    default:
        stage_ = Stage::None;
        return;
    }
    engine_.edid_.busy = true;
    // A download first waits for the matrix's ready reply; a set or copy waits for its completion.
    const Stage next =
        engine_.edid_.operation == EdidOperation::Download ? Stage::Ready : Stage::Command;
    StartStep(next, request);
}

void EdidOperationChain::OnCompletion(const EdidCompletion& completion)
{
    switch (completion.command) {
    case Command::EdidPresetOne:
        // A completion naming another input is ignored and the step keeps waiting: setting input 2
        // finishes only on a completion naming 2.
        if (completion.input == engine_.TargetByte(engine_.edid_.setInput))
            FinishSet(false, true);
        break;
    case Command::EdidDefaultOne:
        // Default completions end the set without the success message, so the read-back starts at
        // once.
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
        if (completion.input == engine_.TargetByte(engine_.edid_.copyInput))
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
    engine_.edid_.busy = false;
    emit engine_.busyChanged(false);
    engine_.CloseWait();
    ClosePendingWaitNotice();
    // Concluded before the read-back, so a caller's answer stays open until statusReadEnded or a
    // standby finishes it.
    engine_.ConcludeBeforeReadBack();
    // What the inputs present now is read again: all of them, or the one set.
    auto refresh = [this, allInputs] { ReadBack(allInputs, engine_.edid_.setInput); };
    if (withMessage)
        engine_.ShowMessage(NoticeKind::SetSuccessfully, MessageLength::Usual, refresh);
    else
        refresh();
}

void EdidOperationChain::FinishCopy(bool allInputs, bool refused)
{
    step_.Finish();
    stage_ = Stage::None;
    engine_.edid_.busy = false;
    engine_.CloseWait();
    ClosePendingWaitNotice();
    // A refused copy is concluded outright and gets no read-back answer.
    if (refused)
        engine_.Conclude(OutcomeKind::Refused, FailureReasons::kCopyRefused);
    else
        engine_.ConcludeBeforeReadBack();
    if (allInputs) {
        emit engine_.busyChanged(false);
        engine_.ShowMessage(NoticeKind::CopySuccessfully, MessageLength::Usual,
                            [this] { ReadBack(true, engine_.edid_.copyInput); });
        return;
    }
    // With a message already shown no notice is added; a successful copy then ends its read-back
    // answer without reading.
    if (engine_.Notifications().MessageShown()) {
        if (!refused)
            emit engine_.statusReadEnded(Outcome{});
        return;
    }
    if (refused) {
        engine_.ShowMessage(NoticeKind::CopyFailed);
        engine_.Explain(FailureReasons::kCopyRefused);
        return;
    }
    engine_.ShowMessage(NoticeKind::CopySuccessfully, MessageLength::Usual,
                        [this] { ReadBack(false, engine_.edid_.copyInput); });
}

// A read of every input restarts the status reader over all of them, and a single target reads
// just that input; a single read aimed at the "all" index ends the read-back answer at once
// without asking.
void EdidOperationChain::ReadBack(bool everyInput, int targetIndex)
{
    if (everyInput) {
        engine_.edid_.operation = EdidOperation::Refresh;
        engine_.status_.Start();
    } else if (!engine_.AllInputs(targetIndex)) {
        engine_.status_.ReadOne(engine_.TargetByte(targetIndex));
    } else {
        emit engine_.statusReadEnded(Outcome{});
    }
}

void EdidOperationChain::EndOperationWithTimeOut(const QString& what, bool resent)
{
    stage_ = Stage::None;
    engine_.edid_.busy = false;
    engine_.CloseWait();
    // A "Please wait..." notice up at that moment closes instead.
    const Notices& notices = engine_.Notifications();
    if (notices.MessageShown() && notices.ShownNotice().kind == NoticeKind::PleaseWait)
        engine_.Notifications().CloseMessage();
    else
        engine_.ShowMessage(NoticeKind::TimeOut);
    engine_.ConcludeNoAnswer(what, resent);
    emit engine_.busyChanged(false);
}

void EdidOperationChain::EndWithSimpleTimeOut(bool clearBusy, const QString& what, bool resent)
{
    stage_ = Stage::None;
    engine_.CloseWait();
    if (clearBusy)
        engine_.edid_.busy = false;
    engine_.ShowMessage(NoticeKind::TimeOut);
    engine_.ConcludeNoAnswer(what, resent);
}

void EdidOperationChain::ClosePendingWaitNotice()
{
    const Notices& notices = engine_.Notifications();
    if (notices.MessageShown() && notices.ShownNotice().kind == NoticeKind::PleaseWait)
        engine_.Notifications().CloseMessage();
}

void EdidOperationChain::OnFileReady(const EdidFileReply& reply)
{
    // A not-ready reply leaves the step exchange running, so the file command waits on for a ready
    // reply or its time-out.
    if (!reply.ready)
        return;
    // The matrix is ready: the data header, and the block 200 ms later.
    step_.Finish();
    engine_.Send(Request::EdidDataHeader(reply.command));
    engine_.edid_.busy = true;
    stage_ = Stage::Result;
    const std::uint8_t command = reply.command;
    // The header goes now; the block follows after kBlockDelayMs with one 5000 ms wait, answered
    // only by a file reply with the same command byte and a result.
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
    engine_.edid_.busy = false;
    engine_.CloseWait();
    ClosePendingWaitNotice();
    const EdidFileResult result = *reply.result;
    if (result == EdidFileResult::Refused) {
        engine_.ShowMessage(NoticeKind::DownloadFailed);
        engine_.Conclude(OutcomeKind::Refused, QStringLiteral("The matrix refused the EDID."));
    } else if (result == EdidFileResult::Accepted) {
        // Accepted: the answer is concluded but kept open, and the message's callback reads back
        // the download's target, every input when it was the "all" index.
        engine_.ConcludeBeforeReadBack();
        engine_.ShowMessage(NoticeKind::DownloadSuccessfully, MessageLength::Usual, [this] {
            const int input = engine_.edid_.downloadInput;
            ReadBack(engine_.AllInputs(input), input);
        });
    } else {
        engine_.Conclude(OutcomeKind::Refused,
                         QStringLiteral("The matrix gave no result for the EDID."));
    }
    // busyChanged(false) goes out whatever the result was.
    emit engine_.busyChanged(false);
}

void EdidOperationChain::SendDataBlock()
{
    // Checked when the delay ends, as the socket may have dropped since the header went.
    if (engine_.State().IsTcp() && !engine_.State().sockConnected) {
        // Nothing can carry the block: the operation ends here.
        block_.Cancel();
        stage_ = Stage::None;
        engine_.edid_.busy = false;
        engine_.CloseWait();
        emit engine_.busyChanged(false);
        engine_.EndLinkDown();
        return;
    }
    engine_.MatrixLink().SendBlock(AsByteView(EdidTransferBlock(engine_.edid_.edidImage)));
}

void EdidOperationChain::OnStepReply(const CommandFrame& frame)
{
    switch (stage_) {
    case Stage::Preparation:
        step_.Finish();
        // Busy is cleared here and set again by SendOperationCommand for a set, copy or download.
        engine_.edid_.busy = false;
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
