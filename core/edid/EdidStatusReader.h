#pragma once

#include "Exchange.h"
#include "Replies.h"

#include <QString>

#include <array>

class EdidEngine;

// What every input presents: the inputs read one after another, each answer
// waited for once, and the labels kept current by every status reply, asked
// for or not.
class EdidStatusReader {
public:
    static constexpr int kInputs = 8;
    // How long an input's answer is waited for; it is not asked again.
    static constexpr int kAnswerWaitMs = 5000;

    explicit EdidStatusReader(EdidEngine& engine);

    Exchange& Waiting() { return exchange_; }
    // Reads every input; `concludes` when the read is the operation itself,
    // not the read-back after a change.
    void Start(bool concludes = false);
    // Reads input `input` alone.
    void ReadOne(int input);
    void OnReply(const EdidStatusReply& reply);
    QString Text(int input) const { return texts_[std::size_t(input - 1)]; }
    int Setting(int input) const { return settings_[std::size_t(input - 1)]; }

private:
    void Query(int input);
    void OnTimeOut();

    EdidEngine& engine_;
    Exchange exchange_;
    // The input the running read expects next, and its last; 0 when none runs.
    int next_ = 0;
    int last_ = 0;
    bool concludes_ = false;
    std::array<QString, kInputs> texts_;
    std::array<int, kInputs> settings_{-1, -1, -1, -1, -1, -1, -1, -1};
};
