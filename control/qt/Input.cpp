/*
 * Translates Qt keys, modifiers and mouse buttons into the Windows codes and bits the tree's
 * events carry, and key codes back into Qt keys. Both key directions share the table kKeys and
 * handle letters, digits and function keys by arithmetic before they search it. Nothing here keeps
 * state. TreeViewWidget sends each key press and release through VirtualKeyOf, and uses QtKeyOf
 * when the host has put another code into the KeyDown event.
 */
#include "control/qt/Input.h"

#include <utility>

namespace ruroviz::qt {

namespace {

// Keys whose virtual-key code is not their ASCII code (WinUser.h). The OEM punctuation
// codes are those of the US layout, and a shifted punctuation key reports the code of the
// key it is on, as Windows does.
constexpr std::pair<int, std::int16_t> kKeys[] = {
    {Qt::Key_Backspace, 0x08},  {Qt::Key_Tab, 0x09},         {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},      {Qt::Key_Return, 0x0D},      {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},      {Qt::Key_Control, 0x11},     {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},      {Qt::Key_CapsLock, 0x14},    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},      {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},     {Qt::Key_Printer, 0x2A},     {Qt::Key_Execute, 0x2B},
    {Qt::Key_Print, 0x2C},      {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},       {Qt::Key_Meta, 0x5B},        {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Super_R, 0x5C},    {Qt::Key_Menu, 0x5D},        {Qt::Key_Sleep, 0x5F},
    {Qt::Key_NumLock, 0x90},    {Qt::Key_ScrollLock, 0x91},  {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},      {Qt::Key_Equal, 0xBB},       {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},      {Qt::Key_Less, 0xBC},        {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},      {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},      {Qt::Key_Question, 0xBF},    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},  {Qt::Key_Bar, 0xDC},         {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},  {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},          {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34},     {Qt::Key_Percent, 0x35},     {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37},  {Qt::Key_Asterisk, 0x38},    {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_ParenRight, 0x30}, {Qt::Key_VolumeMute, 0xAD},  {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeUp, 0xAF},   {Qt::Key_MediaNext, 0xB0},   {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaStop, 0xB2},  {Qt::Key_MediaPlay, 0xB3},   {Qt::Key_Zoom, 0xFB},
};

// The keypad's digits and operators: VK_NUMPAD0 (0x60) ... VK_DIVIDE (0x6F).
std::int16_t KeypadKeyOf(int qtKey) {
    // Both ranges are consecutive, so the offset carries over: the keypad's 5 gives 0x60 + 5 =
    // 0x65.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return static_cast<std::int16_t>(0x60 + (qtKey - Qt::Key_0));
    }
    switch (qtKey) {
        case Qt::Key_Asterisk:
            return 0x6A;  // VK_MULTIPLY
        case Qt::Key_Plus:
            return 0x6B;  // VK_ADD
        case Qt::Key_Minus:
            return 0x6D;  // VK_SUBTRACT
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 0x6E;  // VK_DECIMAL
        case Qt::Key_Slash:
            return 0x6F;  // VK_DIVIDE
        default:
            // 0 sends VirtualKeyOf on to the ordinary codes; the keypad's Enter gets its 0x0D from
            // kKeys that way.
            return 0;
    }
}

}  // namespace

std::int16_t VirtualKeyOf(int qtKey, bool keypad) {
    // The keypad has to be tried first: its digits would otherwise match the digit range below and
    // come out as 0x30 to 0x39.
    if (keypad) {
        if (const auto code = KeypadKeyOf(qtKey); code != 0) {
            return code;
        }
    }
    // Letters and digits are their upper-case ASCII codes; Qt's key codes agree.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return static_cast<std::int16_t>(qtKey);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // F5, for example, is 0x70 + 4 = 0x74.
        return static_cast<std::int16_t>(0x70 + (qtKey - Qt::Key_F1));  // VK_F1 ... VK_F24
    }
    for (const auto& [key, code] : kKeys) {
        if (key == qtKey) {
            return code;
        }
    }
    // Callers read 0 as "no code"; such a key is still relayed, and the host cannot swallow it by
    // writing 0.
    return 0;
}

int QtKeyOf(std::int16_t virtualKey) {
    // This test must stay ahead of the table, which also lists the shifted digit keys: 0x31 has to
    // give Key_1, not Key_Exclam.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return virtualKey;
    }
    // 0x87 is 0x70 + 23, the code of F24.
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {
        return Qt::Key_F1 + (virtualKey - 0x70);
    }
    // Keypad digits come back as plain digits: 0x65 gives Key_5.
    if (virtualKey >= 0x60 && virtualKey <= 0x69) {
        return Qt::Key_0 + (virtualKey - 0x60);
    }
    // Several Qt keys share one code and the first entry wins, so the order of kKeys matters: 0x09
    // gives Key_Tab, not Key_Backtab, and 0xBA gives Key_Semicolon, not Key_Colon.
    for (const auto& [key, code] : kKeys) {
        if (code == virtualKey) {
            return key;
        }
    }
    return Qt::Key_unknown;
}

// Modifiers other than Shift, Ctrl and Alt, the keypad flag among them, add no bit.
std::int16_t ShiftBitsOf(Qt::KeyboardModifiers modifiers) {
    std::int16_t bits = 0;
    if (modifiers & Qt::ShiftModifier) {
        bits |= kShiftMask;
    }
    if (modifiers & Qt::ControlModifier) {
        bits |= kCtrlMask;
    }
    if (modifiers & Qt::AltModifier) {
        bits |= kAltMask;
    }
    return bits;
}

// Takes a set, so it serves both the single button of a press or release and the buttons held
// during a move. A button other than these three gives 0.
std::int16_t ButtonBitsOf(Qt::MouseButtons buttons) {
    std::int16_t bits = 0;
    if (buttons & Qt::LeftButton) {
        bits |= kLeftButton;
    }
    if (buttons & Qt::RightButton) {
        bits |= kRightButton;
    }
    if (buttons & Qt::MiddleButton) {
        bits |= kMiddleButton;
    }
    return bits;
}

}  // namespace ruroviz::qt
