/*
 * Runs HTTP/1.x over one ClientSocket, owned as its QObject child. Bytes are fed into parser_, and
 * requests are taken one at a time and handed to handler_ with a callback. Answer then writes the
 * reply and goes on to the next request. idle_ has two roles: an idle timeout while waiting, and
 * after End a linger limit before Abort. A streaming answer switches the connection to streaming_,
 * and Stream queues bytes in backlog_ until the answer's head has gone out.
 */
#include "HttpConnection.h"

#include "ClientSocket.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray HttpConnection::Reason(int status)
{
    static const QHash<int, QByteArray> kReasons{
        {200, "OK"},
        {204, "No Content"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {409, "Conflict"},
        {413, "Content Too Large"},
        {421, "Misdirected Request"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
    };
    // A status missing from the table is sent with the reason "Unknown".
    return kReasons.value(status, "Unknown");
}

QByteArray HttpConnection::Wire(const HttpAnswer& answer, int minorVersion, bool close, bool head)
{
    QByteArray wire = "HTTP/1." + QByteArray::number(minorVersion) + ' ' +
                      QByteArray::number(answer.status) + ' ' + Reason(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        wire += name + ": " + value + "\r\n";
    // A streamed body has no known length; it runs until the connection ends.
    if (!answer.stream)
        wire += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (close)
        wire += "Connection: close\r\n";
    wire += "\r\n";
    // HEAD gets the headers, Content-Length included, but no body.
    if (!head)
        wire += answer.body;
    return wire;
}

HttpConnection::HttpConnection(ClientSocket* socket, TimerHost& timers, Handler handler,
                               Numbering numbering, bool onTrial)
    : QObject(socket), socket_(socket), handler_(std::move(handler)),
      numbering_(std::move(numbering)), idle_(
                                            timers, [this] { Idle(); }, Timer::Standby::Survives),
      onTrial_(onTrial)
{
    idle_.Start(kIdleMs);
    connect(socket_, &ClientSocket::readyRead, this, &HttpConnection::OnReadyRead);
    // When input ends, the queue is checked again even if no new bytes came, so the connection can
    // End.
    connect(socket_, &ClientSocket::readEnded, this, &HttpConnection::ReadRequests);
}

void HttpConnection::Prove()
{
    // Only the first call emits proven.
    if (std::exchange(proven_, true))
        return;
    emit proven();
}

void HttpConnection::Idle()
{
    // Ended and still not closed by the client: cut.
    if (closing_) {
        // idle_ fired a second time: the linger time after End ran out.
        socket_->Abort();
        return;
    }
    End();
}

void HttpConnection::End()
{
    closing_ = true;
    socket_->Finish();
    idle_.Start(kLingerMs);
}

void HttpConnection::OnReadyRead()
{
    // What a client sends once it is not read on is read and dropped.
    const QByteArray bytes = socket_->ReadAll();
    // Bytes are still read while closing or streaming, so that the client is not left blocked on
    // full buffers.
    if (closing_ || streaming_)
        return;
    parser_.Feed(bytes);
    ReadRequests();
}

void HttpConnection::PaceReading()
{
    // Requests sent ahead wait while the one before runs; no more than a
    // request's worth is taken meanwhile.
    socket_->PauseReading(parser_.Buffered() > HttpRequestParser::kMostRequestBytes);
}

void HttpConnection::ReadRequests()
{
    // An answer made at once comes back here; the loop below goes on.
    if (reading_)
        return;
    reading_ = true;
    // The handler may lead to this object's deletion, so the QPointer is checked before any member
    // is touched again.
    QPointer<HttpConnection> alive(this);
    while (alive && !current_ && !closing_ && !streaming_) {
        const HttpRequestParser::Step step = parser_.Next();
        if (step == HttpRequestParser::Step::NeedMore) {
            if (parser_.TakeContinue())
                socket_->Write("HTTP/1.1 100 Continue\r\n\r\n");
            // All it sent is answered, and nothing more comes.
            if (socket_->ReadEnded())
                End();
            break;
        }
        if (step == HttpRequestParser::Step::Refused) {
            const HttpRefusal& refusal = parser_.Refusal();
            const QByteArray json =
                QJsonDocument(QJsonObject{{"error", refusal.word}, {"message", refusal.message}})
                    .toJson(QJsonDocument::Compact);
            socket_->Write(Wire(HttpAnswer{refusal.status,
                                           {{"Content-Type", "application/json"},
                                            {"X-Answer-Number", QByteArray::number(numbering_())}},
                                           json},
                                1, true, false));
            End();
            break;
        }
        HttpRequest request = parser_.Request();
        request.client = socket_->PeerAddress();
        // The client waits on us now, it is not idle.
        idle_.Stop();
        // The serial goes into the callback, so an answer that comes after its request has gone is
        // told apart and dropped.
        const quint64 serial = ++serial_;
        current_ =
            Slot{serial, request.minorVersion, !request.KeepsAlive(), request.method == "HEAD"};
        // The callback may run at once: Answer clears current_ and calls ReadRequests, which
        // returns because reading_ is set, and this loop goes on to the next request.
        handler_(request, *this, [alive, serial](HttpAnswer made) {
            if (alive)
                alive->Answer(serial, std::move(made));
        });
    }
    if (!alive)
        return;
    reading_ = false;
    PaceReading();
}

void HttpConnection::Answer(quint64 serial, HttpAnswer answer)
{
    // Answered once: a later answer, or one for a request gone, is dropped.
    if (!current_ || current_->serial != serial)
        return;
    const Slot slot = *std::exchange(current_, std::nullopt);
    // A connection on trial that has not shown the token is closed after its first answer.
    const bool ends = slot.close || answer.closes || (onTrial_ && !proven_);
    socket_->Write(Wire(answer, slot.minorVersion, ends, slot.head));
    if (answer.stream && !slot.head) {
        streaming_ = true;
        // Messages queued before the head went out follow it at once, in order.
        socket_->Write(std::exchange(backlog_, {}));
        return;
    }
    if (ends) {
        End();
        return;
    }
    // A client that lets more than kMostUnsentBytes pile up is cut rather than buffered without
    // limit.
    if (socket_->BytesToWrite() > kMostUnsentBytes) {
        socket_->Abort();
        return;
    }
    idle_.Start(kIdleMs);
    ReadRequests();
}

bool HttpConnection::Stream(const QByteArray& bytes)
{
    if (!socket_->IsOpen())
        return false;
    if (!streaming_) {
        backlog_ += bytes;
        // Before streaming starts, false tells the caller the backlog has grown past
        // kMostUnsentBytes.
        return backlog_.size() <= kMostUnsentBytes;
    }
    // A streaming client that has fallen behind is aborted, and false is returned.
    if (socket_->BytesToWrite() > kMostUnsentBytes) {
        socket_->Abort();
        return false;
    }
    socket_->Write(bytes);
    return true;
}
