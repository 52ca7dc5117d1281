#pragma once

#include "EdidAnswer.h"
#include "EdidOperationChain.h"
#include "EdidState.h"
#include "EdidStatusReader.h"
#include "LinkEngine.h"
#include "Replies.h"

#include <QStringList>

// The EDID operations: the preset, default, copy and file operations on
// the matrix's inputs, each a chain of acknowledged steps, and the status
// chain that reads what every input presents.
class EdidEngine : public LinkEngine {
    Q_OBJECT
public:
    static constexpr int kStepWaitMs = 5000;
    static constexpr int kBlockDelayMs = 200;
    static constexpr int kDefaultEdidIndex = 15;
    // The status values that mean a copy of output A..D.
    static constexpr int kCopyOfOutputA = 15;
    static constexpr int kCopyOfOutputD = 18;

    explicit EdidEngine(EngineContext context, QObject* parent = nullptr);

    // What every input presents.
    std::shared_ptr<EdidAnswer> ReadStatus();
    // TCP bytes are ignored until the next operation.
    void StopTakingReplies() { edid_.replyMask = true; }

    // The three "Set" buttons.
    void SetEdidMode();
    void CopyEdid();
    void DownloadEdid();
    // A file the operator chose: taken when it holds an EDID a matrix can use.
    void OpenEdidFile(const QString& path);

    // The same operations for a caller without the page; `input` 1..4, or
    // 0 for every input.
    // The matrix has `count` inputs (4 unless told, at most 8): a status
    // read and "all" cover them.
    void UseInputCount(int count);
    // Each answer ends once the inputs were read back after the change
    // (whatever that read got), or when the change itself failed.
    std::shared_ptr<EdidAnswer> ApplyPreset(int preset, int input);
    std::shared_ptr<EdidAnswer> CopyFromOutput(int output, int input);
    std::shared_ptr<EdidAnswer> WriteEdid(const EdidImage& image, const QString& name, int input);

    // The names the preset list shows, in order.
    static QStringList PresetNames();
    // What an input whose status value is `value` presents.
    static QString EdidStatusText(std::uint8_t value);
    // The status of input n (1..8) as last reported; empty until then.
    QString StatusText(int input) const { return status_.Text(input); }
    // The value the matrix last reported for an input (a preset index, a
    // copy of an output, or another value); -1 before any.
    int StatusSetting(int input) const { return status_.Setting(input); }
    // What the accepted file holds, for the operator; empty without one.
    QString FileDescription() const;

    const EdidState& Edid() const { return edid_; }
    // What the operator picked in one of the page's lists, for the next press.
    void Choose(EdidChoice choice, int index);

signals:
    void statusShown(int input, const QString& text);
    // A status read ended: every input it asked answered, or one did not in
    // its time. Each change that succeeds is followed by its read-back, and
    // that read's end.
    void statusReadEnded(const Outcome& outcome);
    void fileAccepted(const QString& path, const QString& description);

protected:
    bool AcceptsTcpBytes() const override { return !edid_.replyMask; }
    void HandleFrame(const CommandFrame& frame) override;

private:
    friend struct EngineAccess;
    friend class EdidOperationChain;
    friend class EdidStatusReader;

    bool StartOperation(EdidOperation operation);
    // A change asked for: its answer waits for the read-back.
    std::shared_ptr<EdidAnswer> AskForChange();
    // The change succeeded: told now, its answer ended by the read-back.
    void ConcludeBeforeReadBack();
    bool LinkReady();
    void OnStandby();
    static int TargetByte(int targetIndex) { return targetIndex + 1; }
    // The list index of input 1..4, or of "all inputs" for 0.
    int TargetIndex(int input) const { return input == 0 ? edid_.inputCount : input - 1; }
    // The input a request names: 0 for every input.
    int InputOrAll(int targetIndex) const
    {
        return AllInputs(targetIndex) ? 0 : TargetByte(targetIndex);
    }
    bool AllInputs(int targetIndex) const { return targetIndex == edid_.inputCount; }

    EdidState edid_;
    std::weak_ptr<EdidAnswer> change_;
    // The answer of a change that succeeded, until its read-back ends.
    std::shared_ptr<EdidAnswer> readBack_;
    EdidStatusReader status_;
    EdidOperationChain chain_;
};
