#pragma once

#include <QByteArrayView>
#include <QString>

namespace scrivlet {

// The text to show for an HTTP error response: the message a JSON error body carries in one of
// the usual places; for a web page, its title (or nothing); else the start of the body as text.
// Never fails; may be empty.
QString errorMessage(QByteArrayView body);

} // namespace scrivlet
