/*
 * Hosts a live table of trace records: records arrive through a trace listener while the window is
 * shown, wait in the model's pending list, and reach the view in batches on a 100 ms timer unless
 * paused. A proxy filters rows by topic and by text. Copy and save both read the rows the filter
 * leaves, through the proxy-to-model mapping, and always use full field text. Closing the window
 * drops the listener, the timer and every record; the next show reloads recent history from the
 * trace ring.
 */
#include "TrafficConsole.h"

#include "Trace.h"
#include "WholeFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The topics the filter offers, in the list's order; the first shows all.
const std::pair<const char*, int> kTopics[] = {
    {"All", -1},
    {"Routing", int(TraceTopic::Routing)},
    {"EDID", int(TraceTopic::Edid)},
    {"Device", int(TraceTopic::Device)},
    {"Settings", int(TraceTopic::Settings)},
    {"Firmware", int(TraceTopic::Firmware)},
    {"Standby", int(TraceTopic::Standby)},
    {"Network", int(TraceTopic::Network)},
    {"Link events", int(TraceTopic::Link)},
};

// Rows of one topic, whose text holds the words given.
class TrafficFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // A topic of -1 accepts every topic. invalidateFilter re-runs filterAcceptsRow over all rows.
    void SetTopic(int topic)
    {
        topic_ = topic;
        invalidateFilter();
    }
    void SetText(const QString& text)
    {
        text_ = text;
        invalidateFilter();
    }

protected:
    // A row must match the topic first. The text is then matched case-insensitively as a substring
    // of any full field, so bytes cut from the shortened hex column still match.
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        // The cast relies on the source model being the console's TrafficModel, which the
        // constructor sets.
        const auto& model = static_cast<const TrafficModel&>(*sourceModel());
        if (topic_ >= 0 && int(TopicOf(model.Record(row))) != topic_)
            return false;
        if (text_.isEmpty())
            return true;
        for (const QString& field : model.Fields(row)) {
            if (field.contains(text_, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

private:
    int topic_ = -1;
    QString text_;
};

// A field containing a comma or a quote is wrapped in quotes with its inner quotes doubled: a"b,c
// becomes "a""b,c". Any other field is returned unchanged.
QString CsvField(QString field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')))
        return field;
    return QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}
} // namespace

TrafficConsole::TrafficConsole(TimerHostFactory& timers, QWidget* parent)
    : QWidget(parent, Qt::Window), timers_(timers.CreateTimerHost()),
      flush_(
          *timers_,
          [this] {
              // Pause is checked again when the timer fires, because the box can be ticked after
              // the timer has started.
              if (!pause_->isChecked())
                  model_.Flush();
          },
          Timer::Standby::Survives),
      filter_(new TrafficFilter(this)), view_(new QTableView(this)),
      pause_(new QCheckBox(QStringLiteral("Pause"), this)), topic_(new QComboBox(this)),
      text_(new QLineEdit(this)), counts_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Traffic"));
    resize(820, 420);
    filter_->setSourceModel(&model_);
    view_->setModel(filter_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row heights of font height plus 4 (20 px for a 16 px font) spare the view from
    // measuring each row.
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    view_->horizontalHeader()->setStretchLastSection(true);
    // Each item's data holds its topic number, or -1 for All; currentIndexChanged reads this value
    // back.
    for (const auto& [name, topic] : kTopics)
        topic_->addItem(QString::fromLatin1(name), topic);
    topic_->setAccessibleName(QStringLiteral("Topic"));
    text_->setPlaceholderText(QStringLiteral("Filter by text"));
    text_->setClearButtonEnabled(true);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    auto* save = new QPushButton(QStringLiteral("Save..."), this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(pause_);
    bar->addWidget(clear);
    bar->addWidget(topic_);
    bar->addWidget(text_, 1);
    bar->addWidget(copy);
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    layout->addWidget(counts_);

    connect(topic_, &QComboBox::currentIndexChanged, this, [this] {
        static_cast<TrafficFilter*>(filter_)->SetTopic(topic_->currentData().toInt());
        ShowCounts();
    });
    connect(text_, &QLineEdit::textChanged, this, [this](const QString& text) {
        static_cast<TrafficFilter*>(filter_)->SetText(text);
        ShowCounts();
    });
    // Paused, records wait; they show when it goes on.
    connect(pause_, &QCheckBox::toggled, this, [this](bool paused) {
        if (!paused)
            model_.Flush();
    });
    connect(clear, &QPushButton::clicked, this, &TrafficConsole::Clear);
    connect(copy, &QPushButton::clicked, this, &TrafficConsole::CopySelected);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save traffic"), QStringLiteral("traffic.txt"),
            QStringLiteral("Text (*.txt);;CSV (*.csv)"));
        QString problem;
        // An empty path means the dialog was cancelled, so nothing is written. Otherwise a failed
        // write shows the reason from SaveShown.
        if (!path.isEmpty() && !SaveShown(path, problem))
            QMessageBox::warning(this, QStringLiteral("Save traffic"), problem);
    });
    // addAction puts the Copy shortcut on this window, so the key works without a menu.
    auto* copyKey = new QAction(this);
    copyKey->setShortcut(QKeySequence::Copy);
    connect(copyKey, &QAction::triggered, this, &TrafficConsole::CopySelected);
    addAction(copyKey);
    // After every flush or clear, the counts are updated and the view jumps to the newest row.
    connect(&model_, &TrafficModel::flushed, this, [this] {
        ShowCounts();
        view_->scrollToBottom();
    });
    ShowCounts();
}

