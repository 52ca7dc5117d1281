#pragma once

#include "CtlRequest.h"
#include "MatrixStore.h"
#include "PortResolution.h"

#include <QString>

// The matrix a request names, as the store knows it: "tcp:ADDR" or
// "serial:PATH".
QString MatrixKey(const CtlRequest& request);

// The size of the request's matrix as the store remembers it; a 4x4 until
// one was read.
MatrixSize KnownSize(const CtlRequest& request);

// `name` and `names`: they change or print the store, and send nothing.
// Each returns the exit code.
int RunName(const CtlRequest& request, MatrixStore& store);
int RunNames(const CtlRequest& request, MatrixStore& store);
