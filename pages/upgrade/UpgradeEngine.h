#pragma once

#include "PageEngine.h"
#include "UpgradeState.h"

// The FW Upgrade page's logic: device information and the firmware upgrade.
class UpgradeEngine : public PageEngine {
    Q_OBJECT
public:
    explicit UpgradeEngine(PageContext context, QObject* parent = nullptr);

    void ActivatePage() override;
    bool AllowsTabChange() const override { return !upgrade.upgrading; }
    void OnPageShown(PageId page) override;

    UpgradeState upgrade;

protected:
    bool AcceptsTcpBytes() const override { return State().IsTcp(); }
};
