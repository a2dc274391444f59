#include "raster/Bitmap.h"
#include "raster/Error.h"
#include "raster/Palettes.h"

#include <gtest/gtest.h>

using namespace rasto;

TEST(BmpTest, Placeholder) { SUCCEED(); }
