/*
 * Opens the file dialog and waits for it, unless an answer was set beforehand. One static Scripted
 * holds that answer and the last request. setNextAnswer arms it; the next chooseFile records its
 * request, disarms it and returns the answer, so the call after that shows the dialog.
 */
#include "ui/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace scrivlet::FileChooser {

namespace {

struct Scripted
{
    // Kept apart from answer, because an armed empty answer stands for a cancelled dialog.
    bool armed = false;
    std::optional<QString> answer;
    std::optional<Request> lastRequest;
};

Scripted& scripted()
{
    static Scripted instance;
    return instance;
}

} // namespace

QString startFolder()
{
    // Where files the user fetched land, never the folder the program happened to start in.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt can name a Downloads folder that does not exist, so its presence is checked.
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

std::optional<QString> chooseFile(QWidget* parent, const Request& request)
{
    Scripted& test = scripted();
    test.lastRequest = request;
    if (test.armed) {
        test.armed = false;
        return std::exchange(test.answer, std::nullopt);
    }
    QFileDialog dialog(parent, request.title, startFolder());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(request.nameFilter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void setNextAnswer(std::optional<QString> answer)
{
    scripted().armed = true;
    scripted().answer = std::move(answer);
}

std::optional<Request> lastRequest()
{
    return scripted().lastRequest;
}

} // namespace scrivlet::FileChooser
