#pragma once

#include "NetDatagrams.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// What the simulator's command line asks for, checked.
struct SimOptions {
    QHostAddress firstAddress;
    quint16 port = 8000;
    int matrices = 1;
    int inputs = 4;
    int outputs = 4;
    QString ptyLink;
    bool lineRate = false;
    bool ptyEach = false;
    bool udp = true;
    QHostAddress udpListen;
    QStringList faults;
    QString firmwareDump;
    MacAddress firstMac{};
    bool verbose = false;
};

// The options of `app`'s command line; nullopt with `problem` said when one
// is wrong. --help and --version end the program here, as Qt's parser does.
std::optional<SimOptions> ParseSimOptions(const QStringList& arguments, QString& problem);
