#pragma once
// The interface through which the compute driver writes a found design's
// listing and design log; the library's writer (design_writer.h) implements
// it and tests replace it.
#include <string>

#include "frame/records/design_parameters.h"
#include "frame/records/plot_label_table.h"

namespace orv {

// Writes a found design's listing and design log (and fills the plot labels)
// from the shared output design.
class DesignOutputWriter {
 public:
  virtual ~DesignOutputWriter() = default;
  // False, with the reason, when the output could not be written. A writer
  // that sees a host's interrupt pending stops, writes nothing and returns
  // false, leaving the interrupt pending for the driver. std::bad_alloc
  // passes through.
  virtual bool Write(const DesignParameters& parameters, PlotLabelTable labels,
                     std::string& failureText) const = 0;
  // Whether the output can go where the parameters send it, tried before
  // the search and leaving no trace: false, with the reason, when it cannot.
  // A writer that writes no file accepts every request.
  virtual bool CanWrite(const DesignParameters& /*parameters*/,
                        std::string& /*failureText*/) const {
    return true;
  }
};

// The writer the driver uses: the library's unless replaced (null restores it).
const DesignOutputWriter& CurrentDesignOutputWriter();
void SetDesignOutputWriter(const DesignOutputWriter* writer);

constexpr char kWritingInterrupted[] =
    "Interrupted while the design was being written: nothing was written";

}  // namespace orv
