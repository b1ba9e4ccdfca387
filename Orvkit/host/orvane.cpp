// orvane: runs one design request file through the design library the way
// the statistics system does: it loads the shared library by path, calls its
// exports and reports where the answer and the design log went.
//
//   orvane REQUEST ANSWER [--report-mode N] [--log-option N] [--library PATH]
//   orvane --crossover REQUEST OUTPUT [--library PATH]
//
// The crossover mode (host/crossover_mode.h) evaluates the design of a
// crossover request file or searches one.
//
// The first Ctrl-C asks the running search to close (it stops and keeps its
// best design, and no later stage runs) or ends the writing of a found
// design; a second one, half a second or more later, ends the program, as
// every other signal that ends a program does. SIGXFSZ (a file past
// `ulimit -f`) is ignored: the write fails and the call ends with its status.
// The library's temporary answer file is removed on every way out.
// Exit status 0 when the design call returned 800, 1 otherwise, 2 on a usage
// or loading error.
#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>

#include <stdio_ext.h>
#include <time.h>

#include "frame/api/exports.h"
#include "frame/request/escaped_text.h"
#include "host/crossover_mode.h"

#ifndef ORVANE_DEFAULT_LIBRARY
#define ORVANE_DEFAULT_LIBRARY "libOrvkit.so"
#endif

namespace {

// Every export is called through a pointer of its own declared type.
using StavRelCallFn = decltype(&Orvane_StavRelCall);
using LogOptionFn = decltype(&Orvane_logOption);
using ReportModeFn = decltype(&Orvane_reportMode);
using SignalSafeFn = decltype(&Orvane_requestClose);
using TakeInterruptFn = decltype(&Orvane_takeInterrupt);
using RecountInterruptedFn = decltype(&Orvane_recountInterrupted);
static_assert(std::is_same<SignalSafeFn, decltype(&Orvane_removeTemporaryFiles)>::value,
              "both signal-safe exports take and return nothing");

// The two settings exports take the library's enumerations; their exported
// names carry the parameter type.
constexpr char kLogOptionSymbol[] = "_Z16Orvane_logOption10ELogOption";
constexpr char kReportModeSymbol[] = "_Z17Orvane_reportMode11EReportMode";

volatile std::sig_atomic_t g_Interrupts = 0;
SignalSafeFn g_RequestClose = nullptr;
SignalSafeFn g_RemoveTemporaryFiles = nullptr;
timespec g_FirstInterrupt{};

// A repeat this soon after the first Ctrl-C is the same one delivered twice
// (timeout signals both the program and its process group).
constexpr long long kRepeatWindowNs = 500000000;

long long NanosecondsSince(const timespec& then) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - then.tv_sec) * 1000000000LL + (now.tv_nsec - then.tv_nsec);
}

