#pragma once

class QListView;

namespace Utilities {

// The look and selection of every list of templates (the template chooser,
// the settings page's templates tab): several rows selected at once, each
// plain click toggling its row, a line under each row and the selected rows
// in light blue. Window thread only.
void prepareTemplateList(QListView* view);

} // namespace Utilities
