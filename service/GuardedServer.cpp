/*
 * Accepts connections under three limits: a total, a count per peer address, and places kept for
 * token holders. A connection over a limit gets a 503 and is ended gently; any other is wrapped in
 * an HttpConnection. Counters go up here and come down when the socket is destroyed, which follows
 * its disconnected signal through deleteLater. When a token is required, connections not yet
 * proven are counted in unproven_; once that count reaches kMostConnections - kKeptForToken, new
 * connections go on trial.
 */
#include "GuardedServer.h"

#include "ClientSocket.h"

void GuardedServer::Refuse(ClientSocket* socket, const QByteArray& message)
{
    const QByteArray json = R"({"error":"too-many-connections","message":")" + message + R"("})";
    socket->Write(HttpConnection::Wire(
        HttpAnswer{503,
                   {{"Content-Type", "application/json"},
                    {"Retry-After", QByteArray::number(kRetryAfterSeconds)},
                    {"X-Answer-Number", QByteArray::number(NextAnswerNumber())}},
                   json},
        1, true, false));
    // Ended without a reset, so that the client reads why; one that does
    // not close in turn is cut.
    socket->Finish();
    // Held only by the lambda below, whose connection ends when the socket is destroyed; the timer
    // goes with it and never fires on a deleted socket. Refused sockets are never counted in
    // connections_.
    auto linger = std::make_shared<std::unique_ptr<Timer>>();
    *linger = std::make_unique<Timer>(*timers_, [socket] { socket->Abort(); });
    (*linger)->Start(HttpConnection::kLingerMs);
    // The timer goes with the socket.
    connect(socket, &ClientSocket::disconnected, socket,
            [socket, linger] { socket->deleteLater(); });
}

void GuardedServer::incomingConnection(qintptr handle)
{
    auto* socket = new ClientSocket(handle, this);
    const QString address = socket->PeerAddress();
    if (connections_ >= kMostConnections) {
        Refuse(socket, "too many clients are connected");
        return;
    }
    // QHash::value gives 0 for an address not yet seen.
    if (connectionsOf_.value(address) >= perAddress_) {
        Refuse(socket, "too many connections from " + address.toLatin1());
        return;
    }
    ++connections_;
    ++connectionsOf_[address];
    // Places beyond those any client may hold are for the token's holders.
    const bool onTrial = tokenRequired_ && unproven_ >= kMostConnections - kKeptForToken;
    auto* connection = new HttpConnection(
        socket, *timers_, handler_, [this] { return NextAnswerNumber(); }, onTrial);
    // Trial connections are left out of unproven_, so they never push it past the threshold.
    const bool counted = tokenRequired_ && !onTrial;
    if (counted)
        ++unproven_;
    // Shared by both lambdas, so that a connection proven earlier is not taken off unproven_ a
    // second time when it goes.
    auto provenLater = std::make_shared<bool>(false);
    connect(connection, &HttpConnection::proven, this, [this, counted, provenLater] {
        if (counted) {
            --unproven_;
            *provenLater = true;
        }
    });
    connect(socket, &QObject::destroyed, this, [this, address, counted, provenLater] {
        --connections_;
        if (counted && !*provenLater)
            --unproven_;
        // The entry is removed at zero, so the hash holds only addresses that have connections
        // open.
        if (--connectionsOf_[address] == 0)
            connectionsOf_.remove(address);
    });
    connect(socket, &ClientSocket::disconnected, socket, &QObject::deleteLater);
}
