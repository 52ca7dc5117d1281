#include "DeviceSettings.h"

#include "DeviceEngine.h"
#include "Replies.h"
#include "Requests.h"

DeviceSettings::DeviceSettings(DeviceEngine& engine) : engine_(engine), exchange_(engine.Timers())
{
    exchange_.OnTimeOut(
        [this] { engine_.ConcludeNoAnswer(QStringLiteral("the beep setting"), false); });
}

void DeviceSettings::Read()
{
    asked_ = true;
    if (engine_.LinkReadyForSetting())
        Ask(Command::IrState, Request::IrState());
}

void DeviceSettings::Ask(Command setting, const CommandFrame& question)
{
    // Each answer is waited for once; the question is not sent again.
    exchange_.Start(
        {{DeviceEngine::kBeepWaitMs}}, [this, question] { engine_.Send(question); },
        [setting](const CommandFrame& reply) {
            const auto answer = DecodeSettingReply(reply);
            return answer && answer->setting == setting;
        });
}

void DeviceSettings::ToggleBeep()
{
    // The box keeps showing the matrix's setting until it acknowledges.
    if (engine_.LinkReadyForSetting())
        exchange_.Start(
            {{DeviceEngine::kBeepWaitMs}}, [this] { engine_.Send(Request::BeepSet(!beepOn_)); },
            [](const CommandFrame& reply) { return CommandOf(reply) == Command::BeepSet; });
}

void DeviceSettings::ShowBeep(bool on)
{
    beepOn_ = on;
    emit engine_.beepShown(on);
}

void DeviceSettings::OnReply(const CommandFrame& frame)
{
    if (const auto setting = DecodeSettingReply(frame)) {
        if (setting->setting == Command::IrState) {
            if (engine_.State().IsTcp() && !setting->accepted)
                return;
            irControlOn_ = setting->on;
            // Asked for, each answer moves the read on once, in its time;
            // read after a connect, the settings take as long as they take.
            if (exchange_.Takes(frame))
                Ask(Command::BeepState, Request::BeepState());
            else if (!asked_)
                engine_.Send(Request::BeepState());
            return;
        }
        ShowBeep(setting->on);
        if (asked_ && !exchange_.Takes(frame))
            return;
        exchange_.Finish();
        engine_.Conclude(OutcomeKind::Done);
        return;
    }
    if (CommandOf(frame) == Command::BeepSet) {
        // The box follows every acknowledgement, however late; only the one
        // to the setting under way ends it.
        const bool answers = exchange_.Takes(frame);
        exchange_.Finish();
        const bool accepted = IsBeepSetAccepted(frame);
        if (accepted)
            ShowBeep(!beepOn_);
        if (answers)
            engine_.Conclude(accepted ? OutcomeKind::Done : OutcomeKind::Refused,
                             accepted ? QString()
                                      : QStringLiteral("The matrix refused the beep setting."));
    }
}
