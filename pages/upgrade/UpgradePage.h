#pragma once

#include "LinkPage.h"
#include "UpgradeEngine.h"

// Fourth page: device information and the firmware upgrade.
class UpgradePage : public LinkPage {
    Q_OBJECT
public:
    explicit UpgradePage(PageContext context, QWidget* parent = nullptr)
        : LinkPage(parent), engine_(context)
    {
    }

    UpgradeEngine& Engine() override { return engine_; }

private:
    UpgradeEngine engine_;
};
