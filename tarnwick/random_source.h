// The optimiser's random source: one MT19937 with boost's uniform integer and
// real distributions, whose exact algorithms the designs depend on.
#pragma once

#include <boost/random/mersenne_twister.hpp>

namespace qel {

using Generator = boost::random::mt19937;

constexpr unsigned kGeneratorSeed = 5489u;

// Uniform integer in [a, b]; a == b consumes no draw.
int UniformInt(Generator& generator, int a, int b);

// Uniform real in [a, b).
double UniformReal(Generator& generator, double a, double b);

// Level k of a factor with L equally spaced levels from min to max.
double LevelValue(int k, int levelCount, double min, double max);

// One random factor value: a real in [min, max) when levelCount < 1
// (continuous), otherwise one of its levelCount levels.
double RandomLevel(Generator& generator, int levelCount, double min, double max);

}  // namespace qel
