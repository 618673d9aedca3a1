#pragma once

// Fills WindowOpeners::current() with the real windows of the visits, the
// investigations and the profile report. The patients page sits below those
// families and reaches them only through the openers, so the window that
// hosts the page installs them, once per process. Window thread only.
namespace FamilyWindowOpeners {

void install();

} // namespace FamilyWindowOpeners