TrafficConsole::~TrafficConsole()
{
    if (listener_)
        StopListeningToTrace(listener_);
}

void TrafficConsole::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A nonzero listener means the console is already listening, for example after being restored
    // from minimised, so nothing is reloaded.
    if (listener_)
        return;
    // What happened just before it opened is there too.
    const TraceRing& recent = RecentTrace();
    // The newest recent record becomes time 0, so earlier records show negative times. For
    // example, with the newest at 5000 ms, one at 4200 ms shows as -800. With an empty ring, times
    // count from 0.
    model_.StartAt(recent.Size() ? recent.At(recent.Size() - 1).steadyMs : 0);
    for (qsizetype i = 0; i < recent.Size(); ++i)
        model_.Add(recent.At(i));
    // Flushing here shows the history at once. The listener is added only after the history is
    // loaded.
    model_.Flush();
    listener_ = ListenToTrace([this](const TraceRecord& record) { Take(record); });
}

void TrafficConsole::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Dropping the listener, the timer and the rows means a later show starts again from
    // RecentTrace.
    StopListeningToTrace(listener_);
    listener_ = 0;
    flush_.Stop();
    model_.Clear();
}

void TrafficConsole::Take(const TraceRecord& record)
{
    model_.Add(record);
    // The timer starts only when it is not already running, so at most one flush follows each 100
    // ms batch. While paused, records wait in the model until unpaused.
    if (!pause_->isChecked() && !flush_.IsRunning())
        flush_.Start(kFlushMs);
}

void TrafficConsole::Clear()
{
    model_.Clear();
}

int TrafficConsole::ShownRows() const
{
    return filter_->rowCount();
}

void TrafficConsole::ShowCounts()
{
    // Produces, for example, "12 of 300 records shown; 5 older ones dropped".
    QString text = QStringLiteral("%1 of %2 records shown").arg(ShownRows()).arg(model_.rowCount());
    if (model_.Dropped() > 0)
        text += QStringLiteral("; %1 older ones dropped").arg(model_.Dropped());
    counts_->setText(text);
}

QStringList TrafficConsole::ShownFields(int shownRow) const
{
    // Maps a filtered row to its model row so that Fields reads the right record.
    return model_.Fields(filter_->mapToSource(filter_->index(shownRow, 0)).row());
}

void TrafficConsole::CopySelected()
{
    QStringList lines;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        lines << ShownFields(index.row()).join(QLatin1Char('\t'));
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

bool TrafficConsole::SaveShown(const QString& path, QString& problem)
{
    // ".CSV" counts as CSV too. Only CSV gets a header line; text output is tab-separated with no
    // header.
    const bool csv = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    QString text = csv ? QStringLiteral("time_ms,link,direction,bytes,meaning\n") : QString();
    for (int row = 0; row < ShownRows(); ++row) {
        const QStringList fields = ShownFields(row);
        if (csv) {
            QStringList quoted;
            for (const QString& field : fields)
                quoted << CsvField(field);
            text += quoted.join(QLatin1Char(',')) + QLatin1Char('\n');
        } else {
            text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    }
    // The text is written as UTF-8.
    return WriteWholeFile(path, text.toUtf8(), problem);
}
