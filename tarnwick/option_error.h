// The text of a command-line error of boost::program_options.
#pragma once

#include <boost/program_options/errors.hpp>

#include <string>

namespace qel {

// The error's message with its placeholders ("%canonical_option%", ...)
// filled in one pass. Boost's own what() substitutes until no placeholder is
// left, so an option word holding one (--x%canonical_option%) never ends or
// comes out altered.
std::string OptionErrorText(const boost::program_options::error& e);

}  // namespace qel
