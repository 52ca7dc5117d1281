#include "EdidEngine.h"

#include "Replies.h"

EdidEngine::EdidEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::Edid, parent),
      // Only the EDID setting query runs on through a standby notice.
      settingQuery_(Timers(), Timer::Standby::Survives), outputCheck_(Timers()), step_(Timers()),
      block_(Timers())
{
    settingQuery_.OnTimeOut(
        [this] { EndWithSimpleTimeOut(true, QStringLiteral("the EDID switch query"), true); });
    outputCheck_.OnTimeOut([this] {
        EndWithSimpleTimeOut(false, QStringLiteral("the question for the display on the output"),
                             false);
    });
    step_.OnTimeOut([this] { EndOperationWithTimeOut(QStringLiteral("the EDID command"), true); });
    block_.OnTimeOut([this] { EndOperationWithTimeOut(QStringLiteral("the EDID block"), false); });
    TrackExchanges({&settingQuery_, &outputCheck_, &step_, &block_});
}

void EdidEngine::ActivatePage()
{
    CheckLinkThen([this] {
        edid_.replyMask = false;
        edid_.operation = EdidOperation::Refresh;
        StartStatusChain();
        // Read for its own sake, not after a change: it ends an operation.
        chainConcludes_ = true;
    });
}

void EdidEngine::OnPageShown(PageId page)
{
    if (page == PageId::Edid)
        edid_.replyMask = true;
}

void EdidEngine::HandleFrame(const CommandFrame& frame)
{
    if (IsStandbyFrame(frame)) {
        OnStandby();
        return;
    }
    // Only the reply the page waits for moves an operation on; the status
    // labels take every status reply.
    if (step_.Takes(frame))
        OnStepReply(frame);
    else if (block_.Takes(frame))
        OnDownloadResult(*DecodeEdidFileReply(frame));
    else if (settingQuery_.Takes(frame))
        OnSettingReply(DecodeEdidSwitch(frame)->setForProgram);
    else if (outputCheck_.Takes(frame))
        OnOutputReply(DecodePortStatus(frame)->connected);
    else if (const auto status = DecodeEdidStatus(frame))
        OnStatusReply(*status);
}

void EdidEngine::OnStepReply(const CommandFrame& frame)
{
    switch (stage_) {
    case Stage::Preparation:
        step_.Finish();
        edid_.busy = false;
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

void EdidEngine::OnStandby()
{
    ShowStandby();
    edid_.busy = false;
    if (!settingQuery_.IsActive())
        stage_ = Stage::None;
}
