/*
 * Asks the matrix for its size and keeps it on the page. Start waits for the link check, marks the
 * page busy and runs one exchange whose matcher takes only a device reply to the size question.
 * OnReply closes that exchange, frees the page and then either stores a valid size and emits
 * sizeRead, or concludes Refused.
 */
#include "MatrixSizeReader.h"

#include "MatrixEngine.h"
#include "Replies.h"
#include "Requests.h"
#include "Trace.h"

MatrixSizeReader::MatrixSizeReader(MatrixEngine& page) : page_(page), exchange_(page.Timers())
{
    exchange_.OnResend([this] { page_.OpenWaitPopup(WaitFamily::PleaseWait); });
    exchange_.OnTimeOut([this] { page_.EndWithTimeOut(QStringLiteral("the size question")); });
}

void MatrixSizeReader::Start()
{
    page_.CheckLinkThen([this] {
        page_.matrixRxEnabled_ = true;
        page_.routing_.busy = true;
        exchange_.Start(
            {{MatrixEngine::kFirstQueryMs, MatrixEngine::kQueryFinalMs}},
            [this] { page_.Send(Request::DeviceQuery(Command::DeviceSize)); },
            [](const CommandFrame& reply) {
                const auto device = DecodeDeviceReply(reply);
                return device && device->query == Command::DeviceSize;
            });
    });
}

void MatrixSizeReader::OnReply(const CommandFrame& frame, MatrixSize size)
{
    // A reply the open exchange does not expect, such as a late one after a time-out, is traced
    // and otherwise ignored.
    if (!exchange_.Takes(frame)) {
        TraceLink(page_.State().transport, QStringLiteral("size reply not asked for, dropped"));
        return;
    }
    page_.CloseWaitPopup();
    exchange_.Finish();
    page_.routing_.busy = false;
    // Busy is already cleared, so an unknown size frees the page too, and size_ keeps its earlier
    // value.
    if (!size.IsValid()) {
        page_.Conclude(OutcomeKind::Refused,
                       QStringLiteral("the matrix reports a size of %1, which this program does "
                                      "not know")
                           .arg(size.Text()));
        return;
    }
    page_.size_ = size;
    emit page_.sizeRead(size);
    page_.Conclude(OutcomeKind::Done);
}
