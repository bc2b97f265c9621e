#pragma once

#include "platform/Desktop.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeElement.h"
#include "platform/fake/FakeGlobalShortcuts.h"
#include "platform/fake/FakeKeyboard.h"
#include "platform/fake/FakeKeyboardHold.h"
#include "platform/fake/FakeWorkspace.h"

namespace scrivlet {

// One of each fake, and the Desktop made of them, for the logic built over the platform.
//
//     FakeDesktop fake;
//     fake.workspace.front = RunningApplication {"org.example.Editor", "Editor", 77, 5};
//     TextBridge bridge(fake.desktop());
struct FakeDesktop
{
    FakeGlobalShortcuts shortcuts;
    FakeKeyboard keyboard;
    FakeKeyboardHold keyboardHold;
    FakeClipboard clipboard;
    FakeWorkspace workspace;
    FakeAccessibility accessibility;

    Desktop desktop() { return Desktop {shortcuts, keyboard, keyboardHold, clipboard, workspace, accessibility}; }
};

} // namespace scrivlet
