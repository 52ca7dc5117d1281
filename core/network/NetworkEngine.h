#pragma once

#include "Answer.h"
#include "Exchange.h"
#include "Link.h"
#include "NetConfigForm.h"
#include "Notices.h"
#include "Outcome.h"
#include "ProgramSettings.h"

#include <QList>
#include <QObject>

#include <optional>

// A matrix that answered the search.
struct FoundMatrix {
    QString ip;
    QString mac; // twelve hex digits
};

// What a search found: every matrix that answered, first come.
class FoundMatricesAnswer : public Answer {
public:
    QList<FoundMatrix> found;
};

// Matrix search and network configuration over UDP, without widgets: the
// search request and its answers in arrival order, and the configuration
// request with the one answer that counts, the configured matrix's own.
class NetworkEngine : public QObject {
    Q_OBJECT
public:
    // The answers one search keeps, first come.
    static constexpr qsizetype kMaxFound = 256;
    static constexpr int kFirstMulticastOctet = 224;

    NetworkEngine(Link& link, Notices& notices, TimerHostFactory& timers,
                  const ProgramSettings& settings, QObject* parent = nullptr);

    // Starts a new list and broadcasts the search; false when it could not
    // be sent, which ends the search.
    bool SearchMatrix();
    // The same for a caller without the page: the answers of `listenMs` are
    // kept, then the search ends, done with at least one matrix found,
    // timed out with none.
    std::shared_ptr<FoundMatricesAnswer> Search(int listenMs);
    const QList<FoundMatrix>& Found() const { return found_; }

    // OK in the configuration dialog: sends the request the form asks for and
    // returns an empty text, or sends nothing and returns why.
    QString SendNetConfig(NetConfigForm form);
    // A static address on loopback is a usable one only for a matrix reached
    // over loopback, as the simulator is.
    bool AllowsLoopback() const;
    // The configuration for a caller without the dialog: done when the
    // matrix accepts, timed out when it has not within `waitMs`, invalid
    // input (nothing sent) when the form does not hold.
    std::shared_ptr<Answer> Configure(NetConfigForm form, int waitMs);

signals:
    void matrixFound(const FoundMatrix& matrix);
    void configurationSent();
    void configurationAccepted();
    // A search could not be sent, or the configured matrix accepted.
    void operationEnded(const Outcome& outcome);

private:
    struct ConfigSend {
        // Why nothing was sent: the form does not hold.
        QString problem;
        // The datagram went out.
        bool sent;
    };
    ConfigSend SendConfiguration(NetConfigForm form);
    void OnDatagram(quint16 port, const QByteArray& datagram);
    void OnSearchAnswer(const QByteArray& datagram);
    void OnConfigurationAnswer(const QByteArray& datagram);
    // Tells how the search or configuration under way ended, and ends its
    // answer.
    void End(const Outcome& outcome);

    Link& link_;
    Notices& notices_;
    const ProgramSettings& settings_;
    QList<FoundMatrix> found_;
    std::optional<MacAddress> configuring_;
    std::unique_ptr<TimerHost> timers_;
    Exchange listen_;
    Exchange configure_;
    OpenAnswers answers_;
};
