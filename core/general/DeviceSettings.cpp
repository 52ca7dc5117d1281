/*
 * Reads the IR and beep settings as a chain: the IrState reply stores irControlOn_ and asks for
 * BeepState, and the beep reply is shown and concludes. ToggleBeep asks for the opposite of
 * beepOn_ through one exchange; beepOn_ changes only when an acknowledgement is accepted.
 */
#include "DeviceSettings.h"

#include "GeneralEngine.h"
#include "Replies.h"
#include "Requests.h"

DeviceSettings::DeviceSettings(GeneralEngine& engine) : engine_(engine), exchange_(engine.Timers())
{
    // A beep setting that gets no acknowledgement is concluded once and not asked again.
    exchange_.OnTimeOut(
        [this] { engine_.ConcludeNoAnswer(QStringLiteral("the beep setting"), false); });
}

void DeviceSettings::Read()
{
    if (engine_.LinkReadyForSetting())
        engine_.Send(Request::IrState());
}

void DeviceSettings::ToggleBeep()
{
    // The box keeps showing the matrix's setting until it acknowledges.
    if (engine_.LinkReadyForSetting())
        exchange_.Start(
            {{GeneralEngine::kBeepWaitMs}}, [this] { engine_.Send(Request::BeepSet(!beepOn_)); },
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
            // Over TCP, an IR reply that was not accepted ends the chain, and the beep is never
            // asked for.
            if (engine_.State().IsTcp() && !setting->accepted)
                return;
            irControlOn_ = setting->on;
            engine_.Send(Request::BeepState());
            return;
        }
        // Any setting reply other than IR is taken as the beep state.
        ShowBeep(setting->on);
        engine_.Conclude(OutcomeKind::Done);
        return;
    }
    if (CommandOf(frame) == Command::BeepSet) {
        // The box follows every acknowledgement, however late; only the one
        // to the setting under way ends it.
        const bool answers = exchange_.Takes(frame);
        // Finish runs even for an acknowledgement the exchange did not take.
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
