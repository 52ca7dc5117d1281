#include "DeviceSettings.h"

#include "GeneralEngine.h"
#include "Replies.h"
#include "Requests.h"

DeviceSettings::DeviceSettings(GeneralEngine& page) : page_(page), exchange_(page.Timers())
{
    exchange_.OnTimeOut(
        [this] { page_.ConcludeNoAnswer(QStringLiteral("the beep setting"), false); });
}

void DeviceSettings::Read()
{
    if (page_.LinkReadyForSetting())
        page_.Send(Request::IrState());
}

void DeviceSettings::ToggleBeep()
{
    // The box keeps showing the matrix's setting until it acknowledges.
    if (page_.LinkReadyForSetting())
        exchange_.Start(
            {{GeneralEngine::kBeepWaitMs}}, [this] { page_.Send(Request::BeepSet(!beepOn_)); },
            [](const CommandFrame& reply) { return CommandOf(reply) == Command::BeepSet; });
}

void DeviceSettings::ShowBeep(bool on)
{
    beepOn_ = on;
    emit page_.beepShown(on);
}

void DeviceSettings::OnReply(const CommandFrame& frame)
{
    if (const auto setting = DecodeSettingReply(frame)) {
        if (setting->setting == Command::IrState) {
            if (page_.State().IsTcp() && !setting->accepted)
                return;
            irControlOn_ = setting->on;
            page_.Send(Request::BeepState());
            return;
        }
        ShowBeep(setting->on);
        page_.Conclude(OutcomeKind::Done);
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
            page_.Conclude(accepted ? OutcomeKind::Done : OutcomeKind::Refused,
                           accepted ? QString()
                                    : QStringLiteral("The matrix refused the beep setting."));
    }
}
