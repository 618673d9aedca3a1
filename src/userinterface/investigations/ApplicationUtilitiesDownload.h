#pragma once

#include <QString>

struct InvestigationSearch;
class InvestigationsDownloadDialog;

namespace ApplicationUtilities {

// Starts writing the files of the investigations that the search matches
// into the folder and returns at once: it shows a new progress window (not
// modal) and hands the task to the shared worker pool. The task reports to
// the window thread only (queued calls): the progress, "There are no
// investigations", the first file that could not be written, a failure that
// ended it (the window closes and the failure's message is shown), and at a
// complete end "The investigations have been downloaded" and the folder
// opened on the desktop. The window deletes itself once the task has ended.
//
// Window thread only. The returned window is for tests to watch; the caller
// owns nothing.
InvestigationsDownloadDialog* downloadInvestigations(const InvestigationSearch& search, const QString& location);

} // namespace ApplicationUtilities
