#pragma once

namespace scrivlet {

// Screen readers get every scroll area (the palette's list, the preview's text, the settings'
// panes) from our own accessible interface, one that answers a child index past its children
// with none. An accessibility client asks for a child by the index it counted a moment before,
// and a scroll bar that hid meanwhile (the palette's list grows shorter as the query is typed)
// takes one child away: Qt 6.4's own interface then reads past the end of its list and hands
// what it finds there on as a widget, and the program crashes. Ours tells the same children in
// the same order: the viewport, then each scroll bar and the corner while they are shown.
//
// For the whole program, from the first call on, before any window exists: an interface Qt made
// for a scroll area earlier is kept for that area's life. Later calls change nothing.
void installScrollAreaAccessible();

} // namespace scrivlet
