/*
 * Turns one process command line into one engine run and its exit code. RunBatch takes out the
 * program name, acts on the options, settles the data space sizes, enters the folder and loads the
 * engine library before it hands over what is left of the command. RunServer then runs the engine
 * between adding and deleting the tray icon, reading quiet mode and sizes from g_batch, so
 * RunBatch must have filled that first. Apart from a registry failure, a step that fails before
 * the engine runs shows a warning and ends the run with its own code.
 */
#include "batch_front_end.h"

#include "clipboard_text.h"
#include "command_options.h"
#include "platform/message_box.h"
#include "platform/temp_folder.h"
#include "platform/tray_icon.h"
#include "registry_settings.h"
#include "server_binding.h"
#include "temp_files.h"

namespace stav {

namespace {

BatchState g_batch;

const char kBatchCaption[] = "Stavrel Batch Server";
const char kServerCaption[] = "Stavrel Server";
const char kTrayTip[] = "Stavrel Batch Process";
constexpr unsigned kWarningStyle =
    platform::MB_TOPMOST | platform::MB_SETFOREGROUND | platform::MB_ICONWARNING;

void Warn(const char* caption, const std::string& text) {
  platform::ShowMessageBox(caption, text, kWarningStyle);
}

const char* ClipboardMessage(int status) {
  switch (status) {
    case -1: return "\nCannot allocate sufficient memory to copy Clipboard\n";
    case -2: return "\nNo valid text on Clipboard\n";
    default: return "\nError copying Clipboard\n";
  }
}

// The two temporary files of the clipboard mode; removed when the run ends.
struct ClipboardFiles {
  // Both names stay empty in a run without /C, and the destructor then removes nothing.
  std::string input, output;
  ~ClipboardFiles() {
    if (!input.empty()) platform::RemoveFile(input);
    if (!output.empty()) platform::RemoveFile(output);
  }
};

// /C: the clipboard's text goes into a new input file, and the command
// becomes "<input> <output> <text after /C>". Returns 0 or an exit code.
int BuildClipboardCommand(std::string& command, size_t optionAt, ClipboardFiles* files) {
  std::string text;
  const int status = ReadClipboardText(&text);
  if (status != 0) {
    Warn(kBatchCaption, ClipboardMessage(status));
    return kExitClipboard;
  }
  // The names go straight into the caller's struct, so when the second file cannot be made, the
  // caller's return still removes the first.
  if (MakeTempFile("S5B", &files->input) < 0 || MakeTempFile("S5B", &files->output) < 0) {
    Warn(kBatchCaption, "\nCannot create a temporary file\n");
    return kExitTempFiles;
  }
  // The text up to its terminating NUL, and the NUL.
  const std::string inputBytes = std::string(text.c_str()) + '\0';
  if (!platform::WriteWholeFile(files->input, inputBytes)) {
    Warn(kBatchCaption, "\nCannot write the temporary file " + files->input + "\n");
    return kExitTempFiles;
  }
  // Text before /C is dropped. The scan's bound keeps optionAt + 2 within the length, so a command
  // ending in /C gives an empty tail, not an exception.
  command = files->input + " " + files->output + " " + command.substr(optionAt + 2);
  return 0;
}

}  // namespace

const BatchState& CurrentBatchState() { return g_batch; }

int ExitCodeOfResult(int result) {
  return result >= 0 && result <= 255 ? result : kExitResultOutOfRange;
}

int RunServer(int mode) {
  if (!g_batch.quietMode) platform::AddTrayIcon(0, kTrayTip);
  int result = 3, extra = 0;
  ServerRun(g_batch.dataSpaceSizes, 1, &mode, &result, &extra);
  if (!g_batch.quietMode) platform::DeleteTrayIcon(0);
  return result;
}

int RunBatch(const std::string& commandLine) {
  g_batch = BatchState();
  std::string command = SkipProgramName(commandLine);
  ClipboardFiles files;
  bool clipboardMode = false;

  // The scan ends at /C: what follows it stays in the command.
  const size_t scanLength = command.size();
  // Written as j + 1 because size() - 1 would wrap round for an empty command.
  for (size_t j = 0; j + 1 < scanLength; ++j) {
    if (IsOptionAt(command, j, 'C')) {
      const int failed = BuildClipboardCommand(command, j, &files);
      if (failed) return failed;
      clipboardMode = true;
      break;
    }
    if (IsOptionAt(command, j, 'Q')) {
      g_batch.quietMode = 1;
      // Blanked rather than erased, so scanLength and the positions still to be scanned stay
      // right.
      command[j] = command[j + 1] = ' ';
    }
  }

  // Not fatal, and shown in quiet mode too: the run goes on, with size 1 wherever a read below
  // fails.
  if (InitRegistryFunctions(kComponentServer) != 0)
    platform::ShowMessageBox(kBatchCaption, "Cannot Initialise Registry Functions", platform::MB_OK);
  int sizes[3];
  const char* const names[3] = {"DataSpaceReal", "DataSpaceInt", "DataSpaceChar"};
  for (int i = 0; i < 3; ++i) {
    sizes[i] = 1;
    if (ReadRegistryInt("Options", names[i], 1, &sizes[i]) != 0 || sizes[i] <= 0) sizes[i] = 1;
  }

  // A clipboard command cannot be empty here, since it already holds the two file names.
  if (command.empty()) {
    Warn(kBatchCaption, "\nPlease specify a command line\n");
    return kExitNoCommand;
  }
  g_batch.dataSpaceSizes[0] = ParseDataSpaceOption(command, sizes[0]);
  g_batch.dataSpaceSizes[1] = sizes[1];
  g_batch.dataSpaceSizes[2] = sizes[2];

  std::string folder;
  if (ApplyDirectoryOption(command, &folder) == DirectoryOption::Failed) {
    Warn(kBatchCaption, "\nCannot change the current folder to " + folder + "\n");
    return kExitFolder;
  }

  const std::string loadError = LoadServerLibrary(1);
  if (!loadError.empty()) {
    Warn(kServerCaption, loadError);
    return kExitEngineNotLoaded;
  }
  ServerSetCommand(command.c_str());
  const int exitCode = ExitCodeOfResult(RunServer(0));
  ShutdownServer();

  // The user's clipboard is replaced only by output the engine wrote.
  if (clipboardMode) CopyFileToClipboard(files.output);
  // The temporary files are removed on this return, after the copy has read the output.
  return exitCode;
}

}  // namespace stav
