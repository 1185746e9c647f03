// A small dialog with one control of every kind the framework builds, for the framework's tests.
#pragma once

#include <vector>

#include "platform/dialog/dialog.h"

namespace dialogtest {

enum TestControl
{
    kMappedButton = 10, // has a message-map entry
    kUnmappedButton = 11, // has none
    kLineBox = 20,
    kPasswordBox = 21,
    kTypingBox = 22, // multi-line, Enter makes a new line
    kReadOnlyBox = 23, // multi-line, read-only
};

extern const platform::DialogTemplate kTestDialogTemplate;

class TestDialog : public platform::CDialogEx
{
public:
    TestDialog();

    int m_clicks = 0;
    std::vector<platform::UINT> m_sysCommands;
    std::u16string m_strLine;
    platform::CEdit m_editReadOnly;

protected:
    void DoDataExchange(platform::CDataExchange *pDX) override;
    std::span<const platform::MessageMapEntry> GetMessageMap() const override;

    void OnClickedMapped() { ++m_clicks; }
    void OnSysCommand(platform::UINT nID, platform::LPARAM lParam);

private:
    static const platform::MessageMapEntry messageMap[];
};

} // namespace dialogtest
