#include "GeneralEngine.h"

#include "UserTexts.h"

namespace {
constexpr int kResetSteps = 7;
}

bool GeneralEngine::LinkReadyForSetting()
{
    if (State().IsTcp() && !State().sockConnected) {
        ShowMessage(UserTexts::kConnectToMatrixFailed);
        ConcludeLinkDown();
        return false;
    }
    if (!State().IsTcp() && !State().comConnected) {
        ShowMessage(UserTexts::kOpenComFailed);
        ConcludeLinkDown();
        return false;
    }
    return true;
}

void GeneralEngine::ReadSettings()
{
    if (LinkReadyForSetting())
        SendGeneralCommand(0x01, 0x0A, 0x00);
}

void GeneralEngine::ToggleBeep()
{
    // The box keeps showing the matrix's setting until it acknowledges.
    if (LinkReadyForSetting())
        SendGeneralCommand(0x06, 0x01, beepOn_ ? 0xF0 : 0x0F);
}

void GeneralEngine::StartFactoryReset()
{
    if (factoryResetRunning) {
        Conclude(OutcomeKind::Busy, QStringLiteral("A factory reset is still running."));
        return;
    }
    if (!LinkReadyForSetting())
        return;
    factoryResetRunning = true;
    OpenWaitPopup(WaitFamily::Setting);
    SendResetStep(1);
}

void GeneralEngine::SendResetStep(int step)
{
    resetStepNumber_ = step;
    resetStep_.Start({{kResetWaitMs, kResetWaitMs}}, [this, step] {
        if (step <= 4)
            SendCommand(FrameLayout::GeneralB6, {0x02, 0x03, step, step});
        else if (step == 5)
            SendGeneralCommand(0x03, 0x08, 0xF0);
        else if (step == 6)
            SendCommand(FrameLayout::GeneralB5, {0x03, 0x01, 0x04, 0xF0});
        else
            SendGeneralCommand(0x06, 0x01, 0x0F);
    });
}

void GeneralEngine::OnSettingsReply(const CommandFrame& frame)
{
    const bool acknowledged = frame[4] == 0x00 && frame[6] == 0x00;
    const auto resetStepDone = [&](int step) {
        return factoryResetRunning && resetStepNumber_ == step && acknowledged;
    };
    switch (frame[2] << 8 | frame[3]) {
    case 0x010A: // IR state
        if (State().IsTcp() && frame[4] != 0x00)
            return;
        irControlOn_ = frame[6] != 0xFF;
        SendGeneralCommand(0x01, 0x0B, 0x00);
        break;
    case 0x010B: // beep state
        beepOn_ = frame[6] != 0xFF;
        emit beepShown(beepOn_);
        Conclude(OutcomeKind::Done);
        break;
    case 0x0601: // beep set
        if (resetStepDone(kResetSteps)) {
            OnResetReply(kResetSteps);
        } else if (frame[6] == 0x00) {
            beepOn_ = !beepOn_;
            emit beepShown(beepOn_);
            Conclude(OutcomeKind::Done);
        } else if (!factoryResetRunning) {
            Conclude(OutcomeKind::Refused, QStringLiteral("The matrix refused the beep setting."));
        }
        break;
    case 0x0203: // routing, reset steps 1..4
        if (factoryResetRunning && resetStepNumber_ <= 4 && frame[4] == 0x00 &&
            frame[6] == resetStepNumber_)
            OnResetReply(resetStepNumber_);
        break;
    case 0x0308: // EDID write preparation, reset step 5
        if (resetStepDone(5))
            OnResetReply(5);
        break;
    case 0x0301: // EDID preset on all inputs, reset step 6
        if (resetStepDone(6))
            OnResetReply(6);
        break;
    default:
        break;
    }
}

void GeneralEngine::OnResetReply(int step)
{
    resetStep_.Finish();
    if (step < kResetSteps) {
        SendResetStep(step + 1);
        return;
    }
    factoryResetRunning = false;
    resetStepNumber_ = 0;
    CloseWaitPopup();
    Conclude(OutcomeKind::Done);
    ShowMessage(UserTexts::kSetSuccessfully, PopupHost::kMessageMs, [this] {
        beepOn_ = true;
        emit beepShown(true);
    });
}

void GeneralEngine::EndResetWithTimeOut()
{
    // What the matrix acknowledged stays in effect: nothing is rolled back.
    ConcludeNoAnswer(QStringLiteral("step %1 of the factory reset").arg(resetStepNumber_));
    factoryResetRunning = false;
    resetStepNumber_ = 0;
    CloseWaitPopup();
    ShowMessage(UserTexts::kTimeOut, kTimeOutMessageMs);
}
