#pragma once

#include "CtlRequest.h"
#include "ServiceCall.h"

// The client of a matrix-service, built as a module of its own
// (matrixctl-service.so) and loaded only for --service: the Qt Network it
// needs would otherwise be loaded by every command.

// Makes `call` of the service at request.serviceUrl, printing as the
// command does on its own link. Returns the exit code.
int RunServiceCommand(const CtlRequest& request, const ServiceCall& call);

// The module's entry, which ServiceClient.h finds by this name.
extern "C" int MatrixctlRunServiceCommand(const CtlRequest* request, const ServiceCall* call);
