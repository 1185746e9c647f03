// The 协议解析 window on Windows: a report-view list of the frames sent and received, with 清空 and
// 保存抓包... under it. The list is virtual (owner data): it holds no rows, only their count, and
// asks for the text of the cells it paints, so a table of 50,000 rows costs it nothing. Ctrl+C
// copies the selected rows as tab-separated text with the column titles.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/dialog/win32/windows_api.h"
#include "ui/inspector/traffic_table.h"

namespace inspector {

class TrafficTableModel : public TrafficTable
{
public:
    using TrafficTable::TrafficTable;
};

class InspectorWindow
{
public:
    // save writes the capture to a path and returns a reason when it could not.
    InspectorWindow(TrafficTableModel &model,
        std::function<std::u16string(std::u16string_view path)> save, HWND owner);
    ~InspectorWindow();
    InspectorWindow(const InspectorWindow &) = delete;
    InspectorWindow &operator=(const InspectorWindow &) = delete;

    void Show();
    // The model's rows changed: the list takes their new count, keeping the end in view while the
    // operator has left it there; dropped is how many of the oldest went.
    void RowsChanged(std::size_t dropped);

    HWND Handle() const { return m_window; }
    HWND List() const { return m_list; }
    HWND ClearButton() const { return m_clear; }
    HWND SaveButton() const { return m_save; }

    // What Ctrl+C puts on the clipboard.
    std::u16string SelectionText() const;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Notify(const NMHDR &header);
    void Layout();
    void Copy();
    void AskAndSave();

    TrafficTableModel &m_model;
    std::function<std::u16string(std::u16string_view)> m_saveCapture;
    HWND m_window = nullptr;
    HWND m_list = nullptr;
    HWND m_clear = nullptr;
    HWND m_save = nullptr;
    HFONT m_font = nullptr;
    std::u16string m_cell; // the text handed to the list for the cell it asked for last
};

// Moves a window that is about to open beside mainWindow, on mainWindow's monitor (its work area),
// by PlaceBeside's rule; cut to that area when it is larger.
void OpenBeside(HWND window, HWND mainWindow);

} // namespace inspector
