#pragma once

#include "MatrixSize.h"
#include "MatrixStore.h"

#include <QString>

// "input" or "output", as messages name a side.
QString SideText(bool input);

// Output k for "C", "c" or the output's name; input n for "2" or the
// input's name, among the ports of `size`. 0, with `problem` said (the
// names known), when the word names no port or more than one.
int ResolvePort(const QString& word, bool input, const PortNames& names, const MatrixSize& size,
                QString& problem);
