#include "EdidEngine.h"

#include "FailureReasons.h"
#include "UserTexts.h"

void EdidEngine::SetEdidMode()
{
    if (!StartOperation(EdidOperation::Set))
        return;
    OpenWaitPopup(WaitFamily::Setting);
    edid.busy = true;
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
    if (State().IsTcp())
        StartOutputCheck();
    else
        StartSettingQuery();
}

bool EdidEngine::StartOperation(EdidOperation operation)
{
    edid.replyMask = false;
    if (edid.busy) {
        ShowMessage(UserTexts::kPleaseWaitNotice);
        Conclude(OutcomeKind::Busy, QStringLiteral("An EDID operation is still running."));
        return false;
    }
    edid.operation = operation;
    return LinkReady();
}

bool EdidEngine::LinkReady()
{
    if (State().IsTcp() && !State().sockConnected) {
        ShowMessage(UserTexts::kConnectToMatrixFailed);
        ConcludeLinkDown();
        return false;
    }
    if (!State().IsTcp() && !PageLink().IsSerialOpen()) {
        ShowMessage(UserTexts::kOpenComFailed);
        ConcludeLinkDown();
        return false;
    }
    return true;
}

void EdidEngine::StartSettingQuery()
{
    stage_ = Stage::SettingQuery;
    settingQuery_.Start({{kStepWaitMs, kStepWaitMs}},
                        [this] { SendEdidCommand(0x03, 0x0B, 0x00, 0x00, 0x00); });
}

void EdidEngine::OnSettingReply(const CommandFrame& frame)
{
    settingQuery_.Finish();
    if (frame[4] != 0x0F) {
        ContinueAfterSetting();
        return;
    }
    // The matrix's EDID switch is not set for the program.
    stage_ = Stage::None;
    edid.busy = false;
    CloseWaitPopup();
    if (Popups().State().popupShown)
        Popups().CloseMessage();
    ShowMessage(UserTexts::kSetEdid1111, kEdidMessageMs);
    Conclude(OutcomeKind::Refused,
             QStringLiteral("The matrix's EDID switch is not at 1111: the matrix keeps its own."));
}

void EdidEngine::ContinueAfterSetting()
{
    switch (edid.operation) {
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
    outputCheck_.Start({{kStepWaitMs}}, [this] {
        SendEdidCommand(0x01, 0x05, TargetByte(edid.copyOutput), 0x00, 0x00);
    });
}

void EdidEngine::OnOutputReply(const CommandFrame& frame)
{
    outputCheck_.Finish();
    if (frame[6] != 0xFF) {
        StartPreparation();
        return;
    }
    stage_ = Stage::None;
    CloseWaitPopup();
    const QChar output('A' + edid.copyOutput);
    ShowMessage(QStringLiteral("HDMI OUT %1 is not connected!").arg(output));
    Conclude(OutcomeKind::Refused,
             QStringLiteral("No display is connected to HDMI OUT %1: there is no EDID to copy.")
                 .arg(output));
}

void EdidEngine::StartPreparation()
{
    edid.busy = true;
    StartStep(Stage::Preparation, [this] { SendEdidCommand(0x03, 0x08, 0xF0, 0x00, 0x00); });
}

void EdidEngine::StartStep(Stage stage, Exchange::Hook send)
{
    stage_ = stage;
    step_.Start({{kStepWaitMs, kStepWaitMs}}, std::move(send));
}

void EdidEngine::SendOperationCommand()
{
    std::array<int, 5> bytes{};
    const int preset = edid.presetIndex + 1;
    switch (edid.operation) {
    case EdidOperation::Set: {
        const bool all = AllInputs(edid.setInput);
        const int input = TargetByte(edid.setInput);
        if (edid.presetIndex == kDefaultEdidIndex)
            bytes = all ? std::array{0x03, 0x09, 0xFE, 0x00, 0x00}
                        : std::array{0x03, 0x0A, input, 0x00, 0x00};
        else
            bytes = all ? std::array{0x03, 0x01, preset, 0xF0, 0x00}
                        : std::array{0x03, 0x02, preset, 0xF0, input};
        break;
    }
    case EdidOperation::Copy: {
        const int output = TargetByte(edid.copyOutput);
        bytes = AllInputs(edid.copyInput)
                    ? std::array{0x03, 0x03, output, 0x00, 0x00}
                    : std::array{0x03, 0x04, output, 0x00, TargetByte(edid.copyInput)};
        break;
    }
    case EdidOperation::Download:
        bytes = AllInputs(edid.downloadInput)
                    ? std::array{0x03, 0x06, 0xFE, 0xF0, 0x00}
                    : std::array{0x03, 0x07, TargetByte(edid.downloadInput), 0xF0, 0x00};
        break;
    default:
        stage_ = Stage::None;
        return;
    }
    command_ = bytes[0] << 8 | bytes[1];
    edid.busy = true;
    const Stage next = edid.operation == EdidOperation::Download ? Stage::Ready : Stage::Command;
    StartStep(next,
              [this, bytes] { SendEdidCommand(bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]); });
}

