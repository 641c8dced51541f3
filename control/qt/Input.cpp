#include "control/qt/Input.h"

#include <QKeyEvent>
#include <utility>

#include "control/AnsiCodePage.h"

namespace ruroviz::qt {

namespace {

// Keys that type no character, whatever the layout (WinUser.h).
constexpr std::pair<int, std::int16_t> kNamedKeys[] = {
    {Qt::Key_Backspace, 0x08},     {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},       {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},        {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},         {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},           {Qt::Key_AltGr, 0x12},
    {Qt::Key_Pause, 0x13},         {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},        {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},        {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},           {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},          {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},         {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},        {Qt::Key_Printer, 0x2A},
    {Qt::Key_Execute, 0x2B},       {Qt::Key_Print, 0x2C},
    {Qt::Key_Insert, 0x2D},        {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},          {Qt::Key_Meta, 0x5B},
    {Qt::Key_Super_L, 0x5B},       {Qt::Key_Super_R, 0x5C},
    {Qt::Key_Menu, 0x5D},          {Qt::Key_Sleep, 0x5F},
    {Qt::Key_NumLock, 0x90},       {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_VolumeMute, 0xAD},    {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeUp, 0xAF},      {Qt::Key_MediaNext, 0xB0},
    {Qt::Key_MediaPrevious, 0xB1}, {Qt::Key_MediaStop, 0xB2},
    {Qt::Key_MediaPlay, 0xB3},     {Qt::Key_Zoom, 0xFB},
};

// Punctuation by Qt key where nothing else is known: the US layout's OEM codes, a shifted
// character giving the code of the key it is on, as Windows does.
constexpr std::pair<int, std::int16_t> kUsPunctuation[] = {
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Colon, 0xBA},      {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},         {Qt::Key_Comma, 0xBC},      {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},      {Qt::Key_Slash, 0xBF},      {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},  {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},     {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},   {Qt::Key_Dollar, 0x34},     {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36},  {Qt::Key_Ampersand, 0x37},  {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},    {Qt::Key_ParenRight, 0x30},
};

// The code of a key by what it types unshifted (its first keysym, X11 keysymdef.h), where
// Windows' layouts give that character's key one code: the OEM keys of the US layout
// (KBDUS) and of the German one (KBDGR). The same character has the same code in both.
constexpr std::pair<std::uint32_t, std::int16_t> kBaseCharacters[] = {
    // US
    {0x003B, 0xBA},  // semicolon        VK_OEM_1
    {0x003D, 0xBB},  // equal            VK_OEM_PLUS
    {0x002C, 0xBC},  // comma            VK_OEM_COMMA
    {0x002D, 0xBD},  // minus            VK_OEM_MINUS
    {0x002E, 0xBE},  // period           VK_OEM_PERIOD
    {0x002F, 0xBF},  // slash            VK_OEM_2
    {0x0060, 0xC0},  // grave            VK_OEM_3
    {0x005B, 0xDB},  // bracketleft      VK_OEM_4
    {0x005C, 0xDC},  // backslash        VK_OEM_5
    {0x005D, 0xDD},  // bracketright     VK_OEM_6
    {0x0027, 0xDE},  // apostrophe       VK_OEM_7
    // German
    {0x00FC, 0xBA},  // udiaeresis       VK_OEM_1
    {0x002B, 0xBB},  // plus             VK_OEM_PLUS
    {0x0023, 0xBF},  // numbersign       VK_OEM_2
    {0x00F6, 0xC0},  // odiaeresis       VK_OEM_3
    {0x00DF, 0xDB},  // ssharp           VK_OEM_4
    {0xFE52, 0xDC},  // dead_circumflex  VK_OEM_5
    {0x005E, 0xDC},  // asciicircum      VK_OEM_5
    {0xFE51, 0xDD},  // dead_acute       VK_OEM_6
    {0x00B4, 0xDD},  // acute            VK_OEM_6
    {0x00E4, 0xDE},  // adiaeresis       VK_OEM_7
    {0x003C, 0xE2},  // less             VK_OEM_102
};

// The code of a key by its place, where the character does not say: the US layout's code
// of the key at that XKB keycode (evdev's linux/input-event-codes.h KEY_* + 8). Digits and
// letters of every Latin layout are found by the character before this is asked.
constexpr std::pair<std::uint32_t, std::int16_t> kPlaces[] = {
    {10, '1'}, {11, '2'},  {12, '3'},  {13, '4'},  {14, '5'},  {15, '6'},  {16, '7'},  {17, '8'},
    {18, '9'}, {19, '0'},  {20, 0xBD}, {21, 0xBB}, {24, 'Q'},  {25, 'W'},  {26, 'E'},  {27, 'R'},
    {28, 'T'}, {29, 'Y'},  {30, 'U'},  {31, 'I'},  {32, 'O'},  {33, 'P'},  {34, 0xDB}, {35, 0xDD},
    {38, 'A'}, {39, 'S'},  {40, 'D'},  {41, 'F'},  {42, 'G'},  {43, 'H'},  {44, 'J'},  {45, 'K'},
    {46, 'L'}, {47, 0xBA}, {48, 0xDE}, {49, 0xC0}, {51, 0xDC}, {52, 'Z'},  {53, 'X'},  {54, 'C'},
    {55, 'V'}, {56, 'B'},  {57, 'N'},  {58, 'M'},  {59, 0xBC}, {60, 0xBE}, {61, 0xBF}, {94, 0xE2},
};

template <typename Table, typename Key>
std::int16_t Lookup(const Table& table, Key key) {
    for (const auto& [from, code] : table) {
        if (from == key) {
            return code;
        }
    }
    return 0;
}

// A letter or digit as Windows codes it: the upper-case ASCII letter or the digit.
std::int16_t LetterOrDigitOf(std::uint32_t character) {
    if (character >= 'a' && character <= 'z') {
        character -= 'a' - 'A';
    }
    if ((character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9')) {
        return static_cast<std::int16_t>(character);
    }
    return 0;
}

// A Latin-1 letter in lower case (Qt names the keys of letters by their upper case).
std::uint32_t LowerLatin1(std::uint32_t character) {
    const bool upper = character >= 0xC0 && character <= 0xDE && character != 0xD7;
    return upper ? character + 0x20 : character;
}

std::int16_t CharacterCodeOf(std::uint32_t character) {
    if (const auto code = LetterOrDigitOf(character); code != 0) {
        return code;
    }
    return Lookup(kBaseCharacters, LowerLatin1(character));
}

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
        return static_cast<std::int16_t>(0x70 + (qtKey - Qt::Key_F1));  // VK_F1 ... VK_F24
    }
    if (const auto code = Lookup(kNamedKeys, qtKey); code != 0) {
        return code;
    }
    return Lookup(kUsPunctuation, qtKey);
}

