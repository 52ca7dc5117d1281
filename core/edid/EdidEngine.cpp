/*
 * Runs the EDID page's operations, for the window and for callers that hold an answer. Each change
 * passes StartOperation's busy and link checks and then goes to the operation chain. A change that
 * succeeds is concluded there, but its answer is kept open in readBack_ until the status reader's
 * read-back ends. HandleFrame routes frames: a standby first, then the chain, then the status
 * reader. The answer handed out by ReadStatus or a change collects each input's text and setting
 * as statusShown reports them.
 */
#include "EdidEngine.h"

#include "ByteView.h"
#include "FailureReasons.h"
#include "RegularFile.h"
#include "Replies.h"

#include <algorithm>
#include <utility>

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
    // The byte is read as signed, so 128 and above fall to "User define"; 3 gives kPresets[3]
    // trimmed, "1080p,Stereo Audio 2.0", and 16 gives "Copy HDMI OUT B". 15 is not below
    // kDefaultEdidIndex, so it shows as a copy of output A.
    const int status = static_cast<std::int8_t>(value);
    if (status >= 0 && status < kDefaultEdidIndex)
        return kPresets[status].trimmed();
    if (status >= kCopyOfOutputA && status <= kCopyOfOutputD)
        return QStringLiteral("Copy HDMI OUT %1").arg(QChar('A' + status - kCopyOfOutputA));
    return QStringLiteral("User define");
}

EdidEngine::EdidEngine(EngineContext context, QObject* parent)
    : LinkEngine(context, parent), status_(*this), chain_(*this)
{
    // The chain's exchanges and the status reader's one are tracked together; auto takes a copy of
    // the chain's list before the reader's is added.
    auto waiting = chain_.Waiting();
    waiting.push_back(&status_.Waiting());
    TrackExchanges(waiting);
    // Each input shown goes into the answer being asked, if any, and into a change's read-back
    // answer, so a read after a change fills both.
    connect(this, &EdidEngine::statusShown, this, [this](int input, const QString& text) {
        const EdidPresented presented{status_.Setting(input), text};
        if (auto* read = Asked<EdidAnswer>())
            read->presents.insert(input, presented);
        if (readBack_)
            readBack_->presents.insert(input, presented);
    });
    // The read-back answer is finished once, with an empty Outcome, whatever the read got;
    // std::exchange clears it, so a later read's end finishes nothing.
    connect(this, &EdidEngine::statusReadEnded, this, [this] {
        if (const auto change = std::exchange(readBack_, nullptr))
            change->Finish(Outcome{});
    });
}

std::shared_ptr<EdidAnswer> EdidEngine::ReadStatus()
{
    auto answer = Ask<EdidAnswer>();
    CheckLinkThen([this] {
        // Clearing the mask lets TCP replies through again after StopTakingReplies.
        edid_.replyMask = false;
        edid_.operation = EdidOperation::Refresh;
        // Read for its own sake, not after a change: it ends an operation.
        status_.Start(true);
    });
    return answer;
}

std::shared_ptr<EdidAnswer> EdidEngine::AskForChange()
{
    auto answer = Ask<EdidAnswer>();
    // Held weakly: only the caller's pointer keeps the answer alive, and ConcludeBeforeReadBack
    // finds it only while it lives.
    change_ = answer;
    return answer;
}

void EdidEngine::ConcludeBeforeReadBack()
{
    // The answer is kept for the read-back only while the change's answer is still the one asked;
    // otherwise Conclude alone ends what is asked.
    if (const auto change = change_.lock(); change && Asked<EdidAnswer>() == change.get())
        readBack_ = std::static_pointer_cast<EdidAnswer>(KeepAnswerOpen());
    Conclude(OutcomeKind::Done);
}

void EdidEngine::HandleFrame(const CommandFrame& frame)
{
    // A standby frame goes no further: neither the chain nor the status labels see it.
    if (IsStandbyFrame(frame)) {
        OnStandby();
        return;
    }
    // The status labels take every status reply the operation does not.
    if (chain_.Take(frame))
        return;
    if (const auto status = DecodeEdidStatus(frame))
        status_.OnReply(*status);
}

void EdidEngine::OnStandby()
{
    // A change that took is answered so, whatever its read-back got.
    if (const auto change = std::exchange(readBack_, nullptr))
        change->Finish(Outcome{});
    ShowStandby();
    edid_.busy = false;
    chain_.OnStandby();
}

void EdidEngine::SetEdidMode()
{
    if (!StartOperation(EdidOperation::Set))
        return;
    OpenWait(WaitFamily::Setting);
    // Busy is set before the chain runs; a copy gets it only from the chain's preparation step.
    edid_.busy = true;
    chain_.Start();
}

void EdidEngine::CopyEdid()
{
    if (!StartOperation(EdidOperation::Copy))
        return;
    OpenWait(WaitFamily::Copying);
    chain_.Start();
}

