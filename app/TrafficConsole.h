#pragma once

#include "TimerHost.h"
#include "TrafficModel.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;

// Every frame, datagram and link event while it is open, decoded: pause,
// clear, a filter by topic or text, copy, and saving what is shown as text
// or CSV. Closed, it listens to nothing and keeps nothing.
class TrafficConsole : public QWidget {
    Q_OBJECT
public:
    // Records reach the view in batches this far apart.
    static constexpr int kFlushMs = 100;

    TrafficConsole(TimerHostFactory& timers, QWidget* parent = nullptr);
    ~TrafficConsole() override;

    TrafficModel& Model() { return model_; }
    QTableView& View() const { return *view_; }
    QCheckBox& PauseBox() const { return *pause_; }
    QComboBox& TopicList() const { return *topic_; }
    QLineEdit& TextFilter() const { return *text_; }
    // The rows shown, as the filter leaves them.
    int ShownRows() const;
    // Selected rows, one a line, to the clipboard.
    void CopySelected();
    // The rows shown, as CSV when `path` ends in .csv, else as text; false,
    // with `problem` said, when the file cannot be written.
    bool SaveShown(const QString& path, QString& problem);
    void Clear();

protected:
    void showEvent(QShowEvent* event) override;
    // Closed, it stops listening and lets its records go; minimised, it
    // goes on.
    void closeEvent(QCloseEvent* event) override;

private:
    void Take(const TraceRecord& record);
    void ShowCounts();
    QStringList ShownFields(int shownRow) const;

    std::unique_ptr<TimerHost> timers_;
    TrafficModel model_;
    Timer flush_;
    QSortFilterProxyModel* filter_;
    QTableView* view_;
    QCheckBox* pause_;
    QComboBox* topic_;
    QLineEdit* text_;
    QLabel* counts_;
    int listener_ = 0;
};
