/*
 * Runs the matrix's EDID set, copy and download operations as a chain of request and reply steps.
 * A public entry stores its choices in edid_, and StartOperation refuses while another operation
 * is busy or the link is down. On a serial link the EDID switch query comes first, while TCP skips
 * it; a copy then checks for a display on its source output, and every operation goes on to the
 * preparation step and then its command. The command's completion ends in FinishSet or FinishCopy,
 * which read back what the inputs present. stage_ names the step awaited, and edid_.busy blocks a
 * second operation until a finish, a refusal or a time-out clears it.
 */
#include "EdidEngine.h"

#include "FailureReasons.h"
#include "Requests.h"

void EdidEngine::SetEdidMode()
{
    // On false, StartOperation has already shown its notice and concluded, so there is nothing
    // left to undo here.
    if (!StartOperation(EdidOperation::Set))
        return;
    OpenWaitPopup(WaitFamily::Setting);
    // Busy is set before the first request, so a second Set started while the switch query runs is
    // refused.
    edid_.busy = true;
    // Over TCP the switch query is skipped; on serial its answer decides whether the chain goes
    // on.
    if (State().IsTcp())
        StartPreparation();
    else
        StartSettingQuery();
}

void EdidEngine::CopyEdid()
{
    if (!StartOperation(EdidOperation::Copy))
        return;
    OpenWaitPopup(WaitFamily::Copying);
    // Unlike Set, busy stays clear here; it is set only when the preparation starts.
    if (State().IsTcp())
        StartOutputCheck();
    else
        StartSettingQuery();
}

void EdidEngine::ApplyPreset(int preset, int input)
{
    // Clearing replyMask lets replies to this operation be interpreted when the link is TCP.
    edid_.replyMask = false;
    edid_.presetIndex = preset;
    edid_.setInput = TargetIndex(input);
    SetEdidMode();
}

void EdidEngine::CopyFromOutput(int output, int input)
{
    edid_.replyMask = false;
    // The caller's output is 1-based, so output 2 is stored as 1, which is HDMI OUT B.
    edid_.copyOutput = output - 1;
    edid_.copyInput = TargetIndex(input);
    CopyEdid();
}

void EdidEngine::WriteEdid(const EdidImage& image, const QString& name, int input)
{
    edid_.replyMask = false;
    edid_.edidImage = image;
    edid_.edidPath = name;
    edid_.downloadInput = TargetIndex(input);
    DownloadEdid();
}

// Each choice is stored without a range check and starts nothing.
void EdidEngine::Choose(EdidChoice choice, int index)
{
    switch (choice) {
    case EdidChoice::Preset:
        edid_.presetIndex = index;
        break;
    case EdidChoice::SetTarget:
        edid_.setInput = index;
        break;
    case EdidChoice::CopyOutput:
        edid_.copyOutput = index;
        break;
    case EdidChoice::CopyTarget:
        edid_.copyInput = index;
        break;
    case EdidChoice::DownloadTarget:
        edid_.downloadInput = index;
        break;
    }
}

bool EdidEngine::StartOperation(EdidOperation operation)
{
    edid_.replyMask = false;
    if (edid_.busy) {
        ShowMessage(NoticeKind::PleaseWait);
        Conclude(OutcomeKind::Busy, QStringLiteral("An EDID operation is still running."));
        return false;
    }
    edid_.operation = operation;
    // The operation is recorded even when the link check then fails.
    return LinkReady();
}

bool EdidEngine::LinkReady()
{
    // TCP needs a connected socket and serial an open port; either failure ends the operation
    // through EndLinkDown.
    if (State().IsTcp() && !State().sockConnected) {
        EndLinkDown();
        return false;
    }
    if (!State().IsTcp() && !PageLink().IsSerialOpen()) {
        EndLinkDown();
        return false;
    }
    return true;
}

void EdidEngine::StartSettingQuery()
{
    stage_ = Stage::SettingQuery;
    // The query has two waits of kStepWaitMs, where the output check has one; only a frame that
    // decodes as an EDID switch reply answers it.
    settingQuery_.Start(
        {{kStepWaitMs, kStepWaitMs}}, [this] { Send(Request::EdidSwitchQuery()); },
        [](const CommandFrame& reply) { return DecodeEdidSwitch(reply).has_value(); });
}