std::int16_t VirtualKeyOf(const KeyFacts& key) {
    if (key.keypad) {
        if (const auto code = KeypadKeyOf(key.qtKey); code != 0) {
            return code;
        }
    }
    if (const auto code = Lookup(kNamedKeys, key.qtKey); code != 0) {
        return code;
    }
    if (key.qtKey >= Qt::Key_F1 && key.qtKey <= Qt::Key_F24) {
        return VirtualKeyOf(key.qtKey);
    }
    // What the key types unshifted, then where it is; with neither known, what Qt says.
    std::int16_t code = key.baseKeysym ? CharacterCodeOf(*key.baseKeysym) : 0;
    if (code == 0 && !key.baseKeysym && key.qtKey > 0 && key.qtKey <= 0xFF) {
        code = LetterOrDigitOf(static_cast<std::uint32_t>(key.qtKey));
        if (code == 0 && key.qtKey >= 0xC0) {
            code = CharacterCodeOf(static_cast<std::uint32_t>(key.qtKey));
        }
    }
    if (code == 0) {
        code = Lookup(kPlaces, key.keycode);
    }
    if (code == 0) {
        code = Lookup(kUsPunctuation, key.qtKey);
    }
    if (code == 0 && key.typesCharacter) {
        code = kPacketKey;
    }
    return code;
}

int QtKeyOf(std::int16_t virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return virtualKey;
    }
    if (virtualKey >= 0x70 && virtualKey <= 0x87) {
        return Qt::Key_F1 + (virtualKey - 0x70);
    }
    if (virtualKey >= 0x60 && virtualKey <= 0x69) {
        return Qt::Key_0 + (virtualKey - 0x60);
    }
    for (const auto& [key, code] : kNamedKeys) {
        if (code == virtualKey) {
            return key;
        }
    }
    for (const auto& [key, code] : kUsPunctuation) {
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

KeyFacts KeyFactsOf(const QKeyEvent& event, KeyboardMap* map) {
    KeyFacts facts;
    facts.qtKey = event.key();
    facts.keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    facts.keycode = event.nativeScanCode();
    if (facts.keycode != 0 && map != nullptr) {
        facts.baseKeysym = map->BaseKeysym(facts.keycode, event.nativeVirtualKey());
    }
    facts.typesCharacter = !event.text().isEmpty();
    return facts;
}

std::optional<std::int16_t> KeyAsciiOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (held == Qt::ControlModifier && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        return static_cast<std::int16_t>(event.key() - Qt::Key_A + 1);
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const char32_t character = text.at(0).isHighSurrogate() && text.size() > 1
                                   ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                                   : text.at(0).unicode();
    const auto code = Cp1252CodeOf(character);
    if (!code) {
        return std::nullopt;
    }
    return static_cast<std::int16_t>(*code);
}

}  // namespace ruroviz::qt
