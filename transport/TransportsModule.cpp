// The transports as a module the controller loads after its first frame:
// Qt Network, Qt Serial Port and udev are then not loaded before it.
#include "SystemTransports.h"

extern "C" Q_DECL_EXPORT Transports* matrix_create_transports(Transports::Events* events)
{
    return new SystemTransports(std::move(*events));
}
