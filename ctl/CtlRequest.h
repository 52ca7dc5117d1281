#pragma once

#include "CtlOutcomes.h"
#include "EdidImage.h"
#include "MatrixStore.h"
#include "NetConfigForm.h"
#include "NetDatagrams.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One matrixctl command, checked: nothing is sent for a request that is not.
struct CtlRequest {
    QString command; // "route", "edid set", ...
    QString tcpAddress;
    QString serialPath;
    // A matrix-service that carries the command in place of a link, the
    // token it wants, and the command's words as given: the service reads
    // them against its own names.
    QString serviceUrl;
    // The service's matrix of that name (--matrix NAME with --service); its
    // first when empty.
    QString serviceMatrix;
    QByteArray token;
    QStringList words;
    bool json = false;
    // Frames and link events to standard error.
    bool trace = false;
    QString broadcast = QStringLiteral("255.255.255.255");
    int waitMs = 2000;

    int output = 0; // 1..8 (route), 1..4 (edid copy); 0: every output (route)
    int input = 0;  // 1..8 (route), 1..4 (edid); 0: all inputs (edid)
    int preset = 0; // 0..15, 15 the default EDID
    bool beepOn = false;
    EdidImage edid{};
    std::vector<std::uint8_t> firmware;
    QString path;
    MacAddress target{};
    NetConfigForm configuration;
    // name: the port and its new name (empty takes the name away).
    bool nameInput = true;
    int namePort = 0;
    QString name;
    // What the ports of this matrix are called, for routing, and how many
    // there are as far as known.
    PortNames names;
    MatrixSize size;
    // scene: its name, a new name (rename), and whether an import may
    // replace what is stored.
    QString scene;
    QString sceneNewName;
    bool replace = false;
};

struct CtlParse {
    std::optional<CtlRequest> request;
    int exitCode = kDone; // when no request: kDone for --help/--version
    QString output;       // help or version text
    QString problem;      // why the command line is refused
    bool json = false;    // --json was given: a refusal is told in JSON too
};

// The commands a matrix-service offers, sent to it in place of opening the
// link: scripts and the service then share one serial matrix.
bool ServiceOffers(const QString& command);

// `arguments` includes the program name first.
CtlParse ParseCtlArguments(const QStringList& arguments);
