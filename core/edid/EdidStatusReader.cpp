/*
 * Reads what the inputs present one at a time, waiting once for each answer for kAnswerWaitMs.
 * Every status reply updates the labels and emits statusShown, but only the reply for next_ moves
 * the read on, up to last_. Both a full read and a time-out emit statusReadEnded, and only a read
 * started with concludes ends the operation.
 */
#include "EdidStatusReader.h"

#include "EdidEngine.h"
#include "Requests.h"

#include <utility>

EdidStatusReader::EdidStatusReader(EdidEngine& engine) : engine_(engine), exchange_(engine.Timers())
{
    exchange_.OnTimeOut([this] { OnTimeOut(); });
}

void EdidStatusReader::Start(bool concludes)
{
    concludes_ = concludes;
    // The read stops at the matrix's input count, so a 4-input matrix reads 1 to 4 even though the
    // arrays hold kInputs.
    last_ = engine_.edid_.inputCount;
    Query(1);
}

void EdidStatusReader::ReadOne(int input)
{
    concludes_ = false;
    last_ = input;
    Query(input);
}

void EdidStatusReader::Query(int input)
{
    next_ = input;
    exchange_.Start({{kAnswerWaitMs}}, [this, input] { engine_.Send(Request::EdidStatus(input)); });
}

void EdidStatusReader::OnReply(const EdidStatusReply& reply)
{
    const int input = reply.input;
    if (input < 1 || input > kInputs)
        return;
    texts_[std::size_t(input - 1)] = EdidEngine::EdidStatusText(std::uint8_t(reply.setting));
    settings_[std::size_t(input - 1)] = reply.setting;
    emit engine_.statusShown(input, texts_[std::size_t(input - 1)]);
    // A reply for another input updates its label but does not advance the read.
    if (input != next_)
        return;
    exchange_.Finish();
    if (input < last_) {
        Query(input + 1);
        return;
    }
    next_ = 0;
    emit engine_.statusReadEnded(Outcome{});
    if (std::exchange(concludes_, false))
        engine_.Conclude(OutcomeKind::Done);
}

void EdidStatusReader::OnTimeOut()
{
    // Resetting next_ to 0 means a late reply can no longer match and restart the read.
    const int input = std::exchange(next_, 0);
    const QString what = QStringLiteral("the EDID status question of input %1").arg(input);
    emit engine_.statusReadEnded(Outcome{OutcomeKind::TimedOut, what, false});
    // The inputs already read keep what they told; the rest keep their last text.
    if (std::exchange(concludes_, false))
        engine_.ConcludeNoAnswer(what, false);
}
