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
        if (!State().IsTcp())
            State().lineSettings.stopBits = 2;
        edid.replyMask = false;
        edid.operation = EdidOperation::Refresh;
        StartStatusChain();
        // Read for its own sake, not after a change: it ends an operation.
        chainConcludes_ = true;
    });
}

void EdidEngine::OnPageShown(PageId page)
{
    if (page == PageId::Edid)
        edid.replyMask = true;
}

void EdidEngine::HandleFrame(const CommandFrame& frame)
{
    if (IsStandbyFrame(frame)) {
        OnStandby();
        return;
    }
    // Only the reply the page waits for moves an operation on; the status
    // labels take every status reply.
    const Command command = CommandOf(frame);
    if (command == Command::EdidPrepare) {
        if (stage_ == Stage::Preparation) {
            step_.Finish();
            edid.busy = false;
            SendOperationCommand();
        }
    } else if (const auto output = DecodePortStatus(frame); output && !output->input) {
        if (stage_ == Stage::OutputCheck && output->port == TargetByte(edid.copyOutput))
            OnOutputReply(output->connected);
    } else if (const auto completion = DecodeEdidCompletion(frame)) {
        if (stage_ == Stage::Command && command == command_)
            OnCompletion(*completion);
    } else if (const auto file = DecodeEdidFileReply(frame)) {
        if (command == command_)
            OnDownloadReply(*file);
    } else if (const auto status = DecodeEdidStatus(frame)) {
        OnStatusReply(*status);
    } else if (const auto edidSwitch = DecodeEdidSwitch(frame)) {
        if (stage_ == Stage::SettingQuery)
            OnSettingReply(edidSwitch->setForProgram);
    }
}

void EdidEngine::OnStandby()
{
    ShowStandby();
    edid.busy = false;
    if (!settingQuery_.IsActive())
        stage_ = Stage::None;
}
