// The resolution an installed printer prints at by default, in dots per inch, as its print
// queue reports it; 0 when it cannot be learnt (no such queue, no print service, or a build
// without the print service's library). Qt's printer gives its own fixed figure instead, which
// would put several picture pixels on one printer dot or the other way round.
#pragma once

#include <QString>

namespace rasto {

int PrinterResolution(const QString& printerName);

} // namespace rasto
