// A stand-in for the engine library StavServer, for the tests. It logs every
// call to the file named by STAV_TEST_ENGINE_LOG and, inside exp_S5QMMP:
// - calls the callbacks listed in STAV_TEST_ENGINE_CALLBACKS, items separated
//   by ';':  post:<target>:<message>:<wParam>:<lParam>:<postToSelf>
//            copy:<target>:<dwData>:<text>      (text sent with its NUL)
//            notify:<value>
//            viewer:<mode>:<arg>:<args>
//            ask:<buttons>:<icon>:<caption>:<message>
//   logging each callback's result;
// - with STAV_TEST_ENGINE_COPY set, reads the file named by the command's
//   first token (logging its size) and writes "output of <content>" (its
//   final NUL dropped) to the file named by its second token;
// - sets the result to STAV_TEST_ENGINE_RESULT when that is set.
// Built a second time without exp_S5QWSO.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
typedef void (*PostFn)(int, int, unsigned, int, int, int);
typedef void (*CopyFn)(int, int, void*, int);
typedef int (*NotifyFn)(std::intptr_t);
typedef int (*ViewerFn)(int, int, const char*);
typedef int (*AskFn)(const char*, const char*, int, int);
}

namespace {

PostFn g_post;
CopyFn g_copy;
NotifyFn g_notify;
ViewerFn g_viewer;
AskFn g_ask;
std::string g_command;

void Log(const std::string& line) {
  const char* file = std::getenv("STAV_TEST_ENGINE_LOG");
  if (!file) return;
  std::ofstream out(file, std::ios::app);
  out << line << "\n";
}

std::vector<std::string> Split(const std::string& text, char separator, size_t maxParts) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < maxParts) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) break;
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

int Int(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? std::atoi(parts[i].c_str()) : 0;
}

std::string Part(const std::vector<std::string>& parts, size_t i) {
  return i < parts.size() ? parts[i] : std::string();
}

void RunCallbacks() {
  const char* script = std::getenv("STAV_TEST_ENGINE_CALLBACKS");
  if (!script || !*script) return;
  for (const std::string& item : Split(script, ';', 100)) {
    const std::string kind = item.substr(0, item.find(':'));
    if (kind == "post") {
      const auto p = Split(item, ':', 7);
      g_post(0, Int(p, 1), static_cast<unsigned>(std::strtoul(Part(p, 2).c_str(), nullptr, 0)),
             Int(p, 3), Int(p, 4), Int(p, 5));
      Log("post done");
    } else if (kind == "copy") {
      const auto p = Split(item, ':', 4);
      std::string text = Part(p, 3);
      g_copy(Int(p, 1), Int(p, 2), &text[0], static_cast<int>(text.size() + 1));
      Log("copy done");
    } else if (kind == "notify") {
      const auto p = Split(item, ':', 2);
      Log("notify -> " + std::to_string(g_notify(Int(p, 1))));
    } else if (kind == "viewer") {
      const auto p = Split(item, ':', 4);
      Log("viewer -> " + std::to_string(g_viewer(Int(p, 1), Int(p, 2), Part(p, 3).c_str())));
    } else if (kind == "ask") {
      const auto p = Split(item, ':', 5);
      Log("ask -> " + std::to_string(g_ask(Part(p, 3).c_str(), Part(p, 4).c_str(), Int(p, 1), Int(p, 2))));
    }
  }
}

void CopyInputToOutput() {
  std::istringstream tokens(g_command);
  std::string input, output;
  tokens >> input >> output;
  std::ifstream in(input, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Log("input " + std::to_string(content.size()) + " bytes");
  if (!content.empty() && content.back() == '\0') content.pop_back();
  std::ofstream out(output, std::ios::binary);
  out << "output of " << content;
}

}  // namespace

extern "C" {

void exp_SetCallbacks(PostFn post, CopyFn copy, NotifyFn notify, ViewerFn viewer, AskFn ask) {
  g_post = post;
  g_copy = copy;
  g_notify = notify;
  g_viewer = viewer;
  g_ask = ask;
  Log(post && copy && notify && viewer && ask ? "callbacks set" : "callbacks missing");
}

int exp_S5QWCM(const char* command) {
  g_command = command ? command : "";
  Log("command [" + g_command + "]");
  return 0;
}

int exp_S5QMMP(int* sizes, int one, int* mode, int* result, int* extra) {
  std::ostringstream line;
  line << "run sizes=" << sizes[0] << "," << sizes[1] << "," << sizes[2] << " one=" << one
       << " mode=" << *mode << " result=" << *result << " extra=" << *extra;
  Log(line.str());
  char folder[4096];
  if (getcwd(folder, sizeof folder)) Log(std::string("cwd ") + folder);
  RunCallbacks();
  if (std::getenv("STAV_TEST_ENGINE_COPY")) CopyInputToOutput();
  if (const char* value = std::getenv("STAV_TEST_ENGINE_RESULT")) *result = std::atoi(value);
  return 0;
}

int exp_S5QWTX() {
  Log("terminate");
  return 0;
}

int exp_S5QIHI() { Log("unexpected exp_S5QIHI"); return 0; }
int exp_S5QISI() { Log("unexpected exp_S5QISI"); return 0; }
int exp_S5QWSI() { Log("unexpected exp_S5QWSI"); return 0; }
int exp_S5QWOI() { Log("unexpected exp_S5QWOI"); return 0; }
int exp_S5QWQY() { Log("unexpected exp_S5QWQY"); return 0; }
#ifndef TEST_ENGINE_WITHOUT_WSO
int exp_S5QWSO() { Log("unexpected exp_S5QWSO"); return 0; }
#endif

}  // extern "C"