void EdidEngine::OnCompletion(const CommandFrame& frame)
{
    switch (command_) {
    case 0x0302:
        if (frame[6] == TargetByte(edid.setInput))
            FinishSet(false, true);
        break;
    case 0x030A:
        FinishSet(false, false);
        break;
    case 0x0301:
        FinishSet(true, true);
        break;
    case 0x0309:
        FinishSet(true, false);
        break;
    case 0x0303:
        FinishCopy(true, false);
        break;
    case 0x0304:
        if (frame[6] == TargetByte(edid.copyInput))
            FinishCopy(false, frame[4] != 0x00);
        break;
    default:
        break;
    }
}

void EdidEngine::FinishSet(bool allInputs, bool withMessage)
{
    step_.Finish();
    stage_ = Stage::None;
    edid.busy = false;
    emit tabLockChanged(false);
    CloseWaitPopup();
    ClosePendingWaitNotice();
    Conclude(OutcomeKind::Done);
    // What the inputs present now is read again: all of them, or the one set.
    auto refresh = [this, allInputs] {
        if (allInputs) {
            edid.operation = EdidOperation::Refresh;
            StartStatusChain();
        } else if (!AllInputs(edid.setInput)) {
            QueryStatus(TargetByte(edid.setInput));
        }
    };
    if (withMessage)
        ShowMessage(UserTexts::kSetSuccessfully, PopupHost::kMessageMs, refresh);
    else
        refresh();
}

void EdidEngine::FinishCopy(bool allInputs, bool refused)
{
    step_.Finish();
    stage_ = Stage::None;
    edid.busy = false;
    CloseWaitPopup();
    ClosePendingWaitNotice();
    if (refused)
        Conclude(OutcomeKind::Refused, FailureReasons::kCopyRefused);
    else
        Conclude(OutcomeKind::Done);
    if (allInputs) {
        emit tabLockChanged(false);
        ShowMessage(UserTexts::kCopySuccessfully, PopupHost::kMessageMs, [this] {
            edid.operation = EdidOperation::Refresh;
            StartStatusChain();
        });
        return;
    }
    if (Popups().State().popupShown)
        return;
    if (refused) {
        ShowMessage(UserTexts::kCopyFailed);
        Explain(FailureReasons::kCopyRefused);
        return;
    }
    ShowMessage(UserTexts::kCopySuccessfully, PopupHost::kMessageMs, [this] {
        if (!AllInputs(edid.copyInput))
            QueryStatus(TargetByte(edid.copyInput));
    });
}

void EdidEngine::EndOperationWithTimeOut()
{
    stage_ = Stage::None;
    edid.busy = false;
    CloseWaitPopup();
    // A "Please wait..." notice up at that moment closes instead.
    const PopupState& popups = Popups().State();
    if (popups.popupShown && popups.popupText == UserTexts::kPleaseWaitNotice)
        Popups().CloseMessage();
    else
        ShowMessage(UserTexts::kTimeOut);
    ConcludeNoAnswer(QStringLiteral("the EDID command"));
    emit tabLockChanged(false);
}

void EdidEngine::EndWithSimpleTimeOut(bool clearBusy)
{
    stage_ = Stage::None;
    CloseWaitPopup();
    if (clearBusy)
        edid.busy = false;
    ShowMessage(UserTexts::kTimeOut);
    ConcludeNoAnswer(QStringLiteral("the EDID query"));
}

void EdidEngine::ClosePendingWaitNotice()
{
    const PopupState& popups = Popups().State();
    if (popups.popupShown && popups.popupText == UserTexts::kPleaseWaitNotice)
        Popups().CloseMessage();
}
