#pragma once

#include "LinkState.h"
#include "MatrixStore.h"

// The store's key of the matrix the link reaches now.
inline QString StoreKeyOf(const LinkState& state)
{
    return MatrixStore::LinkKey(state.IsTcp(), state.IsTcp() ? state.matrixIp : state.comPortName);
}

// The size last read of that matrix; the 4x4 of a matrix never asked.
inline MatrixSize KnownSizeOf(const LinkState& state)
{
    return MatrixStore(MatrixStore::DefaultPath()).Size(StoreKeyOf(state)).value_or(MatrixSize{});
}
