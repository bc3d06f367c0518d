#pragma once

// Mouse messages that the tray icon's callback carries (the numbers of the Windows messages).
namespace mouse {
constexpr unsigned Move = 0x0200;
constexpr unsigned LeftButtonDown = 0x0201;
constexpr unsigned LeftButtonUp = 0x0202;
constexpr unsigned LeftButtonDoubleClick = 0x0203;
constexpr unsigned RightButtonDown = 0x0204;
constexpr unsigned RightButtonUp = 0x0205;
constexpr unsigned RightButtonDoubleClick = 0x0206;
constexpr unsigned MiddleButtonDown = 0x0207;
constexpr unsigned MiddleButtonUp = 0x0208;
constexpr unsigned MiddleButtonDoubleClick = 0x0209;
} // namespace mouse

// What the user did with the tray icon; implemented by the main window.
class ITrayEvents
{
public:
    virtual void OnLeftClick() = 0;
    virtual void OnLeftDoubleClick() = 0;
    virtual void OnRightClick() = 0;
    virtual void OnRightDoubleClick() = 0;

protected:
    ~ITrayEvents() = default;
};
