#pragma once

#include "Exchange.h"
#include "LinkEngine.h"
#include "MatrixSizeReader.h"
#include "RoutingAnswer.h"
#include "RoutingFollower.h"
#include "RoutingRefresh.h"
#include "RoutingState.h"
#include "RoutingSwitch.h"

// Routing inputs to outputs, and the routing refresh that reads what the
// matrix does.
class RoutingEngine : public LinkEngine {
    Q_OBJECT
public:
    static constexpr int kSwitchFirstMs = 3000;
    static constexpr int kSwitchFinalMs = 5000;
    static constexpr int kFirstQueryMs = 3000;
    static constexpr int kNextQueryMs = 5000;
    static constexpr int kQueryFinalMs = 5000;

    explicit RoutingEngine(EngineContext context, QObject* parent = nullptr);

    // The routing refresh: queries every output of the size in use in turn.
    std::shared_ptr<RoutingAnswer> ReadRouting();
    // Asks the matrix its size, and uses it (sizeRead).
    std::shared_ptr<SizeAnswer> ReadSize();
    // The inputs and outputs a routing read covers and a reply may name;
    // a 4x4 until a size is read or given.
    void UseSize(MatrixSize size) { size_ = size; }
    const MatrixSize& Size() const { return size_; }
    // Routing changed elsewhere: read again now unless something is under
    // way (F5, the window becoming active); false when it was not read.
    bool ReadRoutingIfIdle() { return follower_.ReadIfIdle(); }
    // Reads the routing every 5 s while it is watched and the link idle.
    void SetFollowChanges(bool on) { follower_.SetFollowing(on); }
    bool FollowsChanges() const { return follower_.Following(); }
    // Someone looks at the routing now, or no longer does.
    void SetWatched(bool watched) { follower_.SetWatched(watched); }
    // A switch, routing read or size question is under way (busy).
    bool Busy() const { return routing_.busy; }
    // What was begun last: the work under way while Busy().
    RoutingWork LastWork() const { return lastWork_; }
    // TCP bytes are ignored until the next switch or read.
    void StopTakingReplies() { matrixRxEnabled_ = false; }

    // The single switch of input n to output k.
    std::shared_ptr<RoutingAnswer> SelectInput(int output, int input);
    // The same, its replies taken at once whatever was done before.
    std::shared_ptr<RoutingAnswer> Route(int output, int input);
    // The previous or next input of output k, cycling within the inputs of
    // the size in use.
    std::shared_ptr<RoutingAnswer> StepInput(int output, bool next);

    const RoutingState& Routing() const { return routing_; }
    // TCP data is interpreted only while set (StopTakingReplies clears it).
    bool MatrixRxEnabled() const { return matrixRxEnabled_; }

signals:
    // The check mark of output k moves to input n.
    void routingShown(int input, int output);
    // The digit display of output k shows `text`.
    void displayChanged(int output, const QString& text);
    // The matrix reports output k showing input n (the value it sent, which
    // over the serial link may be no input at all).
    void inputReported(int output, int input);
    void sizeRead(MatrixSize size);

protected:
    bool AcceptsTcpBytes() const override { return matrixRxEnabled_ && State().IsTcp(); }
    bool TestsChecksum(const CommandFrame& frame) const override;
    void HandleFrame(const CommandFrame& frame) override;

private:
    friend struct EngineAccess;
    friend class MatrixSizeReader;
    friend class RoutingFollower;
    friend class RoutingRefresh;
    friend class RoutingSwitch;

    // The one writer of busy; busyChanged tells every change.
    void Begin(RoutingWork work);
    void SetIdle();
    // Ends the switch, read or size question under way: the engine is free
    // before its outcome is told.
    void End(OutcomeKind kind, const QString& reason = {});
    // Ends it with the time-out notice; the engine is free at once, whatever
    // a front end does while the notice shows.
    void EndWithTimeOut(const QString& what);
    void OnStandby();
    void ShowConfirmed(int output, std::uint8_t input);
    void ShowRouting(int input, int output) { emit routingShown(input, output); }

    RoutingState routing_;
    RoutingWork lastWork_ = RoutingWork::Switch;
    MatrixSize size_;
    bool matrixRxEnabled_ = false;
    RoutingRefresh refresh_;
    RoutingSwitch switch_;
    RoutingFollower follower_;
    MatrixSizeReader sizeReader_;
};
