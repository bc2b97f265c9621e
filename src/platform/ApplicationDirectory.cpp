#include "platform/ApplicationDirectory.h"

#include "platform/linux/LinuxApplicationDirectory.h"

namespace scrivlet {

ApplicationDirectory& ApplicationDirectory::standard()
{
    static LinuxApplicationDirectory directory;
    return directory;
}

} // namespace scrivlet
