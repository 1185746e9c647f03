// A dialog's message map: one table connecting the commands its window sends to the handlers of the
// dialog class. A command with no entry gets the framework's default handling.
#pragma once

#include "platform/dialog/win_types.h"

namespace platform {

class CDialogEx;

enum class MessageKind
{
    ButtonClicked, // a push button with this id was clicked
    SysCommand, // an entry of the system menu was chosen
    Timer, // a timer set with SetTimer ran out
};

struct MessageMapEntry
{
    MessageKind kind;
    int id;
    void (CDialogEx::*onClicked)();
    void (CDialogEx::*onSysCommand)(UINT nID, LPARAM lParam);
    void (CDialogEx::*onTimer)(UINT_PTR nIDEvent) = nullptr;
};

// Handlers are members of the derived dialog, called through the base as the table is shared by
// type.
template <class Dialog>
constexpr MessageMapEntry OnBnClicked(int id, void (Dialog::*handler)()) noexcept
{
    return {MessageKind::ButtonClicked, id, static_cast<void (CDialogEx::*)()>(handler), nullptr};
}

template <class Dialog>
constexpr MessageMapEntry OnWmSysCommand(void (Dialog::*handler)(UINT, LPARAM)) noexcept
{
    return {MessageKind::SysCommand, 0, nullptr,
        static_cast<void (CDialogEx::*)(UINT, LPARAM)>(handler)};
}

template <class Dialog>
constexpr MessageMapEntry OnWmTimer(void (Dialog::*handler)(UINT_PTR)) noexcept
{
    return {MessageKind::Timer, 0, nullptr, nullptr,
        static_cast<void (CDialogEx::*)(UINT_PTR)>(handler)};
}

} // namespace platform
