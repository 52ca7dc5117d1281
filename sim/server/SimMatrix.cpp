/*
 * Binds one MatrixModel to a TCP listener and to byte outlets, each with its own model stream.
 * Received bytes go through the model and the ReplyShaper, then back out through the same outlet's
 * queue. Only one TCP client is kept at a time, and DropTcp removes it. Control lines and
 * configuration datagrams change the model and, for some of them, the server itself.
 */
#include "SimMatrix.h"

#include "ByteView.h"
#include "FrameMeaning.h"

#include <QTextStream>

namespace {
Ipv4Address ToIpv4(const QHostAddress& address)
{
    const quint32 value = address.toIPv4Address();
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

QHostAddress FromIpv4(const Ipv4Address& ip)
{
    return QHostAddress(static_cast<quint32>(ip[0] << 24 | ip[1] << 16 | ip[2] << 8 | ip[3]));
}
} // namespace

TcpOutlet::TcpOutlet(QTcpSocket* socket, QObject* parent) : ByteOutlet(parent), socket_(socket)
{
    // Disables Nagle's algorithm, so each short reply frame is sent at once instead of being
    // gathered with later ones.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void TcpOutlet::WriteNow(const QByteArray& bytes)
{
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    socket_->write(bytes);
    // A backlog above kMaxUnreadBytes means the client does not read; the matrix answers
    // notReading by dropping the connection.
    if (socket_->bytesToWrite() > kMaxUnreadBytes)
        emit notReading();
}

SimMatrix::SimMatrix(int number, const MacAddress& mac, const QHostAddress& address, quint16 port,
                     bool verbose, QObject* parent)
    : QObject(parent), number_(number), address_(address), port_(port), verbose_(verbose),
      model_(mac, ToIpv4(address))
{
    // Its elapsed milliseconds are the time that every Receive passes to the model.
    clock_.start();
}

bool SimMatrix::Listen(QString* error)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address_, port_)) {
        *error = QStringLiteral("matrix %1: cannot listen on %2:%3: %4")
                     .arg(number_)
                     .arg(address_.toString())
                     .arg(port_)
                     .arg(server->errorString());
        return false;
    }
    connect(server.get(), &QTcpServer::newConnection, this, &SimMatrix::Accept);
    // server_ changes only on success, so a failed listen leaves any previous server accepting
    // where it was; on success the old one is destroyed.
    server_ = std::move(server);
    return true;
}

SimMatrix::~SimMatrix()
{
    // The client's socket, a child, is closed after this matrix is gone: what
    // it reports then must not reach it.
    if (tcp_ && tcp_->Socket())
        tcp_->Socket()->disconnect();
}

void SimMatrix::Accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // One controller at a time: a new connection replaces the previous
        // one, whose loss the server may not have seen yet.
        if (tcp_)
            DropTcp(QStringLiteral("replaced by a new connection"));
        // Parented to the matrix, so the socket lives until DropTcp deletes it, or goes with the
        // matrix at the end.
        socket->setParent(this);
        tcp_ = new TcpOutlet(socket, this);
        TcpOutlet* outlet = tcp_;
        AddOutlet(outlet);
        // The outlet is the context of these connections, so these handlers stop once the outlet
        // is deleted.
        connect(socket, &QTcpSocket::readyRead, outlet,
                [this, outlet, socket] { Receive(*outlet, socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, outlet, [this, outlet] {
            // A replaced outlet was already dropped; its late disconnect must not drop the new
            // client.
            if (tcp_ == outlet)
                DropTcp({});
        });
        connect(outlet, &TcpOutlet::notReading, this,
                [this] { DropTcp(QStringLiteral("the client does not read its replies")); });
    }
}

