#pragma once

#include "Outcome.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// What one operation came to, in the manner of QModbusReply: the engine
// makes it when the operation is asked for, fills in what the operation
// reads as it goes, and finishes it once, with the operation's one outcome.
// Whoever asked holds it and reads it when it has finished; progress (the
// routing as it is read, the firmware's parts) comes as the engine's
// signals meanwhile.
class Answer : public QObject {
    Q_OBJECT
public:
    bool IsFinished() const { return finished_; }
    const Outcome& Result() const { return outcome_; }
    // Runs `then` once the answer has finished, at once if it has: an
    // operation may end inside the call that asks for it.
    void WhenFinished(QObject* context, std::function<void(const Outcome&)> then);

    // For the engine that made it.
    void Finish(const Outcome& outcome);

signals:
    void finished(const Outcome& outcome);

private:
    Outcome outcome_;
    bool finished_ = false;
};

// The answers of the operations an engine was asked for and has not ended.
// An engine runs one operation at a time, and one asked while another runs
// is refused at once: the answer asked last is the one an outcome ends.
class OpenAnswers {
public:
    template <typename Kind> std::shared_ptr<Kind> Open()
    {
        auto answer = std::make_shared<Kind>();
        open_.push_back(answer);
        return answer;
    }
    // The answer of the operation under way; null when none was asked for.
    template <typename Kind> Kind* Latest() const
    {
        return open_.empty() ? nullptr : dynamic_cast<Kind*>(open_.back().get());
    }
    // Ends the answer asked last with `outcome`, if one is open.
    void FinishLatest(const Outcome& outcome);
    // The answer asked last, no longer ended by the next outcome: its
    // operation goes on past that outcome (a change read back after it).
    std::shared_ptr<Answer> TakeLatest();

private:
    std::vector<std::shared_ptr<Answer>> open_;
};
