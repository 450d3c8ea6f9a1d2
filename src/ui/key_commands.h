#pragma once
// The keys the window handles itself, before any control sees them.

namespace velkari {

// How far the arrow keys move a local file's position.
inline constexpr int kSeekStepSeconds = 5;

enum class KeyCommand
{
    None,
    Connect,
    Disconnect,
    OpenUrl,
    OpenFile,
    Exit,
    Stations,
    SeekBack,   // Left: five seconds back in a local file
    SeekForward // Right: five seconds on
};
struct KeyDecision
{
    bool consumed = false;
    KeyCommand command = KeyCommand::None;
    bool operator==(const KeyDecision&) const = default;
};
// C, D, L, O, Q and S never reach a control; C, D and Q need Control (C and D then
// act when their menu items are enabled), L, O and S act with or without it.
KeyDecision FilterKey(int qtKey, bool control);

// What a key's decision does: a command of the window (only while its menu item
// is enabled, for Connect and Disconnect: the connection says which of the two
// it takes at each moment), or a seek in the playing file.
struct KeyAction
{
    int command = 0; // 0: none
    bool whenItemEnabled = false;
    int seekSeconds = 0;
    bool operator==(const KeyAction&) const = default;
};
KeyAction KeyActionOf(KeyCommand command);

} // namespace velkari