void SimMatrix::DropTcp(const QString& why)
{
    // Clearing tcp_ first makes a second call for the same client do nothing.
    TcpOutlet* outlet = std::exchange(tcp_, nullptr);
    if (!outlet)
        return;
    if (!why.isEmpty())
        QTextStream(stderr) << "matrix " << number_ << ": tcp client dropped: " << why << "\n";
    RemoveOutlet(outlet);
    if (QTcpSocket* socket = outlet->Socket()) {
        // Nothing this socket still reports may reach the matrix.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
    outlet->deleteLater();
}

void SimMatrix::AddOutlet(ByteOutlet* outlet)
{
    outlets_.push_back(outlet);
    // A fresh stream: an outlet that is added again, as after a Replug, starts with nothing
    // half-read.
    streams_[outlet] = std::make_unique<MatrixModel::Stream>(model_);
}

void SimMatrix::RemoveOutlet(ByteOutlet* outlet)
{
    std::erase(outlets_, outlet);
    streams_.erase(outlet);
}

void SimMatrix::Receive(ByteOutlet& outlet, QByteArrayView bytes)
{
    // Logged before the lookup, so bytes that arrive on an outlet already removed still show in
    // the log, though they get no reply.
    Log(QStringLiteral("<-"), outlet.Name(), bytes);
    auto stream = streams_.find(&outlet);
    if (stream == streams_.end())
        return;
    std::vector<Bytes> replies = model_.Receive(*stream->second, AsBytes(bytes), clock_.elapsed());
    LogNotes();
    for (const Bytes& reply : replies)
        Log(QStringLiteral("->"), outlet.Name(), AsByteView(reply));
    outlet.Queue(shaper_.Shape(std::move(replies), model_.Faults()));
    DumpFirmwareIfAsked();
}

ControlResult SimMatrix::Control(const std::string& line)
{
    // The model applies the line; what only the server can do comes back as an action and is
    // carried out below.
    ControlResult result = ApplyControlLine(line, model_);
    switch (result.action) {
    case ServerAction::Standby:
        SendStandby();
        break;
    case ServerAction::CloseTcp:
        CloseTcp();
        break;
    case ServerAction::ClosePty:
        emit closePtyRequested();
        break;
    case ServerAction::DumpFirmware:
        if (!WriteFirmwareDump(model_, result.path))
            return {false, "cannot write " + result.path, ServerAction::None, {}, 0};
        break;
    case ServerAction::DumpEdid:
        if (!WriteEdidDump(model_, result.input, result.path))
            return {false, "cannot write " + result.path, ServerAction::None, {}, 0};
        break;
    case ServerAction::None:
        break;
    }
    return result;
}

std::optional<Bytes> SimMatrix::Configure(QByteArrayView datagram)
{
    const MatrixState before = model_.State();
    auto answer = model_.Configure(AsBytes(datagram));
    if (!answer)
        return answer;
    // A new address that is not loopback is recorded in the model only; the listener stays at its
    // old address.
    const QHostAddress now = FromIpv4(model_.State().ip);
    // A new loopback address is taken at once, so the controller finds the
    // matrix where it was told to be; one that cannot be served is refused,
    // and the matrix stays where it was.
    if (model_.State().ip != before.ip && now.isLoopback()) {
        const QHostAddress old = std::exchange(address_, now);
        QString error;
        if (!Listen(&error)) {
            address_ = old;
            model_.State() = before;
            QTextStream(stderr) << error << "; configuration refused\n";
            return std::nullopt;
        }
    }
    return answer;
}

void SimMatrix::SendStandby()
{
    const Bytes standby = MatrixModel::StandbyFrame();
    for (ByteOutlet* outlet : outlets_) {
        Log(QStringLiteral("->"), outlet->Name(), AsByteView(standby));
        // Sent to every outlet with no delay, bypassing the shaper and its faults.
        outlet->Queue({{0, standby}});
    }
}

void SimMatrix::CloseTcp()
{
    if (tcp_ && tcp_->Socket())
        tcp_->Socket()->disconnectFromHost();
}

void SimMatrix::Log(const QString& direction, const QString& channel, QByteArrayView bytes)
{
    if (!verbose_)
        return;
    QTextStream err(stderr);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto size = std::size_t(bytes.size());
    // Whole frames read as the controller's trace reads them, one a line,
    // with their meaning; anything else as the bytes that came.
    bool frames = size > 0 && size % kFrameSize == 0;
    // Each chunk must start with the two frame-start bytes; a split piece or a stray byte fails
    // this, and the whole write is shown as hex.
    for (std::size_t at = 0; frames && at < size; at += kFrameSize)
        frames = data[at] == kFrameStart && data[at + 1] == kFrameSecond;
    if (!frames) {
        err << "matrix " << number_ << " " << direction << " " << channel << " "
            << QString::fromStdString(HexText(data, size)) << "\n";
        return;
    }
    for (std::size_t at = 0; at < size; at += kFrameSize) {
        CommandFrame frame{};
        std::copy_n(data + at, kFrameSize, frame.begin());
        const std::string meaning =
            direction == QStringLiteral("<-") ? DescribeRequest(frame) : DescribeReply(frame);
        err << "matrix " << number_ << " " << direction << " " << channel << " "
            << QString::fromStdString(HexText(frame.data(), kFrameSize)) << " "
            << QString::fromStdString(meaning) << "\n";
    }
}

void SimMatrix::LogNotes()
{
    for (const std::string& note : model_.TakeNotes())
        QTextStream(stderr) << "matrix " << number_ << ": " << QString::fromStdString(note) << "\n";
}

void SimMatrix::DumpFirmwareIfAsked()
{
    if (dumpPath_.isEmpty())
        return;
    std::size_t received = 0;
    for (const auto& [part, data] : model_.Firmware())
        received += data.size() + 1;
    if (received == dumpedSize_)
        return;
    dumpedSize_ = received;
    if (!WriteFirmwareDump(model_, dumpPath_.toStdString()))
        QTextStream(stderr) << "cannot write " << dumpPath_ << "\n";
}
