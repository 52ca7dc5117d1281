#include "EdidEngine.h"

#include "UserTexts.h"

EdidEngine::EdidEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::Edid, parent),
      // Only the EDID setting query runs on through a standby notice.
      settingQuery_(Timers(), Timer::Standby::Survives), outputCheck_(Timers()), step_(Timers()),
      block_(Timers())
{
    settingQuery_.OnTimeOut([this] { EndWithSimpleTimeOut(true); });
    outputCheck_.OnTimeOut([this] { EndWithSimpleTimeOut(false); });
    step_.OnTimeOut([this] { EndOperationWithTimeOut(); });
    block_.OnTimeOut([this] { EndOperationWithTimeOut(); });
    EndOnLinkLoss({&settingQuery_, &outputCheck_, &step_, &block_});
}

void EdidEngine::ActivatePage()
{
    CheckLinkThen([this] {
        if (!State().IsTcp())
            State().lineSettings.stopBits = 2;
        edid.replyMask = false;
        edid.operation = EdidOperation::Refresh;
        StartStatusChain();
    });
}

void EdidEngine::OnPageShown(PageId page)
{
    if (page == PageId::Edid)
        edid.replyMask = true;
}

void EdidEngine::SendEdidCommand(int b2, int b3, int b4, int b5, int b6)
{
    SendCommand(FrameLayout::Edid, {b2, b3, b4, b5, b6});
}

void EdidEngine::HandleFrame(const CommandFrame& frame)
{
    if (IsStandbyFrame(frame)) {
        OnStandby();
        return;
    }
    // Only the reply the page waits for moves an operation on; the status
    // labels take every status reply.
    const int command = frame[2] << 8 | frame[3];
    switch (command) {
    case 0x0308:
        if (stage_ == Stage::Preparation) {
            step_.Finish();
            edid.busy = false;
            SendOperationCommand();
        }
        break;
    case 0x0105:
        if (stage_ == Stage::OutputCheck && frame[4] == TargetByte(edid.copyOutput))
            OnOutputReply(frame);
        break;
    case 0x0301:
    case 0x0302:
    case 0x0303:
    case 0x0304:
    case 0x0309:
    case 0x030A:
        if (stage_ == Stage::Command && command == command_)
            OnCompletion(frame);
        break;
    case 0x0306:
    case 0x0307:
        if (command == command_)
            OnDownloadReply(frame);
        break;
    case 0x010C:
        OnStatusReply(frame);
        break;
    case 0x030B:
        if (stage_ == Stage::SettingQuery && frame[5] == 0x00)
            OnSettingReply(frame);
        break;
    default:
        break;
    }
}

void EdidEngine::OnStandby()
{
    ShowStandby();
    edid.busy = false;
    if (!settingQuery_.IsActive())
        stage_ = Stage::None;
}
