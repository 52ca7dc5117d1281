#pragma once

#include "CtlRequest.h"
#include "MatrixStore.h"

// matrix list and matrix name: they print or change the remembered
// matrices, and send nothing. Each returns the exit code.
int RunMatrixList(const CtlRequest& request, MatrixStore& store);
int RunMatrixName(const CtlRequest& request, MatrixStore& store);
