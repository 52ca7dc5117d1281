#pragma once

#include "Link.h"
#include "NetConfigForm.h"
#include "Outcome.h"
#include "PopupHost.h"
#include "ProgramSettings.h"

#include <QList>
#include <QObject>

#include <optional>

// A matrix that answered the search.
struct FoundMatrix {
    QString ip;
    QString mac; // twelve hex digits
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

    NetworkEngine(Link& link, PopupHost& popups, const ProgramSettings& settings,
                  QObject* parent = nullptr);

    // Starts a new list and broadcasts the search.
    void SearchMatrix();
    const QList<FoundMatrix>& Found() const { return found_; }

    // OK in the configuration dialog: sends the request the form asks for and
    // returns an empty text, or sends nothing and returns why.
    QString SendNetConfig(NetConfigForm form);
    // A static address on loopback is a usable one only for a matrix reached
    // over loopback, as the simulator is.
    bool AllowsLoopback() const;

signals:
    void matrixFound(const FoundMatrix& matrix);
    void configurationSent();
    void configurationAccepted();
    // A search could not be sent, or the configured matrix accepted.
    void operationEnded(const Outcome& outcome);

private:
    void OnDatagram(quint16 port, const QByteArray& datagram);
    void OnSearchAnswer(const QByteArray& datagram);
    void OnConfigurationAnswer(const QByteArray& datagram);

    Link& link_;
    PopupHost& popups_;
    const ProgramSettings& settings_;
    QList<FoundMatrix> found_;
    std::optional<MacAddress> configuring_;
};
