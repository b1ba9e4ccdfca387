#pragma once
// Whether a file can be appended to, found before a long run that appends to
// it at its end, without leaving a trace: an existing file is opened for
// appending and closed unwritten; where none exists, a probe file is created
// in its folder and removed at once (one of the process's pending files, so a
// host's signal handler removes it too), as the answer's folder is tried.
#include <string>

namespace orv {

struct AppendProbe {
  int error = 0;         // errno of the refusal; 0 when the file can be appended to
  std::string refused;   // the file that refused, or the folder
  bool folder = false;   // refused names the folder the file would be created in
};

AppendProbe ProbeAppend(const std::string& path);

// The probe's refusal as a message, with the system's reason (strerror):
// "<name> cannot be created in the folder <folder>: <reason>" or "<name>
// cannot be opened for <use>: <reason>"; empty when nothing refused.
std::string ProbeRefusalText(const AppendProbe& probe, const std::string& name, const char* use);

}  // namespace orv
