/*
 * Turns the two addresses set at build time into QStrings.
 */
#include "ProgramSettings.h"

namespace rasto {

QString MakerWebHost() {
    return QString::fromUtf8(RASTO_WEB_HOST);
}

QString MakerEmail() {
    return QString::fromUtf8(RASTO_MAIL);
}

} // namespace rasto
