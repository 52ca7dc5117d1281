#include "EdidStatusReader.h"

#include "EdidEngine.h"
#include "Requests.h"

void EdidStatusReader::Start(bool concludes)
{
    concludes_ = concludes;
    next_ = 1;
    Query(1);
}

void EdidStatusReader::Query(int input)
{
    engine_.Send(Request::EdidStatus(input));
}

void EdidStatusReader::OnReply(const EdidStatusReply& reply)
{
    const int input = reply.input;
    if (input < 1 || input > kInputs)
        return;
    texts_[std::size_t(input - 1)] = EdidEngine::EdidStatusText(std::uint8_t(reply.setting));
    settings_[std::size_t(input - 1)] = reply.setting;
    emit engine_.statusShown(input, texts_[std::size_t(input - 1)]);
    // The chain reads inputs 1 to 4 one after another; it sets no timers, so
    // an input that does not answer keeps its last text.
    if (input != next_)
        return;
    next_ = input < engine_.edid_.inputCount ? input + 1 : 0;
    if (next_ != 0)
        Query(next_);
    else if (std::exchange(concludes_, false))
        engine_.Conclude(OutcomeKind::Done);
}
