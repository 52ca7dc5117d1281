#pragma once

#include "CtlRequest.h"
#include "ServiceCall.h"

#include <QStringList>

#include <optional>

class CtlRunner;

// The options a command's own words may need.
struct CtlFlags {
    bool yes = false;
    bool replace = false;
    bool dhcp = false;
    std::optional<QString> fixed;
    std::optional<QString> newMac;
};

// One matrixctl command, whole: its words and help, and how it runs. A new
// command is one entry of the table.
struct CtlCommand {
    const char* name;
    const char* usage;
    const char* text;
    // Takes the command's words into the request: an empty text when they
    // are right, else why not.
    QString (*parse)(const QStringList& words, const CtlFlags& flags, CtlRequest& request);
    // On a link of its own: the runner's step for it.
    void (CtlRunner::*run)() = nullptr;
    // The search and the configuration broadcast: no link is opened.
    bool opensLink = true;
    // On the store alone: nothing is sent.
    int (*store)(const CtlRequest& request, MatrixStore& store) = nullptr;
    // Through a matrix-service: what it asks of it; not offered when null.
    std::optional<ServiceCall> (*service)(const CtlRequest& request) = nullptr;
};

// The command of that name ("route", "edid set"); null for none.
const CtlCommand* FindCtlCommand(const QString& name);
