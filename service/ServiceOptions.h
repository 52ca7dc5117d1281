#pragma once

#include "MqttOptions.h"
#include "RackTargets.h"
#include "ServiceLink.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// Connections the service holds at once, from every client.
inline constexpr int kMostConnections = 128;

// How matrix-service was started.
struct ServiceOptions {
    // The matrices served, in the order given; the first also answers on
    // the paths without a matrix's name.
    QList<NamedTarget> matrices;
    // The rack's file (--config): its matrices come before those above, and
    // matrices added or removed while the service runs are written to it.
    QString configFile;
    QList<NamedTarget> fromConfig;
    // Serial ports clients may add matrices on besides those the system
    // lists: --allow-serial, and every --serial given at the start.
    QStringList allowedSerial;
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 listenPort = 8080;
    // The bearer token clients must send; empty for none (loopback only).
    QByteArray token;
    // How often the routing is read while nothing else is asked; 0 never.
    int followMs = 2000;
    // Requests a second each client address may make; 0 for no limit.
    int ratePerSecond = 20;
    // Connections one client address may hold at once (a proxy in front of
    // the service is one address for all its clients).
    int connectionsPerAddress = 16;
    // Names the service answers to besides address literals and localhost
    // (--host), and the pages of other origins that may change the matrix
    // (--allow-origin, as http://panel.local:8000).
    QStringList hostNames;
    QStringList allowedOrigins;
    bool trace = false;
    // The broker the matrix is published on, when asked (--mqtt).
    std::optional<MqttOptions> mqtt;
};

// What the command line asks for, or what is wrong with it (the output is
// then the help or version text when it was asked, with `exitCode` 0).
struct ServiceParse {
    std::optional<ServiceOptions> options;
    QString output;
    int exitCode = 0;
};

// `arguments` includes the program name first.
ServiceParse ParseServiceArguments(const QStringList& arguments);
