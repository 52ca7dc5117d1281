#pragma once

#include "DeviceEngine.h"
#include "EdidEngine.h"
#include "FirmwareEngine.h"
#include "RoutingEngine.h"

// Tests set an engine's inner state directly, as a page shown earlier or an
// operation under way would have left it.
struct EngineAccess {
    static RoutingState& Routing(RoutingEngine& engine) { return engine.routing_; }
    static bool& MatrixRx(RoutingEngine& engine) { return engine.matrixRxEnabled_; }
    static EdidState& Edid(EdidEngine& engine) { return engine.edid_; }
    static UpgradeState& Firmware(FirmwareEngine& engine) { return engine.upgrade_; }
    static bool& StatusRepliesBlocked(DeviceEngine& engine) { return engine.statusRepliesBlocked_; }
    static bool& ReopenComOnStatus(DeviceEngine& engine) { return engine.reopenComOnStatus_; }
};
