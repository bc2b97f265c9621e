#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace scrivlet::XcbConnection {

// Qt's own connection to the X server, or none when the program does not run on X11 (for
// example under the offscreen platform). All our X requests go through it, so that key events
// of our grabs arrive in Qt's event stream.
xcb_connection_t* connection();
xcb_window_t rootWindow();

// The atom of `name`, interned once and remembered; XCB_ATOM_NONE without a connection.
xcb_atom_t atom(const char* name);

// A pending property read: send several, then collect them, for one round trip.
struct PropertyRequest
{
    xcb_get_property_cookie_t cookie;
};
PropertyRequest requestProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// The property's bytes; none when the window or the property is missing.
std::optional<QByteArray> takeProperty(PropertyRequest request);
// The first 32-bit value of a property.
std::optional<std::uint32_t> takeCardinal(PropertyRequest request);

// Whether two windows were made by the same client: windows of one connection share the bits
// outside the server's resource id mask, whichever of its windows (often a hidden one) it uses.
bool sameClient(xcb_window_t first, xcb_window_t second);
// Whether `window` was made on Qt's own connection.
bool isOwnWindow(xcb_window_t window);

// Sends nothing itself; waits until the server has handled every request sent so far.
void sync();

// Holds off every other client's requests until the matching `ungrabServer`, so that what this
// program asks and does in between happens with nothing of theirs in the middle. The grabs nest:
// the server is let go with the outermost one.
void grabServer();
void ungrabServer();

// Whether the keyboard focus is in `window`: on it, or on a window inside it (a toolkit may give
// the focus to a child of its top-level window).
bool focusIsIn(xcb_window_t window);

// The number of the first event of the extension called `name` (the events it sends count up
// from it), or 0 when the server lacks it.
std::uint8_t firstEventOf(const char* name);

} // namespace scrivlet::XcbConnection
