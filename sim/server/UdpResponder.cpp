/*
 * Answers discovery and network-configuration datagrams for all simulated matrices. Start binds
 * two listening sockets on the shared listen address, then one answer socket per matrix on that
 * matrix's own address; answerSockets_[i] serves matrices_[i], so the handlers rely on Start
 * having succeeded for every matrix. A one-byte search request gets an answer from every matrix,
 * while a configuration datagram is offered to each matrix and answered only by those whose
 * Configure returns a reply.
 */
#include "UdpResponder.h"

#include "ByteView.h"
#include "NetDatagrams.h"
#include "SimMatrix.h"

#include <QNetworkDatagram>
#include <QTextStream>

namespace {
// Shared binding lets several simulator processes on one machine bind the same discovery ports, so
// each of them hears every broadcast.
constexpr auto kShared = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;

void LogDatagram(const char* kind, const QNetworkDatagram& datagram)
{
    QTextStream(stderr) << "udp <- " << kind << " " << datagram.senderAddress().toString() << ":"
                        << datagram.senderPort() << " " << datagram.data().toHex(' ').toUpper()
                        << "\n";
}

QByteArray ToBytes(const Bytes& bytes)
{
    return AsByteView(bytes).toByteArray();
}
} // namespace

UdpResponder::UdpResponder(std::vector<SimMatrix*> matrices, const QHostAddress& listenAddress,
                           bool verbose, QObject* parent)
    : QObject(parent), matrices_(std::move(matrices)), listenAddress_(listenAddress),
      verbose_(verbose)
{
    connect(&search_, &QUdpSocket::readyRead, this, &UdpResponder::OnSearch);
    connect(&config_, &QUdpSocket::readyRead, this, &UdpResponder::OnConfig);
}

bool UdpResponder::Start(QString* error)
{
    if (!search_.bind(listenAddress_, kSearchPort, kShared) ||
        !config_.bind(listenAddress_, kNetConfigPort, kShared)) {
        *error = QStringLiteral("cannot bind UDP on %1: %2 %3")
                     .arg(listenAddress_.toString(), search_.errorString(), config_.errorString());
        return false;
    }
    // Start stops at the first matrix whose socket cannot bind, and the sockets bound so far stay
    // in answerSockets_.
    for (SimMatrix* matrix : matrices_) {
        auto socket = std::make_unique<QUdpSocket>();
        // Port 0 lets the system choose a port, and binding to the matrix's address makes each
        // answer come from that matrix's own address.
        if (!socket->bind(matrix->Address(), 0)) {
            *error = QStringLiteral("cannot bind UDP on %1: %2")
                         .arg(matrix->Address().toString(), socket->errorString());
            return false;
        }
        answerSockets_.push_back(std::move(socket));
    }
    return true;
}

void UdpResponder::OnSearch()
{
    while (search_.hasPendingDatagrams()) {
        const QNetworkDatagram request = search_.receiveDatagram();
        const QByteArray data = request.data();
        if (verbose_)
            LogDatagram("search", request);
        // Only a single byte equal to kSearchRequestByte counts as a search; anything else is read
        // and dropped, after logging when verbose.
        if (data.size() != 1 || static_cast<std::uint8_t>(data[0]) != kSearchRequestByte)
            continue;
        for (std::size_t i = 0; i < matrices_.size(); ++i)
            answerSockets_[i]->writeDatagram(ToBytes(matrices_[i]->Model().SearchAnswer()),
                                             request.senderAddress(),
                                             static_cast<quint16>(request.senderPort()));
    }
}

void UdpResponder::OnConfig()
{
    while (config_.hasPendingDatagrams()) {
        const QNetworkDatagram request = config_.receiveDatagram();
        const QByteArray data = request.data();
        if (verbose_)
            LogDatagram("config", request);
        // Each matrix decides for itself whether the datagram configured it, so one datagram can
        // draw several answers or none.
        for (std::size_t i = 0; i < matrices_.size(); ++i) {
            if (auto answer = matrices_[i]->Configure(data))
                answerSockets_[i]->writeDatagram(ToBytes(*answer), request.senderAddress(),
                                                 static_cast<quint16>(request.senderPort()));
        }
    }
}
