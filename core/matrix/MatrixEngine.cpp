#include "MatrixEngine.h"

#include "UserTexts.h"

namespace {
QChar OutputLetter(int output)
{
    return QChar(u'A' + (output - 1));
}
} // namespace

MatrixEngine::MatrixEngine(PageContext context, QObject* parent)
    : PageEngine(context, PageId::Matrix, parent), switch_(Timers()), query_(Timers())
{
    for (Exchange* exchange : {&switch_, &query_})
        exchange->OnResend([this] { OpenWaitPopup(WaitFamily::PleaseWait); });
    switch_.OnTimeOut([this] {
        EndWithTimeOut(QStringLiteral("the switch of output %1").arg(OutputLetter(switchOutput_)));
    });
    query_.OnTimeOut([this] {
        EndWithTimeOut(
            QStringLiteral("the routing query of output %1").arg(OutputLetter(queryOutput_)));
    });
    EndOnLinkLoss({&switch_, &query_});
}

void MatrixEngine::OnPageShown(PageId)
{
    matrixRxEnabled = false;
}

void MatrixEngine::SendMatrixCommand(int group, int command, int parameter, int output)
{
    SendCommand(FrameLayout::Matrix, {group, command, parameter, output});
}

void MatrixEngine::HandleFrame(const CommandFrame& frame)
{
    if (IsStandbyFrame(frame)) {
        OnStandby();
        return;
    }
    if (frame[2] != 0x02)
        return;
    const bool isPort4 = frame[4] >= 1 && frame[4] <= kRoutingPorts;
    const bool isPort6 = frame[6] >= 1 && frame[6] <= kRoutingPorts;
    if (frame[3] == 0x01 && isPort4)
        OnQueryReply(frame[4], frame[6]);
    else if (frame[3] == 0x03 && frame[4] == 0x00 && isPort6)
        CompleteSwitch(frame[6], State().IsTcp() || IsFrameIntact(frame));
}

void MatrixEngine::EndWithTimeOut(const QString& what)
{
    CloseWaitPopup();
    ConcludeNoAnswer(what);
    ShowMessage(UserTexts::kTimeOut, PopupHost::kMessageMs, [this] {
        routing.busy = false;
        emit tabLockChanged(false);
    });
}

void MatrixEngine::OnStandby()
{
    ShowStandby();
    routing.busy = false;
}

void MatrixEngine::ShowConfirmed(int output, std::uint8_t input)
{
    routing.requestedInput = input;
    ShowRouting(input, output);
    routing.currentInput[static_cast<std::size_t>(output - 1)] = input;
}
