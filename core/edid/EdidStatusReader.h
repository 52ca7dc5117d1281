#pragma once

#include "Replies.h"

#include <QString>

#include <array>

class EdidEngine;

// What every input presents: inputs 1 to 4 read one after another, and the
// labels kept current by every status reply, asked for or not.
class EdidStatusReader {
public:
    static constexpr int kInputs = 8;

    explicit EdidStatusReader(EdidEngine& engine) : engine_(engine) {}

    // Reads every input; `concludes` when the read is the operation itself,
    // not the read-back after a change.
    void Start(bool concludes = false);
    void Query(int input);
    void OnReply(const EdidStatusReply& reply);
    QString Text(int input) const { return texts_[std::size_t(input - 1)]; }
    int Setting(int input) const { return settings_[std::size_t(input - 1)]; }

private:
    EdidEngine& engine_;
    // The input the running chain expects next; 0 when none runs.
    int next_ = 0;
    bool concludes_ = false;
    std::array<QString, kInputs> texts_;
    std::array<int, kInputs> settings_{-1, -1, -1, -1, -1, -1, -1, -1};
};
