/*
 * Creates one generator on first use; later calls share its Seed.
 */
#include "Numeric.h"

namespace rasto {

RandomGenerator& ProgramRandom() {
    static RandomGenerator generator;
    return generator;
}

} // namespace rasto
