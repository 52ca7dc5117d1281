#pragma once

#include "CtlRequest.h"

// Runs a --service request through the service client module, loaded from
// beside matrixctl or from the installed folder; a module that cannot be
// loaded is reported as a link that cannot be opened. Returns the exit code.
int RunThroughService(const CtlRequest& request);
