// What the 定时发送 dialog uses of the main window: the window's own commands, so a timed frame is
// made, shown, sent and listed exactly as a click makes it, and the state of its connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TimedSendSite
{
public:
    // Window thread, all of them.

    // Whether the window's connection is up: 连接 is greyed while it is.
    virtual bool IsConnected() = 0;
    // 连接 with the host and port boxes as they are, without its message box: the refusal text
    // (empty once connected).
    virtual std::u16string_view ConnectQuietly() = 0;
    // The 登录, 心跳 and 定位 buttons' handlers. lonLat, when not empty, is put into the 经纬度 box
    // first.
    virtual void SendLogin() = 0;
    virtual void SendHeartbeat() = 0;
    virtual void SendPosition(std::u16string_view lonLat) = 0;
    // The text of one of the window's boxes (IMEI, key, 经纬度), to check before a timed send.
    virtual std::u16string BoxText(int nID) = 0;
    // How many logins the server has answered on the window's connections so far, each reply
    // found by the tools' reply rule.
    virtual std::uint64_t LoginsAnswered() = 0;

protected:
    ~TimedSendSite() = default;
};