// Ends the program by the signal's own default action, once the library's
// temporary answer file is gone.
void EndBySignal(int signal) {
  if (g_RemoveTemporaryFiles) g_RemoveTemporaryFiles();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void OnInterrupt(int signal) {
  if (g_Interrupts == 0) {
    clock_gettime(CLOCK_MONOTONIC, &g_FirstInterrupt);
    g_Interrupts = 1;
    if (g_RequestClose) g_RequestClose();
    return;
  }
  if (NanosecondsSince(g_FirstInterrupt) < kRepeatWindowNs) return;
  EndBySignal(signal);
}

void InstallHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Every signal whose default action ends the program, SIGINT and SIGXFSZ
// aside, removes the temporary answer first (SIGKILL and SIGSTOP cannot be
// caught).
void InstallEndingHandlers() {
  for (int signal : {SIGHUP, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
                     SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL,
                     SIGSYS})
    InstallHandler(signal, EndBySignal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) InstallHandler(signal, EndBySignal);
  InstallHandler(SIGXFSZ, SIG_IGN);
}

// What became of the run after a Ctrl-C. kept: the design (or the
// efficiency factors) went out; writingEnded: the Ctrl-C ended the writing of
// a found design (409); recountEnded: it came after the search and ended only
// the design log's recount; late: nothing of the call took it (it came while
// the answer or the efficiency factors were being written).
const char* InterruptOutcome(bool kept, bool writingEnded, bool recountEnded, bool late, bool evaluation) {
  if (writingEnded) return "the design was found but not written (no log, no listing)";
  if (kept && recountEnded) {
    return "the search had already ended; the Ctrl-C stopped only the design log's recount of the "
           "efficiency factor (the log gives the search's figure); its design was written";
  }
  if (evaluation) {
    if (kept) return "the evaluation had already ended; its efficiency factors were written";
    return late ? "the evaluation ended without efficiency factors"
                : "the evaluation was stopped before it ended; nothing was written";
  }
  if (!kept) return "the run ended without a design";
  return late ? "the search had already ended; its design was written" : "the search kept its best design";
}

void Usage() {
  std::fprintf(stderr,
               "usage: orvane REQUEST ANSWER [--report-mode N] [--log-option N] "
               "[--library PATH]\n"
               "       orvane --crossover REQUEST OUTPUT [--library PATH]\n"
               "  REQUEST      design request file\n"
               "  ANSWER       answer file to write\n"
               "  --report-mode N  1 = compact answer layout (default 0)\n"
               "  --log-option N   1 (or 4) = echo the library's log on standard output;\n"
               "                   0 or any other value = no echo (the default)\n"
               "  --library PATH   the design library to load\n"
               "  --crossover      REQUEST is a crossover request: its design is evaluated,\n"
               "                   or without one a design is searched; OUTPUT receives the\n"
               "                   efficiency factors or the design\n");
}

// Names what is wrong with the command line, then shows the usage; the exit
// status of a usage error.
int BadUsage(const std::string& what) {
  std::fprintf(stderr, "orvane: %s\n", what.c_str());
  Usage();
  return 2;
}

// An argument as typed, in quotes, its unprintable bytes shown as \xNN.
std::string Quoted(const char* argument) { return "'" + orv::EscapedText(argument) + "'"; }

bool ParseInt(const char* text, int& value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// Where the design log goes: the request's design-logpath word, else the
// library's default in the working directory.
std::string DesignLogPath(const char* requestPath) {
  std::ifstream in(requestPath);
  std::string line, path = "Design.log";
  const std::string keyword = "design-logpath";
  while (std::getline(in, line)) {
    // The keyword is a whole word, as the library reads it.
    if (line.compare(0, keyword.size(), keyword) != 0) continue;
    if (line.size() > keyword.size() && line[keyword.size()] != ' ' &&
        line[keyword.size()] != '\t') {
      continue;
    }
    std::istringstream words(line.substr(keyword.size()));
    std::string word;
    if (words >> word) path = word;
  }
  return path;
}

template <typename Fn>
Fn Lookup(void* library, const char* name) {
  return reinterpret_cast<Fn>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering leaves in the buffer only what follows the last line end:
  // text pending after the design call is a line the library left open.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  const char* request = nullptr;
  const char* answer = nullptr;
  std::string libraryPath = ORVANE_DEFAULT_LIBRARY;
  int reportMode = 0, logOption = -1;
  bool crossover = false;
  std::string blockOption;  // the first option of block requests given
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool takesValue = arg == "--report-mode" || arg == "--log-option" || arg == "--library";
    if (takesValue && i + 1 == argc) return BadUsage(arg + " needs a value");
    if (arg == "--crossover") {
      crossover = true;
    } else if (arg == "--report-mode" || arg == "--log-option") {
      if (blockOption.empty()) blockOption = arg;
      if (!ParseInt(argv[++i], arg == "--report-mode" ? reportMode : logOption))
        return BadUsage(arg + " needs a whole number, not " + Quoted(argv[i]));
    } else if (arg == "--library") {
      libraryPath = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      return BadUsage("unknown option " + Quoted(argv[i]));
    } else if (!request) {
      request = argv[i];
    } else if (!answer) {
      answer = argv[i];
    } else {
      return BadUsage("unexpected argument " + Quoted(argv[i]) + " after REQUEST and ANSWER");
    }
  }
  if (!request || !answer)
    return BadUsage(crossover ? "--crossover needs REQUEST and OUTPUT" : "REQUEST and ANSWER are both needed");
  if (crossover && !blockOption.empty()) return BadUsage(blockOption + " does not apply with --crossover");

  // A bare file name is a path in the working directory, not a name for the
  // loader to look up in the system's library folders.
  if (libraryPath.find('/') == std::string::npos) libraryPath = "./" + libraryPath;
  void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "orvane: cannot load %s: %s\n", libraryPath.c_str(), dlerror());
    return 2;
  }
  auto takeInterrupt = Lookup<TakeInterruptFn>(library, "Orvane_takeInterrupt");
  if (crossover) {
    g_RequestClose = Lookup<SignalSafeFn>(library, "Orvane_requestClose");
    // The probe files of the output and the report go with a signal too.
    g_RemoveTemporaryFiles = Lookup<SignalSafeFn>(library, "Orvane_removeTemporaryFiles");
    InstallHandler(SIGINT, OnInterrupt);
    InstallEndingHandlers();
    bool evaluation = false;
    const int status = orv::RunCrossoverMode(library, request, answer, &evaluation);
    const bool late = takeInterrupt && takeInterrupt() != 0;
    if (g_Interrupts > 0)
      std::printf("interrupted: %s\n", InterruptOutcome(status == 0, false, false, late, evaluation));
    return status;
  }
  auto stavRelCall = Lookup<StavRelCallFn>(library, "Orvane_StavRelCall");
  auto setLogOption = Lookup<LogOptionFn>(library, kLogOptionSymbol);
  auto setReportMode = Lookup<ReportModeFn>(library, kReportModeSymbol);
  g_RequestClose = Lookup<SignalSafeFn>(library, "Orvane_requestClose");
  g_RemoveTemporaryFiles = Lookup<SignalSafeFn>(library, "Orvane_removeTemporaryFiles");
  if (!stavRelCall || !setLogOption || !setReportMode || !g_RequestClose ||
      !g_RemoveTemporaryFiles || !takeInterrupt) {
    std::fprintf(stderr, "orvane: %s lacks the design library's exports\n", libraryPath.c_str());
    return 2;
  }

  InstallHandler(SIGINT, OnInterrupt);
  InstallEndingHandlers();

  if (logOption >= 0) setLogOption(static_cast<ELogOption>(logOption));
  setReportMode(static_cast<EReportMode>(reportMode));
  // Read before the call: the answer may replace the request.
  const std::string designLog = DesignLogPath(request);
  const int status = stavRelCall(request, answer);
  const int reason = errno;  // the system's reason of a 404 or 405
  const bool late = takeInterrupt() != 0;
  // A library built before this export cannot tell: its Ctrl-C reads as the search's.
  auto recountInterrupted = Lookup<RecountInterruptedFn>(library, "Orvane_recountInterrupted");
  const bool recountEnded = recountInterrupted && recountInterrupted() != 0;
  if (__fpending(stdout) > 0) std::putchar('\n');
  std::fflush(stdout);

  std::printf("status: %d%s\n", status, status == 800 ? " (design generated)" : "");
  if (status == 404) {
    std::printf("request %s could not be read: %s; no answer written\n", request,
                std::strerror(reason));
  } else if (status == 405) {
    std::printf("answer %s could not be created or written: %s\n", answer, std::strerror(reason));
  } else {
    std::printf("answer: %s\n", answer);
  }
  if (status == 800) std::printf("design log: %s\n", designLog.c_str());
  // The answer holds only the status; the library's echo gives the reason of
  // a refusal. A run without a design (30: no design found, stopped, the time
  // ran out, refused by the parameter check, the log not written) has said
  // why on standard error already, as has a design log refused before the
  // search (410); 409 is a Ctrl-C's.
  const bool echoed = logOption == 1 || logOption == 4;
  const bool saidWhy = status == 30 || status == 409 || status == 410;
  if (status != 800 && status != 404 && status != 405 && !saidWhy && !echoed) {
    std::printf("run again with --log-option 1 to see why the request was refused\n");
  }
  // A Ctrl-C during the search stops it (the design found so far is kept),
  // one during the writing ends it (409), one while the answer is written
  // changes nothing, and a design found may still fail to be written: only
  // status 800 means a design was kept.
  if (g_Interrupts > 0)
    std::printf("interrupted: %s\n", InterruptOutcome(status == 800, status == 409, recountEnded, late, false));
  return status == 800 ? 0 : 1;
}
