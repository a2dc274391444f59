// The maker's addresses, fixed when the program is built (CMake cache variables RASTO_WEB_HOST
// and RASTO_MAIL): the about box's links and the hint window's footer are made from them.
#pragma once

#include <QString>

namespace rasto {

// Host name only ("rasto.example.org"); the web page is https://<host>/.
QString MakerWebHost();
// The address a new mail message goes to.
QString MakerEmail();

} // namespace rasto
