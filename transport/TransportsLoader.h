#pragma once

#include "Transports.h"

// The transports from the plug-in at the first of `paths` that loads; the
// plug-in is loaded when the transports are first needed. With none loading,
// the factory says why and the link works without them.
TransportsFactory TransportsFromModule(QStringList paths);
