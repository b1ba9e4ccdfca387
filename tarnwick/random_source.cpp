/*
 * Draws integers, reals and factor levels from the caller's generator, whose state moves on with
 * the draws, so the order of calls decides the values.
 */
#include "random_source.h"

#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

namespace qel {

int UniformInt(Generator& generator, int a, int b) {
  return boost::random::uniform_int_distribution<int>(a, b)(generator);
}

double UniformReal(Generator& generator, double a, double b) {
  return boost::random::uniform_real_distribution<double>(a, b)(generator);
}

double LevelValue(int k, int levelCount, double min, double max) {
  // Needs levelCount of at least 2, as 1 would give 0/0. The quotient is taken first: level 1 of 3
  // on [0, 10] is 0.5 x 10 = 5.
  return min + (static_cast<double>(k) / (levelCount - 1)) * (max - min);
}

double RandomLevel(Generator& generator, int levelCount, double min, double max) {
  if (levelCount < 1) return min + (max - min) * UniformReal(generator, 0.0, 1.0);
  return LevelValue(UniformInt(generator, 0, levelCount - 1), levelCount, min, max);
}

}  // namespace qel
