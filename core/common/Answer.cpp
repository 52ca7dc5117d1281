/*
 * Finish stores the outcome and the flag before it emits, so a WhenFinished call made afterwards
 * runs its callback at once. OpenAnswers works as a stack and ends only the top answer.
 */
#include "Answer.h"

void Answer::WhenFinished(QObject* context, std::function<void(const Outcome&)> then)
{
    if (finished_) {
        then(outcome_);
        return;
    }
    // This is single-shot: the callback runs on the first finished signal and then disconnects.
    connect(this, &Answer::finished, context, std::move(then), Qt::SingleShotConnection);
}

void Answer::Finish(const Outcome& outcome)
{
    Q_ASSERT(!finished_);
    outcome_ = outcome;
    finished_ = true;
    emit finished(outcome);
}

void OpenAnswers::FinishLatest(const Outcome& outcome)
{
    if (const auto answer = TakeLatest())
        answer->Finish(outcome);
}

std::shared_ptr<Answer> OpenAnswers::TakeLatest()
{
    if (open_.empty())
        return nullptr;
    auto answer = std::move(open_.back());
    open_.pop_back();
    return answer;
}
