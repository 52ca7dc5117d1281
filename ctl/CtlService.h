#pragma once

#include "CtlRequest.h"

// The commands a matrix-service offers, sent to it in place of opening the
// link: scripts and the service then share one serial matrix.
bool ServiceOffers(const QString& command);

// Runs the request through the service at request.serviceUrl, printing as
// the command does on its own link. Returns the exit code.
int RunServiceCommand(const CtlRequest& request);
