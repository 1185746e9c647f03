#include "ui/inspector/inspector_window.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/inspector/placement.h"
#include "ui/inspector/row_text.h"
#include "ui/inspector/traffic_table_model.h"

namespace inspector {

namespace {

// The view's own Ctrl+C copies one cell; ours copies the selected rows.
class RowCopyingView : public QTableView
{
public:
    RowCopyingView(std::function<void()> copy, QWidget *parent)
        : QTableView(parent), m_copy(std::move(copy))
    { }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            event->accept();
            return true;
        }
        return QTableView::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            m_copy();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    std::function<void()> m_copy;
};

ScreenRect FromQt(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

InspectorWindow::InspectorWindow(
    TrafficTableModel &model, std::function<QString(const QString &)> save, QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(model), m_save(std::move(save)),
      m_table(
          new RowCopyingView([this] { QApplication::clipboard()->setText(SelectionText()); }, this))
{
    setWindowTitle(QStringLiteral("协议解析"));
    resize(1000, 420);

    // Every row one line high and no measuring of contents, so a long table costs nothing to add
    // to.
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < kColumnCount; ++c)
        m_table->setColumnWidth(c, kColumnWidths[c]);

    // New rows keep the end in view while the operator has left it there.
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar *bar = m_table->verticalScrollBar();
        m_followEnd = bar->value() == bar->maximum();
    });
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_followEnd)
            m_table->scrollToBottom();
    });

    auto *clear = new QPushButton(QStringLiteral("清空"), this);
    auto *saveButton = new QPushButton(QStringLiteral("保存抓包..."), this);
    connect(clear, &QPushButton::clicked, this, [this] { m_model.Clear(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { AskAndSave(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(clear);
    buttons->addWidget(saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
}

QString InspectorWindow::SelectionText() const
{
    return m_model.CopyText(m_table->selectionModel()->selectedIndexes());
}

void InspectorWindow::AskAndSave()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存抓包"),
        QStringLiteral("brelvane.pcapng"), QStringLiteral("pcapng (*.pcapng)"));
    if (path.isEmpty())
        return;
    const QString failure = m_save(path);
    if (!failure.isEmpty())
        QMessageBox::warning(this, windowTitle(), failure);
}

void OpenBeside(QWidget &window, const QWidget &mainWindow)
{
    const QWidget &main = *mainWindow.window();
    const QRect mainFrame = main.frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(mainFrame.center());
    if (screen == nullptr)
        screen = main.screen();
    if (screen == nullptr)
        return;
    // A window that has never been shown has no frame to measure yet: the main window's, from the
    // same window manager, is the best guess at it.
    QSize frame = window.frameGeometry().size() - window.size();
    if (frame.isNull())
        frame = mainFrame.size() - main.size();
    const ScreenRect placed = PlaceBeside(FromQt(mainFrame), window.width() + frame.width(),
        window.height() + frame.height(), FromQt(screen->availableGeometry()));
    window.resize(placed.width - frame.width(), placed.height - frame.height());
    // A window's position is its frame's.
    window.move(placed.x, placed.y);
}

} // namespace inspector
