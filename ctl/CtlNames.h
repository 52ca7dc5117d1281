#pragma once

#include "CtlRequest.h"
#include "MatrixStore.h"

#include <QString>

// The matrix a request names, as the store knows it: "tcp:ADDR" or
// "serial:PATH".
QString MatrixKey(const CtlRequest& request);

// The size of the request's matrix as the store remembers it; a 4x4 until
// one was read.
MatrixSize KnownSize(const CtlRequest& request);

// Output k for "C", "c" or the output's name; input n for "2" or the
// input's name, among the ports of `size`. 0, with `problem` said (the
// names known), when the word names no port or more than one.
int ResolvePort(const QString& word, bool input, const PortNames& names, const MatrixSize& size,
                QString& problem);

// `name` and `names`: they change or print the store, and send nothing.
// Returns the exit code.
int RunNameCommand(const CtlRequest& request, MatrixStore& store);
