/*
 * Asks CUPS for a printer's default resolution in dots per inch, and gives 0 when there is no CUPS
 * support, no such printer or no usable value.
 */
#include "PrinterResolution.h"

#ifdef RASTO_HAVE_CUPS
#include <cups/cups.h>
#endif

#include <cmath>

namespace rasto {

int PrinterResolution(const QString& printerName) {
#ifdef RASTO_HAVE_CUPS
    if (printerName.isEmpty()) return 0;
    const QByteArray name = printerName.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest) return 0;
    int dpi = 0;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* attr =
                cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            ipp_res_t units = IPP_RES_PER_INCH;
            int vertical = 0;
            // The horizontal value alone is returned; the vertical one is fetched because the call
            // needs a place to put it.
            const int horizontal = ippGetResolution(attr, 0, &vertical, &units);
            // 118 dots per centimetre become 299.72, rounded to 300.
            dpi = units == IPP_RES_PER_CM ? static_cast<int>(std::lround(horizontal * 2.54))
                                          : horizontal;
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return dpi > 0 ? dpi : 0;
#else
    (void)printerName;
    return 0;
#endif
}

} // namespace rasto
