#include "EdidEngine.h"

#include "Requests.h"

namespace {
// The preset list; the status of an input shows the same names, without the
// trailing blank three of them carry.
const QStringList kPresets{
    QStringLiteral("1080i,Stereo Audio 2.0"), QStringLiteral("1080i,Dolby/DTS 5.1"),
    QStringLiteral("1080i,HD Audio 7.1"),     QStringLiteral("1080p,Stereo Audio 2.0"),
    QStringLiteral("1080p,Dolby/DTS 5.1"),    QStringLiteral("1080p,HD Audio 7.1"),
    QStringLiteral("3D,Stereo Audio 2.0"),    QStringLiteral("3D,Dolby/DTS 5.1"),
    QStringLiteral("3D,HD Audio 7.1"),        QStringLiteral("4K2K,Stereo Audio 2.0"),
    QStringLiteral("4K2K,Dolby/DTS 5.1"),     QStringLiteral("4K2K,HD Audio 7.1"),
    QStringLiteral("DVI 1024X768 "),          QStringLiteral("DVI 1920X1080 "),
    QStringLiteral("DVI 1920X1200 "),         QStringLiteral("Default EDID")};
} // namespace

QStringList EdidEngine::PresetNames()
{
    return kPresets;
}

QString EdidEngine::EdidStatusText(std::uint8_t value)
{
    const int status = static_cast<std::int8_t>(value);
    if (status >= 0 && status < kDefaultEdidIndex)
        return kPresets[status].trimmed();
    if (status >= kCopyOfOutputA && status <= kCopyOfOutputD)
        return QStringLiteral("Copy HDMI OUT %1").arg(QChar('A' + status - kCopyOfOutputA));
    return QStringLiteral("User define");
}

void EdidEngine::StartStatusChain()
{
    chainConcludes_ = false;
    chainNext_ = 1;
    QueryStatus(1);
}

void EdidEngine::QueryStatus(int input)
{
    Send(Request::EdidStatus(input));
}

void EdidEngine::OnStatusReply(const EdidStatusReply& reply)
{
    const int input = reply.input;
    if (input < 1 || input > kStatusInputs)
        return;
    statusTexts_[std::size_t(input - 1)] = EdidStatusText(std::uint8_t(reply.setting));
    statusSettings_[std::size_t(input - 1)] = reply.setting;
    emit statusShown(input, statusTexts_[std::size_t(input - 1)]);
    // The chain reads inputs 1 to 4 one after another; it sets no timers, so
    // an input that does not answer keeps its last text.
    if (input != chainNext_)
        return;
    chainNext_ = input < edid_.inputCount ? input + 1 : 0;
    if (chainNext_ != 0)
        QueryStatus(chainNext_);
    else if (std::exchange(chainConcludes_, false))
        Conclude(OutcomeKind::Done);
}
