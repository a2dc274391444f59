// The pictures of the JPEG optimizer's example animation: a 32 x 32 example picture and the two
// image lists made from it. These are placeholders drawn in code until the program's own drawn
// pictures replace them; whatever replaces them keeps the sizes and frame counts below.
#pragma once

#include <QImage>
#include <vector>

namespace rasto {

inline constexpr int kExampleSide = 32;
inline constexpr int kNormalFrameCount = 22;
inline constexpr int kProgresFrameCount = 10;

// The complete example picture (also the first picture of the example image).
QImage PlaceholderExamplePicture();

// Baseline decoding: frame 0 is the whole picture, each following frame shows less of it from
// the bottom (the rest blank), frame 21 only its top line.
std::vector<QImage> PlaceholderNormalFrames();

// Progressive decoding: frames 0 to 5 the sharp picture, 6 to 9 blurred and blocky versions of
// it, coarse first, each finer than the one before.
std::vector<QImage> PlaceholderProgresFrames();

} // namespace rasto
