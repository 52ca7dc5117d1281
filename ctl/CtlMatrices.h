#pragma once

#include "CtlRequest.h"
#include "MatrixStore.h"

// matrix list and matrix name: they print or change the remembered
// matrices, and send nothing. Returns the exit code.
int RunMatrixCommand(const CtlRequest& request, MatrixStore& store);
