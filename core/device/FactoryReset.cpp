#include "FactoryReset.h"

#include "DeviceEngine.h"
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

FactoryReset::FactoryReset(DeviceEngine& engine)
    : engine_(engine), exchange_(engine.Timers(), Timer::Standby::Survives)
{
    exchange_.OnTimeOut([this] { EndWithTimeOut(); });
}

void FactoryReset::Start()
{
    if (running_) {
        engine_.Conclude(OutcomeKind::Busy, QStringLiteral("A factory reset is still running."));
        return;
    }
    if (!engine_.LinkReadyForSetting())
        return;
    running_ = true;
    engine_.OpenWait(WaitFamily::Setting);
    SendStep(1);
}

void FactoryReset::SendStep(int step)
{
    step_ = step;
    const CommandFrame request = ResetRequest(step);
    const Command command = CommandOf(request);
    // A routing step is answered by its output's switch; the others by their
    // command's acknowledgement.
    exchange_.Start(
        {{DeviceEngine::kResetWaitMs, DeviceEngine::kResetWaitMs}},
        [this, request] { engine_.Send(request); },
        [command, step](const CommandFrame& reply) {
            if (CommandOf(reply) != command)
                return false;
            return command == Command::Route ? DecodeSwitchedOutput(reply) == step
                                             : IsAcknowledgement(reply);
        });
}

bool FactoryReset::Take(const CommandFrame& frame)
{
    if (!running_ || !exchange_.Takes(frame))
        return false;
    exchange_.Finish();
    if (step_ < kResetSteps) {
        SendStep(step_ + 1);
        return true;
    }
    running_ = false;
    step_ = 0;
    engine_.CloseWait();
    engine_.Conclude(OutcomeKind::Done);
    engine_.ShowMessage(NoticeKind::SetSuccessfully, MessageLength::Usual,
                        [this] { engine_.settings_.ShowBeep(true); });
    return true;
}

void FactoryReset::EndWithTimeOut()
{
    // What the matrix acknowledged stays in effect: nothing is rolled back.
    engine_.ConcludeNoAnswer(QStringLiteral("step %1 of the factory reset").arg(step_));
    running_ = false;
    step_ = 0;
    engine_.CloseWait();
    engine_.ShowMessage(NoticeKind::TimeOut, MessageLength::Brief);
}
