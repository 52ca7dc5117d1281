/*
 * Asks the matrix its size for the routing engine: Start waits for the link check, marks the
 * engine busy and runs one exchange that sends a device-size query. OnReply is called by the
 * engine's frame dispatch and either stores the size or ends the work with a refusal.
 */
#include "MatrixSizeReader.h"

#include "Replies.h"
#include "Requests.h"
#include "RoutingEngine.h"
#include "Trace.h"

MatrixSizeReader::MatrixSizeReader(RoutingEngine& engine)
    : engine_(engine), exchange_(engine.Timers())
{
    exchange_.OnResend([this] { engine_.OpenWait(WaitFamily::PleaseWait); });
    exchange_.OnTimeOut([this] { engine_.EndWithTimeOut(QStringLiteral("the size question")); });
}

void MatrixSizeReader::Start()
{
    engine_.CheckLinkThen([this] {
        // Replies are interpreted from here on, even after StopTakingReplies cleared this flag.
        engine_.matrixRxEnabled_ = true;
        engine_.Begin(RoutingWork::SizeQuestion);
        exchange_.Start(
            {{RoutingEngine::kFirstQueryMs, RoutingEngine::kQueryFinalMs}},
            [this] { engine_.Send(Request::DeviceQuery(Command::DeviceSize)); },
            [](const CommandFrame& reply) {
                const auto device = DecodeDeviceReply(reply);
                return device && device->query == Command::DeviceSize;
            });
    });
}

void MatrixSizeReader::OnReply(const CommandFrame& frame, MatrixSize size)
{
    // Only a reply that the running exchange takes ends it. Any other reply leaves the question
    // waiting.
    if (!exchange_.Takes(frame)) {
        TraceLink(engine_.State().transport, QStringLiteral("size reply not asked for, dropped"));
        return;
    }
    engine_.CloseWait();
    exchange_.Finish();
    if (!size.IsValid()) {
        engine_.End(OutcomeKind::Refused,
                    QStringLiteral("the matrix reports a size of %1, which this program does "
                                   "not know")
                        .arg(size.Text()));
        return;
    }
    // The size is stored before sizeRead is emitted, so the engine's handler and every later
    // routing read see the new size.
    engine_.size_ = size;
    engine_.SetIdle();
    emit engine_.sizeRead(size);
    engine_.Conclude(OutcomeKind::Done);
}