void EdidEngine::OnSettingReply(bool setForProgram)
{
    settingQuery_.Finish();
    if (setForProgram) {
        ContinueAfterSetting();
        return;
    }
    // The matrix's EDID switch is not set for the program.
    stage_ = Stage::None;
    // Busy is cleared and any message already up is closed so the 1111 notice takes its place.
    edid_.busy = false;
    CloseWaitPopup();
    if (Popups().State().popupShown)
        Popups().CloseMessage();
    ShowMessage(NoticeKind::SetEdid1111, kEdidMessageMs);
    Conclude(OutcomeKind::Refused,
             QStringLiteral("The matrix's EDID switch is not at 1111: the matrix keeps its own."));
}

void EdidEngine::ContinueAfterSetting()
{
    // Set and Download go straight to the preparation, and Copy checks its output first; None and
    // Refresh end the chain with no step awaited.
    switch (edid_.operation) {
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

void EdidEngine::StartOutputCheck()
{
    stage_ = Stage::OutputCheck;
    const int output = TargetByte(edid_.copyOutput);
    outputCheck_.Start(
        {{kStepWaitMs}}, [output, this] { Send(Request::EdidOutputCheck(output)); },
        [output](const CommandFrame& reply) {
            const auto status = DecodePortStatus(reply);
            return status && !status->input && status->port == output;
        });
}

void EdidEngine::OnOutputReply(bool connected)
{
    outputCheck_.Finish();
    if (connected) {
        StartPreparation();
        return;
    }
    // Busy is not touched here, because a copy sets it only at the preparation, which this path
    // never reaches.
    stage_ = Stage::None;
    CloseWaitPopup();
    // copyOutput is 0-based, so 2 gives 'C', matching HDMI OUT C in the notice.
    const QChar output('A' + edid_.copyOutput);
    ShowMessage(Notice(NoticeKind::OutputNotConnected, output));
    Conclude(OutcomeKind::Refused,
             QStringLiteral("No display is connected to HDMI OUT %1: there is no EDID to copy.")
                 .arg(output));
}

void EdidEngine::StartPreparation()
{
    // Busy is set again here because a copy reaches this point without having set it.
    edid_.busy = true;
    StartStep(Stage::Preparation, Request::EdidPrepare());
}

void EdidEngine::StartStep(Stage stage, const CommandFrame& request)
{
    stage_ = stage;
    // Every reply of the command sent is the step's; what it says is judged
    // by the stage.
    const Command command = CommandOf(request);
    step_.Start(
        {{kStepWaitMs, kStepWaitMs}}, [this, request] { Send(request); },
        [command](const CommandFrame& reply) { return CommandOf(reply) == command; });
}

void EdidEngine::SendOperationCommand()
{
    CommandFrame request{};
    switch (edid_.operation) {
    case EdidOperation::Set:
        // The last list entry, kDefaultEdidIndex, sends the default-EDID request, and every other
        // index sends that preset.
        request = edid_.presetIndex == kDefaultEdidIndex
                      ? Request::EdidDefault(InputOrAll(edid_.setInput))
                      : Request::EdidPreset(edid_.presetIndex, InputOrAll(edid_.setInput));
        break;
    case EdidOperation::Copy:
        request = Request::EdidCopy(TargetByte(edid_.copyOutput), InputOrAll(edid_.copyInput));
        break;
    case EdidOperation::Download:
        request = Request::EdidFile(InputOrAll(edid_.downloadInput));
        break;
    default:
        stage_ = Stage::None;
        return;
    }
    edid_.busy = true;
    // A download's command is answered by the file's ready reply, so its stage is Ready; the
    // others wait for a completion.
    const Stage next = edid_.operation == EdidOperation::Download ? Stage::Ready : Stage::Command;
    StartStep(next, request);
}

void EdidEngine::OnCompletion(const EdidCompletion& completion)
{
    // Single-input preset and copy completions count only when they name the chosen input, while a
    // single-input default completion is taken for any input. Default completions finish without
    // the success message, and a copy is refused only when a single-input completion has a
    // non-zero status.
    switch (completion.command) {
    case Command::EdidPresetOne:
        if (completion.input == TargetByte(edid_.setInput))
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
        if (completion.input == TargetByte(edid_.copyInput))
            FinishCopy(false, completion.status != 0);
        break;
    default:
        break;
    }
}

void EdidEngine::FinishSet(bool allInputs, bool withMessage)
{
    step_.Finish();
    stage_ = Stage::None;
    edid_.busy = false;
    emit tabLockChanged(false);
    CloseWaitPopup();
    ClosePendingWaitNotice();
    // The operation is concluded before the read-back, so its outcome does not wait for the status
    // replies.
    Conclude(OutcomeKind::Done);
    // What the inputs present now is read again: all of them, or the one set.
    auto refresh = [this, allInputs] {
        if (allInputs) {
            edid_.operation = EdidOperation::Refresh;
            StartStatusChain();
        } else if (!AllInputs(edid_.setInput)) {
            QueryStatus(TargetByte(edid_.setInput));
        }
    };
    // With a message, the read-back runs when the success notice closes; without one, it runs at
    // once.
    if (withMessage)
        ShowMessage(NoticeKind::SetSuccessfully, PopupHost::kMessageMs, refresh);
    else
        refresh();
}

void EdidEngine::FinishCopy(bool allInputs, bool refused)
{
    step_.Finish();
    stage_ = Stage::None;
    edid_.busy = false;
    CloseWaitPopup();
    ClosePendingWaitNotice();
    // A refused copy still clears busy and the stage; only the outcome differs.
    if (refused)
        Conclude(OutcomeKind::Refused, FailureReasons::kCopyRefused);
    else
        Conclude(OutcomeKind::Done);
    // Only a copy to every input unlocks the tabs, and it reads every input back after the notice.
    if (allInputs) {
        emit tabLockChanged(false);
        ShowMessage(NoticeKind::CopySuccessfully, PopupHost::kMessageMs, [this] {
            edid_.operation = EdidOperation::Refresh;
            StartStatusChain();
        });
        return;
    }
    // Another popup still up means a single-input copy shows no message and reads nothing back.
    if (Popups().State().popupShown)
        return;
    if (refused) {
        ShowMessage(NoticeKind::CopyFailed);
        Explain(FailureReasons::kCopyRefused);
        return;
    }
    ShowMessage(NoticeKind::CopySuccessfully, PopupHost::kMessageMs, [this] {
        if (!AllInputs(edid_.copyInput))
            QueryStatus(TargetByte(edid_.copyInput));
    });
}

void EdidEngine::EndOperationWithTimeOut(const QString& what, bool resent)
{
    stage_ = Stage::None;
    edid_.busy = false;
    // Tabs are unlocked last, after the popups are settled and the outcome is concluded.
    CloseWaitPopup();
    // A "Please wait..." notice up at that moment closes instead.
    const PopupState& popups = Popups().State();
    if (popups.popupShown && popups.notice.kind == NoticeKind::PleaseWait)
        Popups().CloseMessage();
    else
        ShowMessage(NoticeKind::TimeOut);
    ConcludeNoAnswer(what, resent);
    emit tabLockChanged(false);
}

// Unlike EndOperationWithTimeOut, this may leave busy set, always shows the time-out notice and
// does not unlock the tabs.
void EdidEngine::EndWithSimpleTimeOut(bool clearBusy, const QString& what, bool resent)
{
    stage_ = Stage::None;
    CloseWaitPopup();
    if (clearBusy)
        edid_.busy = false;
    ShowMessage(NoticeKind::TimeOut);
    ConcludeNoAnswer(what, resent);
}

void EdidEngine::ClosePendingWaitNotice()
{
    const PopupState& popups = Popups().State();
    // Only a "Please wait" notice is closed; any other message stays up.
    if (popups.popupShown && popups.notice.kind == NoticeKind::PleaseWait)
        Popups().CloseMessage();
}
