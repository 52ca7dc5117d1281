#pragma once

#include "EdidState.h"
#include "Exchange.h"
#include "PageEngine.h"
#include "Replies.h"

#include <QStringList>

#include <array>

// The EDID page's logic: the preset, default, copy and file operations on
// the matrix's inputs, each a chain of acknowledged steps, and the status
// chain that reads what every input presents.
class EdidEngine : public PageEngine {
    Q_OBJECT
public:
    static constexpr int kStepWaitMs = 5000;
    static constexpr int kBlockDelayMs = 200;
    static constexpr int kEdidMessageMs = 2500;
    static constexpr int kDefaultEdidIndex = 15;
    static constexpr int kStatusInputs = 8;
    // The status values that mean a copy of output A..D.
    static constexpr int kCopyOfOutputA = 15;
    static constexpr int kCopyOfOutputD = 18;

    explicit EdidEngine(PageContext context, QObject* parent = nullptr);

    void ActivatePage() override;
    void OnPageShown(PageId page) override;

    // The three "Set" buttons.
    void SetEdidMode();
    void CopyEdid();
    void DownloadEdid();
    // A file the operator chose: taken when it holds an EDID a matrix can use.
    void OpenEdidFile(const QString& path);

    // The same operations for a caller without the page; `input` 1..4, or
    // 0 for every input.
    void ApplyPreset(int preset, int input);
    void CopyFromOutput(int output, int input);
    void WriteEdid(const EdidImage& image, const QString& name, int input);

    // The names the preset list shows, in order.
    static QStringList PresetNames();
    // What an input whose status value is `value` presents.
    static QString EdidStatusText(std::uint8_t value);
    // The status of input n (1..8) as last reported; empty until then.
    QString StatusText(int input) const { return statusTexts_[std::size_t(input - 1)]; }
    // The value the matrix last reported for an input (a preset index, a
    // copy of an output, or another value); -1 before any.
    int StatusSetting(int input) const { return statusSettings_[std::size_t(input - 1)]; }
    // What the accepted file holds, for the operator; empty without one.
    QString FileDescription() const;

    const EdidState& Edid() const { return edid_; }
    // What the operator picked in one of the page's lists, for the next press.
    void Choose(EdidChoice choice, int index);

signals:
    void statusShown(int input, const QString& text);
    void fileAccepted(const QString& path, const QString& description);

protected:
    bool AcceptsTcpBytes() const override { return !edid_.replyMask; }
    void HandleFrame(const CommandFrame& frame) override;

private:
    friend struct EngineAccess;

    // What the page waits for.
    enum class Stage { None, SettingQuery, OutputCheck, Preparation, Command, Ready, Result };

    bool StartOperation(EdidOperation operation);
    bool LinkReady();
    void StartSettingQuery();
    void StartOutputCheck();
    void StartPreparation();
    void SendOperationCommand();
    void ContinueAfterSetting();
    void StartStep(Stage stage, const CommandFrame& request);
    void OnStepReply(const CommandFrame& frame);

    void OnSettingReply(bool setForProgram);
    void OnOutputReply(bool connected);
    void OnCompletion(const EdidCompletion& completion);
    void OnFileReady(const EdidFileReply& reply);
    void OnDownloadResult(const EdidFileReply& reply);
    void OnStatusReply(const EdidStatusReply& reply);
    void OnStandby();

    void FinishSet(bool allInputs, bool withMessage);
    void FinishCopy(bool allInputs, bool refused);
    void SendDataBlock();
    // No answer to `what` (sent again, or sent once) ends the operation.
    void EndOperationWithTimeOut(const QString& what, bool resent);
    void EndWithSimpleTimeOut(bool clearBusy, const QString& what, bool resent);
    void ClosePendingWaitNotice();
    void StartStatusChain();
    void QueryStatus(int input);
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
    Exchange settingQuery_;
    Exchange outputCheck_;
    Exchange step_;
    Exchange block_;
    Stage stage_ = Stage::None;
    // The input the running status chain expects next; 0 when none runs.
    int chainNext_ = 0;
    // The running chain is the status read itself, not a read-back.
    bool chainConcludes_ = false;
    std::array<QString, kStatusInputs> statusTexts_;
    std::array<int, kStatusInputs> statusSettings_{-1, -1, -1, -1, -1, -1, -1, -1};
};
