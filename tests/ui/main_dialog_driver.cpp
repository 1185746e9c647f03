// Main-window test helpers.
#include "tests/ui/main_dialog_driver.h"

#include <string>

#include "res/resource.h"

namespace uitest {

// Reads and drives the main window by control id. Snapshot copies the box texts into a value two
// of which can be compared, and Connect fills in host and port before it clicks, then waits on the
// server's side.
WindowState Snapshot(platform::CDialogEx &dialog)
{
    WindowState state;
    for (const int id : {IDC_HOST, IDC_PORT, IDC_IMEI, IDC_PSK, IDC_FRAME, IDC_LONLAT, IDC_REPLY})
        state.texts[id] = dialog.GetDlgItem(id)->GetWindowText();
    state.connectEnabled = dialogtest::Enabled(dialog, IDC_CONNECT);
    return state;
}

std::u16string PortText(unsigned port)
{
    // Digits are ASCII, so widening char by char is enough: 9000 gives u"9000".
    const std::string digits = std::to_string(port);
    return {digits.begin(), digits.end()};
}

std::unique_ptr<testsupport::LoopbackPeer> Connect(
    platform::CDialogEx &dialog, testsupport::LoopbackServer &server)
{
    dialogtest::Type(dialog, IDC_HOST, u"127.0.0.1");
    dialogtest::Type(dialog, IDC_PORT, PortText(server.Port()));
    dialogtest::Click(dialog, IDC_CONNECT);
    return server.Accept();
}

} // namespace uitest
