#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace scrivlet {

// The one way a view asks the user for a file to open. It shows the desktop's file chooser, modal
// over `parent`; a test sets the next answer instead, and then no chooser opens.
namespace FileChooser {

struct Request
{
    QString title;
    // Qt's name filter, "GGUF model (*.gguf)".
    QString nameFilter;
};

// The folder the chooser opens in: the Downloads folder when there is one, else the home folder.
QString startFolder();

// The chosen file's absolute path; none when the user cancelled. Name filters match in any letter
// case ("*.gguf" takes "Model.GGUF" too).
std::optional<QString> chooseFile(QWidget* parent, const Request& request);

// Tests: the next chooseFile returns `answer` (none: as if cancelled) without showing anything,
// and records its request.
void setNextAnswer(std::optional<QString> answer);
// The request of the last answered call, for tests.
std::optional<Request> lastRequest();

} // namespace FileChooser
} // namespace scrivlet
