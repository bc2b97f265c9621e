#pragma once

namespace scrivlet {

class OtherCopies;

// The installer's step at the start of launching, before any store or window exists: offers to
// move a copy that runs from a disk image or an AppImage into ~/Applications. True when this copy
// has moved and is quitting so the new one can start; the launch must stop then. Otherwise disk
// images still mounted that hold this same version are ejected in the background.
bool runInstallerAtLaunch(OtherCopies& otherCopies);

} // namespace scrivlet
