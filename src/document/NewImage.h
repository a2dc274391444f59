// Making a new picture as the New image dialog's OK does.
#pragma once

#include "raster/Bitmap.h"

#include <string>

namespace rasto {

struct PictureType {
    const char* Text;   // as the dialog lists it
    int EstimateBits;   // bits per pixel the memory estimate counts
    PixelFormat Format; // format of the new picture
};

// In the dialog's order; index 2's 8-bit picture gets the halftone palette despite its text.
inline constexpr PictureType kPictureTypes[5] = {
    {"2 kolory (1 Bit)", 1, PixelFormat::Bit1},
    {"16 kolorów (4 Bity)", 4, PixelFormat::Bit4},
    {"Odcienie szarości (8 Bitów)", 8, PixelFormat::Bit8},
    {"255 kolorów (16 Bitów)", 16, PixelFormat::Bit16},
    {"16,7 mln kolorów (24 Bity)", 24, PixelFormat::Bit24},
};

// A device-format picture filled with the colour, converted to the type's format.
Bitmap MakeNewPicture(int width, int height, int typeIndex, TColor background);

// "117.2 KB": width x bits x height / 8 / 1024, to one decimal with a point, half to even.
std::string MemoryEstimateText(int width, int height, int bits);

} // namespace rasto
