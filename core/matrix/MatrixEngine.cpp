/*
 * Runs the Matrix page: one exchange carries a switch and one a routing query, each reopening the
 * wait popup on a resend and ending through EndWithTimeOut, which names the output from
 * switchOutput_ or queryOutput_. HandleFrame sorts the frames that arrive: a standby frame stops
 * the work, a routing reply goes to OnQueryReply and a switch reply goes to CompleteSwitch.
 * routing_.busy is the state they share; it is cleared on standby and once the time-out message
 * runs its callback.
 */
#include "MatrixEngine.h"

#include "Replies.h"

namespace {
// Output 1 gives 'A' and output 3 gives 'C'; callers pass an output counted from 1.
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
    TrackExchanges({&switch_, &query_});
}

void MatrixEngine::OnPageShown(PageId)
{
    // Each shown page clears the flag; Route, and ActivatePage over TCP, set it again.
    matrixRxEnabled_ = false;
}

bool MatrixEngine::TestsChecksum(const CommandFrame& frame) const
{
    // Only a switch reply over the serial link is judged by its checksum.
    return !State().IsTcp() && DecodeSwitchedOutput(frame).has_value();
}

void MatrixEngine::HandleFrame(const CommandFrame& frame)
{
    if (IsStandbyFrame(frame)) {
        OnStandby();
        return;
    }
    // An output outside 1..kRoutingPorts would index past currentInput in ShowConfirmed, so such
    // frames are dropped here.
    const auto isPort = [](int port) { return port >= 1 && port <= kRoutingPorts; };
    // A frame is tried as a routing reply first; over TCP a switch reply counts as intact without
    // its checksum being tested.
    if (const auto reply = DecodeRoutingReply(frame); reply && isPort(reply->output))
        OnQueryReply(frame, reply->output, reply->input);
    else if (const auto output = DecodeSwitchedOutput(frame); output && isPort(*output))
        CompleteSwitch(frame, *output, State().IsTcp() || IsFrameIntact(frame));
}

void MatrixEngine::EndWithTimeOut(const QString& what)
{
    CloseWaitPopup();
    ConcludeNoAnswer(what);
    // Busy and the tab lock are only released from the message's callback, so presses stay refused
    // while the time-out notice is up.
    ShowMessage(NoticeKind::TimeOut, PopupHost::kMessageMs, [this] {
        routing_.busy = false;
        emit tabLockChanged(false);
    });
}

void MatrixEngine::OnStandby()
{
    ShowStandby();
    routing_.busy = false;
}

void MatrixEngine::ShowConfirmed(int output, std::uint8_t input)
{
    // Slot output - 1 holds the input; output 2 with input 3 sets currentInput[1] to 3.
    routing_.requestedInput = input;
    ShowRouting(input, output);
    routing_.currentInput[static_cast<std::size_t>(output - 1)] = input;
}
