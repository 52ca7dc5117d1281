#pragma once

#include "EdidEngine.h"
#include "GeneralEngine.h"
#include "MatrixEngine.h"
#include "UpgradeEngine.h"

// Tests set an engine's inner state directly, as a page shown earlier or an
// operation under way would have left it.
struct EngineAccess {
    static RoutingState& Routing(MatrixEngine& engine) { return engine.routing_; }
    static bool& MatrixRx(MatrixEngine& engine) { return engine.matrixRxEnabled_; }
    static EdidState& Edid(EdidEngine& engine) { return engine.edid_; }
    static UpgradeState& Firmware(UpgradeEngine& engine) { return engine.upgrade_; }
    static bool& StatusRepliesBlocked(GeneralEngine& engine)
    {
        return engine.statusRepliesBlocked_;
    }
    static bool& ReopenComOnStatus(GeneralEngine& engine) { return engine.reopenComOnStatus_; }
};
