#pragma once

#include "core/AtomicFile.h"
#include "platform/Clock.h"

#include <QList>
#include <QString>

#include <functional>

#include <nlohmann/json.hpp>

namespace scrivlet {

// Splits the JSON array `text` into the texts of its elements, in order, and hands each to
// `element` until it answers false. False when `text` is not one array (an element's own text is
// checked only by whoever parses it) or `element` answered false.
bool forEachArrayElement(QByteArrayView text, const std::function<bool(QByteArrayView)>& element);

// A file holding one compact JSON array, rewritten whole on every change: written atomically with
// mode 0600 from creation, removed when the list is empty.
//
// A file that exists but cannot be read as the caller's list (not JSON, not a regular file, far too
// large) makes the store start empty. So that the first save does not overwrite (or, for an empty
// list, remove) what the user had, that save first renames the unreadable file to
// "<name>.unreadable-<UTC time>". Temporary files a killed write left beside the file are removed
// when it is opened.
class StoredListFile
{
public:
    StoredListFile(QString path, const Clock& clock);

    QString path() const { return m_path; }

    // Hands each element of the array in the file to `take`, one at a time, in order: nothing when
    // there is no file. False when the file cannot be read or holds no array, or `take` answered
    // false (the file is then kept for the next save to set aside). Only one element is ever held
    // as parsed JSON, so reading a large file costs about the file and what `take` keeps of it.
    bool readElements(const std::function<bool(const nlohmann::json&)>& take);
    // The caller could not read an element of the array it was given.
    void markUnreadable() { m_keepAside = true; }

    // Writes `array`, or removes the file when it is empty. A failure leaves the old file as it was
    // and comes back (so does a failure to set an unreadable file aside): the old list would be
    // read again at the next start.
    std::optional<FileWriteError> write(const nlohmann::json& array);

    // The list in the file, each element read by `read` (which answers an Expected); an empty list
    // when there is no file; none when the file or any one element cannot be read.
    template <typename Item, typename Read> std::optional<QList<Item>> readList(Read read)
    {
        QList<Item> items;
        const bool readable = readElements([&](const nlohmann::json& element) {
            auto item = read(element);
            if (!item)
                return false;
            items.append(std::move(*item));
            return true;
        });
        if (!readable)
            return std::nullopt;
        return items;
    }

    template <typename Item, typename Write>
    std::optional<FileWriteError> writeList(const QList<Item>& items, Write write)
    {
        nlohmann::json array = nlohmann::json::array();
        for (const Item& item : items)
            array.push_back(write(item));
        return this->write(array);
    }

    // Removes every copy of an unreadable file that this store (in this run or an earlier one)
    // set aside, as clearing everything does. The first copy that could not be removed comes back.
    std::optional<FileWriteError> removeSetAsideCopies();

    // Where an unreadable file was moved, or empty.
    QString setAsidePath() const { return m_setAsidePath; }

private:
    std::optional<FileWriteError> keepUnreadableFileAside();

    QString m_path;
    const Clock& m_clock;
    bool m_keepAside = false;
    QString m_setAsidePath;
};

} // namespace scrivlet
