#include "GeneralEngine.h"

#include "Replies.h"
#include "Requests.h"

namespace {
constexpr int kResetSteps = 7;
// 1080p, stereo audio, as the preset list numbers it.
constexpr int kResetEdidPreset = 3;

// The reset's steps: inputs 1..4 to outputs 1..4, the EDID preset 1080p
// stereo on every input, the beep on.
CommandFrame ResetRequest(int step)
{
    if (step <= 4)
        return Request::Route(step, step);
    if (step == 5)
        return Request::EdidPrepare();
    if (step == 6)
        return Request::EdidPreset(kResetEdidPreset, 0);
    return Request::BeepSet(true);
}
} // namespace

bool GeneralEngine::LinkReadyForSetting()
{
    if (State().IsTcp() && !State().sockConnected) {
        EndLinkDown();
        return false;
    }
    if (!State().IsTcp() && !State().comConnected) {
        EndLinkDown();
        return false;
    }
    return true;
}

void GeneralEngine::ReadSettings()
{
    if (LinkReadyForSetting())
        Send(Request::IrState());
}

void GeneralEngine::ToggleBeep()
{
    // The box keeps showing the matrix's setting until it acknowledges.
    if (LinkReadyForSetting())
        beepSet_.Start(
            {{kBeepWaitMs}}, [this] { Send(Request::BeepSet(!beepOn_)); },
            [](const CommandFrame& reply) { return CommandOf(reply) == Command::BeepSet; });
}

void GeneralEngine::StartFactoryReset()
{
    if (factoryResetRunning_) {
        Conclude(OutcomeKind::Busy, QStringLiteral("A factory reset is still running."));
        return;
    }
    if (!LinkReadyForSetting())
        return;
    factoryResetRunning_ = true;
    OpenWaitPopup(WaitFamily::Setting);
    SendResetStep(1);
}

void GeneralEngine::SendResetStep(int step)
{
    resetStepNumber_ = step;
    const CommandFrame request = ResetRequest(step);
    const Command command = CommandOf(request);
    // A routing step is answered by its output's switch; the others by their
    // command's acknowledgement.
    resetStep_.Start(
        {{kResetWaitMs, kResetWaitMs}}, [this, request] { Send(request); },
        [command, step](const CommandFrame& reply) {
            if (CommandOf(reply) != command)
                return false;
            return command == Command::Route ? DecodeSwitchedOutput(reply) == step
                                             : IsAcknowledgement(reply);
        });
}

void GeneralEngine::OnSettingsReply(const CommandFrame& frame)
{
    if (factoryResetRunning_ && resetStep_.Takes(frame)) {
        OnResetReply(resetStepNumber_);
        return;
    }
    if (const auto setting = DecodeSettingReply(frame)) {
        if (setting->setting == Command::IrState) {
            if (State().IsTcp() && !setting->accepted)
                return;
            irControlOn_ = setting->on;
            Send(Request::BeepState());
            return;
        }
        beepOn_ = setting->on;
        emit beepShown(beepOn_);
        Conclude(OutcomeKind::Done);
        return;
    }
    if (CommandOf(frame) == Command::BeepSet) {
        // The box follows every acknowledgement, however late; only the one
        // to the setting under way ends it.
        const bool answers = beepSet_.Takes(frame);
        beepSet_.Finish();
        if (IsBeepSetAccepted(frame)) {
            beepOn_ = !beepOn_;
            emit beepShown(beepOn_);
        }
        if (answers)
            Conclude(IsBeepSetAccepted(frame) ? OutcomeKind::Done : OutcomeKind::Refused,
                     IsBeepSetAccepted(frame)
                         ? QString()
                         : QStringLiteral("The matrix refused the beep setting."));
    }
}

void GeneralEngine::OnResetReply(int step)
{
    resetStep_.Finish();
    if (step < kResetSteps) {
        SendResetStep(step + 1);
        return;
    }
    factoryResetRunning_ = false;
    resetStepNumber_ = 0;
    CloseWaitPopup();
    Conclude(OutcomeKind::Done);
    ShowMessage(NoticeKind::SetSuccessfully, PopupHost::kMessageMs, [this] {
        beepOn_ = true;
        emit beepShown(true);
    });
}

void GeneralEngine::EndResetWithTimeOut()
{
    // What the matrix acknowledged stays in effect: nothing is rolled back.
    ConcludeNoAnswer(QStringLiteral("step %1 of the factory reset").arg(resetStepNumber_));
    factoryResetRunning_ = false;
    resetStepNumber_ = 0;
    CloseWaitPopup();
    ShowMessage(NoticeKind::TimeOut, kTimeOutMessageMs);
}
