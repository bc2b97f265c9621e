#include "ui/FileChooser.h"

#include <QFileDialog>

namespace scrivlet::FileChooser {

namespace {

struct Scripted
{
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

std::optional<QString> chooseFile(QWidget* parent, const Request& request)
{
    Scripted& test = scripted();
    test.lastRequest = request;
    if (test.armed) {
        test.armed = false;
        return std::exchange(test.answer, std::nullopt);
    }
    QFileDialog dialog(parent, request.title);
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
