// The 协议解析 window: the table of frames sent and received, 清空 and 保存抓包.... Non-modal, a
// window of its own beside the main one; Ctrl+C copies the selected rows as tab-separated text.
#pragma once

#include <functional>

#include <QString>
#include <QTableView>
#include <QWidget>

namespace inspector {

class TrafficTableModel;

class InspectorWindow : public QWidget
{
public:
    // save writes the capture to a path and returns a reason when it could not.
    InspectorWindow(TrafficTableModel &model, std::function<QString(const QString &path)> save,
        QWidget *parent);

    QTableView *Table() const { return m_table; }

    // What Ctrl+C puts on the clipboard.
    QString SelectionText() const;

private:
    void AskAndSave();

    TrafficTableModel &m_model;
    std::function<QString(const QString &)> m_save;
    QTableView *m_table;
    bool m_followEnd = true;
};

// Moves a window that is about to open beside mainWindow, on mainWindow's screen, by PlaceBeside's
// rule; cut to that screen when it is larger.
void OpenBeside(QWidget &window, const QWidget &mainWindow);

} // namespace inspector
