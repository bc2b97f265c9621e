#pragma once

class QWidget;

namespace scrivlet {

// Tells screen readers that a caption heads what follows it (a group of a list): they announce it
// with the heading role, by its accessible name, else its text.
void markAsHeading(QWidget* caption);

} // namespace scrivlet