std::shared_ptr<EdidAnswer> EdidEngine::ApplyPreset(int preset, int input)
{
    auto answer = AskForChange();
    edid_.replyMask = false;
    edid_.presetIndex = preset;
    // Input 0 becomes the "all inputs" index: with four inputs, 0 gives 4, which AllInputs matches
    // and InputOrAll sends as 0; input 2 gives index 1, sent as 2.
    edid_.setInput = TargetIndex(input);
    SetEdidMode();
    return answer;
}

std::shared_ptr<EdidAnswer> EdidEngine::CopyFromOutput(int output, int input)
{
    auto answer = AskForChange();
    edid_.replyMask = false;
    // Outputs are 1-based here and 0-based in the state: output 2 becomes index 1, named "B" in
    // messages.
    edid_.copyOutput = output - 1;
    edid_.copyInput = TargetIndex(input);
    CopyEdid();
    return answer;
}

std::shared_ptr<EdidAnswer> EdidEngine::WriteEdid(const EdidImage& image, const QString& name,
                                                  int input)
{
    auto answer = AskForChange();
    edid_.replyMask = false;
    edid_.edidImage = image;
    // The name fills edidPath, which DownloadEdid requires to be non-empty.
    edid_.edidPath = name;
    edid_.downloadInput = TargetIndex(input);
    DownloadEdid();
    return answer;
}

// The values are list indices as the page holds them, not 1-based port numbers.
void EdidEngine::Choose(EdidChoice choice, int index)
{
    switch (choice) {
    case EdidChoice::Preset:
        edid_.presetIndex = index;
        break;
    case EdidChoice::SetTarget:
        edid_.setInput = index;
        break;
    case EdidChoice::CopyOutput:
        edid_.copyOutput = index;
        break;
    case EdidChoice::CopyTarget:
        edid_.copyInput = index;
        break;
    case EdidChoice::DownloadTarget:
        edid_.downloadInput = index;
        break;
    }
}

bool EdidEngine::StartOperation(EdidOperation operation)
{
    edid_.replyMask = false;
    // The mask is cleared even when the operation is then refused as busy.
    if (edid_.busy) {
        ShowMessage(NoticeKind::PleaseWait);
        Conclude(OutcomeKind::Busy, QStringLiteral("An EDID operation is still running."));
        return false;
    }
    edid_.operation = operation;
    return LinkReady();
}

bool EdidEngine::LinkReady()
{
    // Over TCP the socket must be up, over serial the port must be open; either failure ends
    // through EndLinkDown.
    if (State().IsTcp() && !State().sockConnected) {
        EndLinkDown();
        return false;
    }
    if (!State().IsTcp() && !MatrixLink().IsSerialOpen()) {
        EndLinkDown();
        return false;
    }
    return true;
}

void EdidEngine::OpenEdidFile(const QString& path)
{
    // Only 128 or 256 bytes can be an EDID: nothing more is read.
    const RegularFile file = ReadRegularFile(path, qint64(kEdidImageSize));
    QString problem = file.problem;
    std::optional<EdidImage> image;
    // A read problem skips both checks and leaves the image empty; a 200-byte file gives "200
    // bytes, where an EDID has 128 or 256".
    if (problem.isEmpty() && file.size != qint64(kEdidBlockSize) &&
        file.size != qint64(kEdidImageSize))
        problem = QStringLiteral("%1 bytes, where an EDID has 128 or 256").arg(file.size);
    else if (problem.isEmpty() && !(image = EdidFromFile(AsBytes(file.bytes))))
        problem = QStringLiteral("its header or a checksum is wrong");
    if (!image) {
        // The image and the path taken before stay in force.
        ShowMessage(NoticeKind::WrongEdidFile);
        const QString reason = FailureReasons::kFileRejected.arg(path, problem);
        Explain(reason);
        Conclude(OutcomeKind::InvalidInput, reason);
        return;
    }
    edid_.edidImage = *image;
    edid_.edidPath = path;
    emit fileAccepted(path, FileDescription());
}

QString EdidEngine::FileDescription() const
{
    if (edid_.edidPath.isEmpty())
        return {};
    return QString::fromStdString(DescribeEdid(SummarizeEdid(edid_.edidImage)));
}

void EdidEngine::DownloadEdid()
{
    if (!StartOperation(EdidOperation::Download))
        return;
    // An empty path means no file was taken, since OpenEdidFile sets it only on success.
    if (edid_.edidPath.isEmpty()) {
        ShowMessage(NoticeKind::SelectTheFile);
        Conclude(OutcomeKind::InvalidInput, QStringLiteral("No EDID file is chosen."));
        return;
    }
    OpenWait(WaitFamily::Downloading);
    edid_.busy = true;
    chain_.Start();
}

void EdidEngine::UseInputCount(int count)
{
    // This also moves the "all inputs" index; a count of 0 is held at 1, and one above kInputs at
    // kInputs.
    edid_.inputCount = std::clamp(count, 1, EdidStatusReader::kInputs);
}
