#pragma once

#include "CommandFrame.h"
#include "Exchange.h"
#include "Replies.h"

#include <QString>

#include <vector>

class EdidEngine;

// One preset, default, copy or file operation as the matrix takes it: the
// EDID switch query (serial), the display check of a copy, the preparation,
// the command and its completion, or the file's ready, block and result.
class EdidOperationChain {
public:
    explicit EdidOperationChain(EdidEngine& engine);

    std::vector<Exchange*> Waiting() { return {&settingQuery_, &outputCheck_, &step_, &block_}; }
    // The operation the page's state names, its link checked.
    void Start();
    // Whether `frame` answers the step under way; it is then taken.
    bool Take(const CommandFrame& frame);
    // A standby stops every step but the switch query.
    void OnStandby();

private:
    // What the page waits for.
    enum class Stage { None, SettingQuery, OutputCheck, Preparation, Command, Ready, Result };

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

    void FinishSet(bool allInputs, bool withMessage);
    void FinishCopy(bool allInputs, bool refused);
    // Reads what the inputs present after a change: every input, or the
    // one at `targetIndex`; statusReadEnded at once when there is none.
    void ReadBack(bool everyInput, int targetIndex);
    void SendDataBlock();
    // No answer to `what` (sent again, or sent once) ends the operation.
    void EndOperationWithTimeOut(const QString& what, bool resent);
    void EndWithSimpleTimeOut(bool clearBusy, const QString& what, bool resent);
    void ClosePendingWaitNotice();

    EdidEngine& engine_;
    Exchange settingQuery_;
    Exchange outputCheck_;
    Exchange step_;
    Exchange block_;
    Stage stage_ = Stage::None;
};
