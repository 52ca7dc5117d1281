#pragma once

#include "CrosspointPanel.h"
#include "LinkPage.h"
#include "MatrixStore.h"
#include "PortNamesDialog.h"
#include "RoutingBatch.h"
#include "RoutingEngine.h"
#include "RoutingTabLock.h"
#include "SceneOperations.h"
#include "ScenesDialog.h"

#include <functional>

class QMessageBox;

// Third page: the crosspoint panel over the routing engine.
class MatrixPage : public LinkPage {
    Q_OBJECT
public:
    explicit MatrixPage(EngineContext context, QWidget* parent = nullptr);

    RoutingEngine& Engine() override { return engine_; }
    void ActivatePage() override { engine_.ReadRouting(); }
    bool AllowsTabChange() const override { return !engine_.Busy() && !tabLock_.Holds(); }
    void OnPageShown(PageId page) override
    {
        engine_.StopTakingReplies();
        engine_.SetWatched(page == PageId::Matrix);
    }
    CrosspointPanel& Panel() const { return *panel_; }
    // The names dialog of the matrix connected, opened from the page's menu.
    PortNamesDialog& OpenNames();
    // "Follow changes" in the page's menu, remembered between runs.
    QAction& FollowAction() const { return *follow_; }
    // One input to every output, output by output, then read back; an
    // output that did not take is reported.
    void RouteToAll(int input);
    QMessageBox* Report() const { return report_; }
    // The matrix's size, for what the page reads and shows.
    void UseSize(MatrixSize size);
    // A scene of the routing the matrix shows now, kept in the store.
    void SaveScene(const QString& name);
    // Switches the outputs that differ from the scene, then reads back.
    void RecallScene(const QString& name);
    // Recall, rename, delete, export and import of the matrix's scenes.
    ScenesDialog& OpenScenes();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The store's key of the matrix the link reaches now.
    QString MatrixLink() const;
    void ShowStoredNames();
    // A scene operation on this matrix in place of the last one, reporting
    // here.
    SceneOperations& NewSceneOperation();
    // Says what did not take, or could not be done, beside the Parts' notices.
    void Report(const Outcome& outcome);

    // A press while the time-out message shows is refused, as while busy.
    void Press(const std::function<void()>& operation);

    const Link& link_;
    RoutingEngine engine_;
    RoutingTabLock tabLock_;
    CrosspointPanel* panel_;
    MatrixStore store_{MatrixStore::DefaultPath()};
    PortNamesDialog* names_ = nullptr;
    ScenesDialog* scenesDialog_ = nullptr;
    // Where the controller keeps its settings between runs; empty: nowhere.
    QString settingsFile_;
    QAction* follow_ = nullptr;
    RoutingBatch* batch_ = nullptr;
    SceneOperations* scenes_ = nullptr;
    QMessageBox* report_ = nullptr;
};
