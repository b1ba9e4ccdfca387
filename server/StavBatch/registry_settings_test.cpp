/*
 * Runs the registry settings library against a temporary folder that plays the program's folder
 * and also holds the two files behind the user and machine roots. A test lays out client and
 * version files, calls InitRegistryFunctions to settle product, edition label and component, then
 * calls members whose paths follow from that state. Init has to come after the layout, because it
 * picks the label from those files. Results are checked through status codes, output arguments and
 * CurrentRegistryState. For values of an odd size or a particular file format, the tests write to
 * platform::RegistryStore or the backing file directly.
 */
#include "registry_settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/test_support.h"

namespace stav {
namespace {

using platform::RegistryRoot;
using testing::WriteFile;

// GoogleTest builds a new fixture object for each test, so files and registry values start afresh.
// The library's own state lives outside the fixture, which is why the tests that loop over cases
// call ResetRegistryFunctions themselves.
class RegistrySettingsTest : public ::testing::Test {
 protected:
  RegistrySettingsTest() : scope_(folder_.path()) {
    platform::SetRegistryFile(RegistryRoot::CurrentUser, folder_ / "user-registry");
    platform::SetRegistryFile(RegistryRoot::LocalMachine, folder_ / "machine-registry");
  }
  // This body runs before scope_ and folder_ are destroyed, so both roots are pointed away from
  // the backing files while the folder still exists.
  ~RegistrySettingsTest() override {
    platform::SetRegistryFile(RegistryRoot::CurrentUser, "");
    platform::SetRegistryFile(RegistryRoot::LocalMachine, "");
  }

  // Lays out the program's folder: client programs, the engine's version and
  // the client's SpecialBuild. The program's own version (read for other
  // components than the server) is the engine's.
  void Folder(bool stavrel, bool larkfen, const std::string& version, const std::string& special) {
    // Clears what an earlier call left, so that a loop over cases can call Folder repeatedly.
    // Unlinking a file that isn't there just fails, and the result is ignored.
    for (const char* name :
         {"Stavrel", "Larkfen", "libStavServer.so.version", "StavBatch.version", "Stavrel.version"})
      unlink((folder_ / name).c_str());
    if (stavrel) WriteFile(folder_ / "Stavrel", "");
    if (larkfen) WriteFile(folder_ / "Larkfen", "");
    // An empty version leaves both version files absent, which is how the "no version file" case
    // is made.
    if (!version.empty()) {
      WriteFile(folder_ / "libStavServer.so.version", "FileVersion=" + version + "\n");
      WriteFile(folder_ / "StavBatch.version", "FileVersion=" + version + "\n");
    }
    if (!special.empty())
      WriteFile(folder_ / "Stavrel.version", "FileVersion=18.1.0.0\nSpecialBuild=" + special + "\n");
  }
  // The ASSERT_EQ inside returns from this helper alone, so a test that calls it carries on after
  // a failed init and reports further failures.
  void InitStavrel18(int component = kComponentServer) {
    Folder(true, false, "18.1.0.0", "");
    ASSERT_EQ(0, InitRegistryFunctions(component));
  }

  // folder_ must stay declared before scope_: members are constructed in declaration order, and
  // scope_ is built from folder_.path(). Destruction runs in reverse, so the scope ends before the
  // folder goes.
  testing::TempDir folder_;
  testing::ProgramFolderScope scope_;
};

TEST_F(RegistrySettingsTest, InitSettlesProductAndEdition) {
  // For a case with status 1 the product and label are placeholders and are not compared.
  struct Case {
    const char* name;
    bool stavrel, larkfen;
    std::string version, special;
    int status;
    int product;
    std::string label;
  };
  // The accepted majors run from 6 to 19, with 5 and 20 as the refused neighbours. "School
  // licence" counts as a school build and "Schoo" does not, so the text has to begin with the
  // whole word. Larkfen needs no version file and takes the fixed label v1.0, while a missing
  // client is treated as Stavrel and still needs a valid version.
  const Case cases[] = {
      {"Stavrel 18", true, false, "18.1.0.0", "", 0, kProductStavrel, "18th Edition"},
      {"school 13", true, false, "13.0.2.1", "School licence", 0, kProductStavrel,
       "13th Edition Education"},
      {"school 12 has no education label", true, false, "12.0.0.0", "School", 0, kProductStavrel,
       "12th Edition"},
      {"not school", true, false, "19.0.0.0", "Schoo", 0, kProductStavrel, "19th Edition"},
      {"lowest version", true, false, "6.0.0.0", "", 0, kProductStavrel, "6th Edition"},
      {"version 5", true, false, "5.0.0.0", "", 1, 0, ""},
      {"version 20", true, false, "20.0.0.0", "", 1, 0, ""},
      {"version 1 leaves the label undefined", true, false, "1.0.0.0", "", 1, 0, ""},
      {"no version file", true, false, "", "", 1, 0, ""},
      {"malformed version", true, false, "18.1", "", 1, 0, ""},
      {"no client: the version decides", false, false, "18.0.0.0", "", 0, kProductStavrel,
       "18th Edition"},
      {"Larkfen whatever the version", false, true, "", "", 0, kProductLarkfen, "v1.0"},
      {"Stavrel before Larkfen", true, true, "7.0.0.0", "", 0, kProductStavrel, "7th Edition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without the reset, a case that expects failure could find the state of the successful case
    // before it.
    ResetRegistryFunctions();
    Folder(c.stavrel, c.larkfen, c.version, c.special);
    EXPECT_EQ(c.status, InitRegistryFunctions(kComponentServer));
    const RegistryState& state = CurrentRegistryState();
    EXPECT_EQ(c.status == 0 ? 1 : 0, state.initialised);
    if (c.status == 0) {
      EXPECT_EQ(c.product, state.product);
      EXPECT_EQ(c.label, state.label);
      EXPECT_EQ(kComponentServer, state.component);
    } else {
      // A failed init must leave the library unusable, so an ordinary read is refused with status
      // 1 and does not fall back to its default of 1 with kRegistryDone.
      int value = 0;
      EXPECT_EQ(kRegistryNotInitialised, ReadRegistryInt("Options", "DataSpaceReal", 1, &value));
    }
  }
}

TEST_F(RegistrySettingsTest, ServerReadsTheEngineVersionOthersTheProgramVersion) {
  Folder(true, false, "18.1.0.0", "");
  WriteFile(folder_ / "StavBatch.version", "FileVersion=9.0.0.0\n");
  ASSERT_EQ(0, InitRegistryFunctions(kComponentStavGraph));
  EXPECT_EQ("9th Edition", CurrentRegistryState().label);
  // A second init without a reset replaces the label settled by the first.
  ASSERT_EQ(0, InitRegistryFunctions(kComponentServer));
  EXPECT_EQ("18th Edition", CurrentRegistryState().label);
  ResetRegistryFunctions();
  // The engine's version file is still there, so the failure shows that StavGraph does not fall
  // back to it.
  unlink((folder_ / "StavBatch.version").c_str());
  EXPECT_EQ(1, InitRegistryFunctions(kComponentStavGraph));
}

TEST_F(RegistrySettingsTest, DetectClientProgramLooksBesideTheProgram) {
  Folder(false, false, "", "");
  EXPECT_EQ(3, DetectClientProgram());
  Folder(false, true, "", "");
  EXPECT_EQ(1, DetectClientProgram());
  Folder(true, true, "", "");
  EXPECT_EQ(0, DetectClientProgram());
}

TEST_F(RegistrySettingsTest, PathsFollowProductAndComponent) {
  struct Case {
    bool larkfen;
    int component;
    std::string path;
  };
  const Case cases[] = {
      {false, 2, "Software\\Pendrall\\Stavrel\\18th Edition\\Server\\Options"},
      {false, 3, "Software\\Pendrall\\Stavrel\\18th Edition\\StavGraph\\Options"},
      {false, 1, "Software\\Pendrall\\Stavrel\\18th Edition\\Options"},
      {false, 0, "Software\\Pendrall\\Stavrel\\18th Edition\\Options"},
      {true, 2, "Software\\Pendrall\\Larkfen\\v1.0\\Server\\Options"},
      {true, 3, "Software\\Pendrall\\Larkfen\\v1.0\\StavGraph\\Options"},
      {true, 7, "Software\\Pendrall\\Larkfen\\v1.0\\Options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ResetRegistryFunctions();
    Folder(!c.larkfen, c.larkfen, "18.0.0.0", "");
    ASSERT_EQ(0, InitRegistryFunctions(c.component));
    std::string path = "unchanged";
    FormatRegistryPath("Options", path);
    EXPECT_EQ(c.path, path);
  }
  std::string path = "unchanged";
  // The subkey alone takes up the 400-character capacity before any prefix or NUL is added, so the
  // path is refused and the caller's text is left as it was.
  FormatRegistryPath(std::string(400, 'k').c_str(), path);
  EXPECT_EQ("unchanged", path);
  ResetRegistryFunctions();
  FormatRegistryPath("Options", path);
  EXPECT_EQ("unchanged", path);
}

// Every member, called with ordinary arguments or with a null text.
std::vector<std::pair<const char*, std::function<int()>>> Members(bool withNull) {
  // These are static because the returned lambdas use them after this function has ended. Static
  // variables are not captured by [=], so the calls write to the real objects and not to const
  // copies.
  static char buffer[64];
  static int number;
  static std::string text;
  static std::vector<RegistryValueEntry> entries;
  // Captured by value; the literal it may point to lives for the whole program.
  // EditionLabelForVersion has no subkey, so its entry passes the null as the output pointer
  // instead.
  const char* k = withNull ? nullptr : "Options";
  return {
      {"ReadRegistryInt", [=] { return ReadRegistryInt(k, "n", 1, &number); }},
      {"WriteRegistryString", [=] { return WriteRegistryString(k, "n", "t"); }},
      {"WriteRegistryInt", [=] { return WriteRegistryInt(k, "n", 1); }},
      {"ReadRegistryString", [=] { return ReadRegistryString(k, "n", "d", buffer, 64); }},
      {"QueryRegistryKeyInfo", [=] { return QueryRegistryKeyInfo(k, nullptr, nullptr, nullptr); }},
      {"EnumerateRegistryValues", [=] { return EnumerateRegistryValues(k, &entries); }},
      {"WriteRegistryStringFor", [=] { return WriteRegistryStringFor(k, "n", "t", 3); }},
      {"WriteRegistryIntFor", [=] { return WriteRegistryIntFor(k, "n", 1, 3); }},
      {"ReadRegistryStringFor", [=] { return ReadRegistryStringFor(k, "n", "d", buffer, 64, 3); }},
      {"ReadRegistryIntFor", [=] { return ReadRegistryIntFor(k, "n", 1, &number, 3); }},
      {"DeleteRegistryValue", [=] { return DeleteRegistryValue(k, "n"); }},
      {"DeleteRegistryKey", [=] { return DeleteRegistryKey(k); }},
      {"RegistryValueExists", [=] { return RegistryValueExists(k, "n"); }},
      {"RegistryKeyExists", [=] { return RegistryKeyExists(k); }},
      {"WriteRegistryStringIn", [=] { return WriteRegistryStringIn(0, k, "key", "n", "t"); }},
      {"WriteRegistryIntIn", [=] { return WriteRegistryIntIn(0, k, "key", "n", 1); }},
      {"ReadRegistryStringIn", [=] { return ReadRegistryStringIn(0, k, "key", "n", "d", buffer, 64); }},
      {"ReadRegistryIntIn", [=] { return ReadRegistryIntIn(0, k, "key", "n", 1, &number); }},
      {"DeleteRegistryKeyIn", [=] { return DeleteRegistryKeyIn(0, k, "key"); }},
      {"EditionLabelForVersion", [=] { return EditionLabelForVersion(18, withNull ? nullptr : &text); }},
  };
}

TEST_F(RegistrySettingsTest, MembersReturnOneBeforeInitAndThreeForNullTexts) {
  for (const auto& [name, call] : Members(false)) EXPECT_EQ(kRegistryNotInitialised, call()) << name;
  EXPECT_EQ(kRegistryNotInitialised, SetRegistryComponent(2));
  EXPECT_EQ(kRegistryNotInitialised, SetEditionLabelForVersion(18));
  EXPECT_EQ(kRegistryNotInitialised, SetDefaultLabel());
  // The null buffer gives status 1 and not 3: the check for initialisation comes before the check
  // of the arguments. The null key passed to CreateProductKey below shows the same order.
  EXPECT_EQ(kRegistryNotInitialised, CopyDefaultLabel(nullptr));
  std::string editionPath;
  EXPECT_EQ(kRegistryNotInitialised, FormatEditionPath(2, &editionPath, 18));
  EXPECT_EQ(kRegistryNotInitialised, CreateProductKey(RegistryRoot::CurrentUser, nullptr));
  InitStavrel18();
  for (const auto& [name, call] : Members(true)) EXPECT_EQ(kRegistryNullArgument, call()) << name;
}

TEST_F(RegistrySettingsTest, ReadsFallBackToTheirDefaults) {
  InitStavrel18();
  int value = 0;
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "DataSpaceReal", 17, &value));
  EXPECT_EQ(17, value);  // no key
  // Creates the key with a different value in it, so the next read finds the key but not the name.
  ASSERT_EQ(kRegistryDone, WriteRegistryString("Options", "Text", "100"));
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "DataSpaceReal", 17, &value));
  EXPECT_EQ(17, value);  // no value
  // The stored text "100" is not converted to a number.
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "Text", 17, &value));
  EXPECT_EQ(17, value);  // a string where a DWORD is expected
  std::string path;
  FormatRegistryPath("Options", path);
  platform::RegistryStore store(RegistryRoot::CurrentUser);
  // Goes straight to the store, because WriteRegistryInt takes an int and cannot produce a DWORD
  // value of 100 bytes, or of 2 as below.
  ASSERT_TRUE(store.SetValue(path, "Wide", platform::REG_DWORD, std::string(100, '\1')));
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "Wide", 17, &value));
  EXPECT_EQ(17, value);  // larger than the read buffer
  ASSERT_TRUE(store.SetValue(path, "Short", platform::REG_DWORD, std::string(2, '\1')));
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "Short", 17, &value));
  EXPECT_EQ(17, value);
  // A read hides the refused path behind its default and kRegistryDone, whereas a write with the
  // same subkey returns kRegistryCreateFailed.
  EXPECT_EQ(kRegistryDone, ReadRegistryInt(std::string(400, 'k').c_str(), "x", 17, &value));
  EXPECT_EQ(17, value);  // a path too long for the path buffer
}

TEST_F(RegistrySettingsTest, WritesRoundTripAndCreateTheKeys) {
  InitStavrel18();
  EXPECT_EQ(kRegistryMissing, RegistryKeyExists("Options"));
  EXPECT_EQ(kRegistryDone, WriteRegistryInt("Options", "DataSpaceReal", -200));
  EXPECT_EQ(kRegistryDone, WriteRegistryString("Options", "Title", "Trial 4"));
  EXPECT_EQ(kRegistryDone, RegistryKeyExists("Options"));
  // Key names compare without regard to case, and so do value names, as the read of
  // "dataspacereal" shows.
  EXPECT_EQ(kRegistryDone, RegistryKeyExists("OPTIONS"));
  int value = 0;
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "dataspacereal", 1, &value));
  EXPECT_EQ(-200, value);
  char buffer[16];
  EXPECT_EQ(kRegistryDone, ReadRegistryString("Options", "Title", "none", buffer, 16));
  EXPECT_STREQ("Trial 4", buffer);
  // Size 4 leaves room for three characters and the NUL, hence "Tri". The default is cut by the
  // same rule: size 6 keeps "a lon".
  EXPECT_EQ(kRegistryDone, ReadRegistryString("Options", "Title", "none", buffer, 4));
  EXPECT_STREQ("Tri", buffer);
  EXPECT_EQ(kRegistryDone, ReadRegistryString("Options", "Missing", "a long default", buffer, 6));
  EXPECT_STREQ("a lon", buffer);
  // A stored empty string reads back as the default, so a caller cannot tell it from a missing
  // value by the text or the status.
  EXPECT_EQ(kRegistryDone, WriteRegistryString("Options", "Empty", ""));
  EXPECT_EQ(kRegistryDone, ReadRegistryString("Options", "Empty", "dflt", buffer, 16));
  EXPECT_STREQ("dflt", buffer);
  // Dots are not resolved as in a file path, so the key that exists under the edition path is not
  // reached this way.
  EXPECT_EQ(kRegistryMissing, RegistryKeyExists("..\\..\\Options"));
  EXPECT_EQ(kRegistryCreateFailed, WriteRegistryInt(std::string(400, 'k').c_str(), "x", 1));
}

// An empty value name is refused before anything is written, so the store
// stays readable; a store saved with CRLF line ends is read.
TEST_F(RegistrySettingsTest, EmptyNamesAreRefusedAndCrLfStoresRead) {
  InitStavrel18();
  EXPECT_EQ(kRegistryDone, WriteRegistryInt("Options", "DataSpaceInt", 20));
  EXPECT_EQ(kRegistrySetFailed, WriteRegistryString("Options", "", "x"));
  EXPECT_EQ(kRegistrySetFailed, WriteRegistryInt("Options", "", 1));
  EXPECT_EQ(kRegistrySetFailed, WriteRegistryStringIn(0, "Options", "Sub", "", "x"));
  // The value written before the refusals must still be readable, and the store must still accept
  // new ones.
  int value = 0;
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "DataSpaceInt", 1, &value));
  EXPECT_EQ(20, value);
  EXPECT_EQ(kRegistryDone, WriteRegistryInt("Options", "DataSpaceChar", 30));
  EXPECT_EQ(kRegistryDone, RegistryValueExists("Options", "DataSpaceChar"));

  // Replaces the whole backing file. The next reads return its contents, 5 where 20 was stored
  // before, so no older copy of the values is served. A carriage return kept on the key line would
  // spoil the path, and one kept on a value line would spoil the number.
  WriteFile(folder_ / "user-registry",
                           "key Software\\Pendrall\\Stavrel\\18th Edition\\Server\\Options\r\n"
                           "value DataSpaceReal dword 200000\r\nvalue DataSpaceInt dword 5\r\n");
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "DataSpaceReal", 1, &value));
  EXPECT_EQ(200000, value);
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "DataSpaceInt", 1, &value));
  EXPECT_EQ(5, value);
}

TEST_F(RegistrySettingsTest, ExistenceDeletionAndEnumeration) {
  InitStavrel18();
  ASSERT_EQ(kRegistryDone, WriteRegistryInt("Options", "A", 5));
  ASSERT_EQ(kRegistryDone, WriteRegistryString("Options", "Name", "abcdef"));
  ASSERT_EQ(kRegistryDone, WriteRegistryInt("Options\\Inner", "B", 1));
  std::string path;
  FormatRegistryPath("Options", path);
  // Written directly to fix the exact byte count, with no NUL added. The two sizes straddle a
  // limit of RegistryValueExists: 199 bytes are found, while 200 are reported missing although the
  // value is there.
  ASSERT_TRUE(platform::RegistryStore(RegistryRoot::CurrentUser)
                  .SetValue(path, "Big", platform::REG_SZ, std::string(200, 'x')));
  ASSERT_TRUE(platform::RegistryStore(RegistryRoot::CurrentUser)
                  .SetValue(path, "Fits", platform::REG_SZ, std::string(199, 'x')));

  EXPECT_EQ(kRegistryDone, RegistryValueExists("Options", "A"));
  EXPECT_EQ(kRegistryMissing, RegistryValueExists("Options", "Z"));
  EXPECT_EQ(kRegistryDone, RegistryValueExists("Options", "Fits"));
  EXPECT_EQ(kRegistryMissing, RegistryValueExists("Options", "Big"));

  int count = 0, data = 0, name = 0;
  // The four values are A, Name, Big and Fits; B belongs to the Inner subkey and is not counted.
  // The longest data is Big's 200 bytes, and the longest names, Name and Fits, have 4 characters.
  EXPECT_EQ(kRegistryDone, QueryRegistryKeyInfo("Options", &count, &data, &name));
  EXPECT_EQ(4, count);
  EXPECT_EQ(200, data);
  EXPECT_EQ(4, name);
  EXPECT_EQ(kRegistryMissing, QueryRegistryKeyInfo("Nothing", &count, nullptr, nullptr));

  std::vector<RegistryValueEntry> entries;
  EXPECT_EQ(kRegistryDone, EnumerateRegistryValues("Options", &entries));
  ASSERT_EQ(4u, entries.size());
  EXPECT_EQ("A", entries[0].name);
  EXPECT_TRUE(entries[0].isDword);
  EXPECT_EQ(4, entries[0].dataLength);
  // The data includes the terminating NUL that WriteRegistryString stored, so "abcdef" comes back
  // as 7 bytes.
  EXPECT_EQ(std::string("abcdef") + '\0', entries[1].data);
  EXPECT_FALSE(entries[1].isDword);
  EXPECT_EQ(kRegistryMissing, EnumerateRegistryValues("Nothing", &entries));

  EXPECT_EQ(kRegistryMissing, DeleteRegistryKey("Options"));  // has a subkey
  EXPECT_EQ(kRegistryMissing, DeleteRegistryKey("Nothing"));
  EXPECT_EQ(kRegistryMissing, DeleteRegistryKey("Nothing\\Below"));
  // The subkey has to go first. After that Options can be deleted although it still holds Name,
  // Big and Fits: values do not block deletion, subkeys do.
  EXPECT_EQ(kRegistryDone, DeleteRegistryKey("Options\\Inner"));
  EXPECT_EQ(kRegistryDone, DeleteRegistryValue("Options", "a"));
  // The value went with the call above, which matched "a" to "A". A missing value in an existing
  // key gives kRegistrySetFailed, and a missing key gives kRegistryMissing.
  EXPECT_EQ(kRegistrySetFailed, DeleteRegistryValue("Options", "A"));
  EXPECT_EQ(kRegistryMissing, DeleteRegistryValue("Nothing", "A"));
  EXPECT_EQ(kRegistryDone, DeleteRegistryKey("Options"));
  EXPECT_EQ(kRegistryMissing, RegistryKeyExists("Options"));
}

TEST_F(RegistrySettingsTest, ForMembersRestoreTheComponent) {
  InitStavrel18();
  // The component applies to this one call. If it were not put back, later calls without a
  // component would go to StavGraph's key instead of the server's.
  EXPECT_EQ(kRegistryDone, WriteRegistryIntFor("Options", "Zoom", 3, kComponentStavGraph));
  EXPECT_EQ(kComponentServer, CurrentRegistryState().component);
  int value = 0;
  EXPECT_EQ(kRegistryDone, ReadRegistryInt("Options", "Zoom", 1, &value));
  EXPECT_EQ(1, value);  // the server's key has no Zoom
  EXPECT_EQ(kRegistryDone, ReadRegistryIntFor("Options", "Zoom", 1, &value, kComponentStavGraph));
  EXPECT_EQ(3, value);
  EXPECT_EQ(kComponentServer, CurrentRegistryState().component);
  char buffer[8];
  EXPECT_EQ(kRegistryDone, WriteRegistryStringFor("Options", "S", "g", kComponentStavGraph));
  EXPECT_EQ(kRegistryDone, ReadRegistryStringFor("Options", "S", "d", buffer, 8, kComponentStavGraph));
  EXPECT_STREQ("g", buffer);
  EXPECT_EQ(kComponentServer, CurrentRegistryState().component);
  // An unknown component is ignored yet reported as done, so the status does not show whether the
  // switch took place.
  EXPECT_EQ(kRegistryDone, SetRegistryComponent(5));
  EXPECT_EQ(kComponentServer, CurrentRegistryState().component);
  EXPECT_EQ(kRegistryDone, SetRegistryComponent(3));
  EXPECT_EQ(kComponentStavGraph, CurrentRegistryState().component);
}

TEST_F(RegistrySettingsTest, MachineAndUserRootsAreSeparate) {
  InitStavrel18();
  // The first argument picks the root: 1 for the machine, 0 for the user. Depth goes to one and
  // Home to the other, so reading each from the opposite root must give the default.
  EXPECT_EQ(kRegistryDone, WriteRegistryIntIn(1, "Options", "Paths", "Depth", 40));
  EXPECT_EQ(kRegistryDone, WriteRegistryStringIn(0, "Options", "Paths", "Home", "/srv/data"));
  int value = 0;
  EXPECT_EQ(kRegistryDone, ReadRegistryIntIn(1, "Options", "Paths", "Depth", 2, &value));
  EXPECT_EQ(40, value);
  EXPECT_EQ(kRegistryDone, ReadRegistryIntIn(0, "Options", "Paths", "Depth", 2, &value));
  EXPECT_EQ(2, value);
  // Unlike ReadRegistryInt, this member does not check the type. The bytes of "/srv" are 2f 73 72
  // 76, which read as a little-endian integer give 0x7672732f.
  EXPECT_EQ(kRegistryDone, ReadRegistryIntIn(0, "Options", "Paths", "Home", 2, &value));
  EXPECT_EQ(0x7672732f, value);  // any type: its first four bytes
  char buffer[8];
  EXPECT_EQ(kRegistryDone, ReadRegistryStringIn(0, "Options", "Paths", "Home", "d", buffer, 8));
  EXPECT_STREQ("/srv/da", buffer);
  EXPECT_EQ(kRegistryDone, ReadRegistryStringIn(1, "Options", "Paths", "Home", "d", buffer, 8));
  EXPECT_STREQ("d", buffer);
  // Writing the long text succeeds, but reading it gives the default and not a shortened text.
  // Cutting to the caller's size, as with "/srv/da", happens only to values that fit the library's
  // own read buffer.
  EXPECT_EQ(kRegistryDone, WriteRegistryStringIn(0, "Options", "Paths", "Long", std::string(400, 'x').c_str()));
  EXPECT_EQ(kRegistryDone, ReadRegistryStringIn(0, "Options", "Paths", "Long", "d", buffer, 8));
  EXPECT_STREQ("d", buffer);  // larger than the read buffer
  // The status tells which part was absent: kRegistrySetFailed when the subkey exists but the key
  // below it does not, kRegistryMissing when the subkey itself is not there.
  EXPECT_EQ(kRegistrySetFailed, DeleteRegistryKeyIn(1, "Options", "Other"));
  EXPECT_EQ(kRegistryMissing, DeleteRegistryKeyIn(1, "Nothing", "Paths"));
  EXPECT_EQ(kRegistryDone, DeleteRegistryKeyIn(1, "Options", "Paths"));
  EXPECT_EQ(kRegistryDone, ReadRegistryIntIn(1, "Options", "Paths", "Depth", 2, &value));
  EXPECT_EQ(2, value);
}

TEST_F(RegistrySettingsTest, EditionLabelMembers) {
  InitStavrel18();
  std::string label = "kept";
  // An unsupported major returns kRegistryDone and leaves the text alone, whereas
  // InitRegistryFunctions fails on version 5. A caller must preset the text to notice.
  EXPECT_EQ(kRegistryDone, EditionLabelForVersion(5, &label));
  EXPECT_EQ("kept", label);
  EXPECT_EQ(kRegistryDone, EditionLabelForVersion(14, &label));
  EXPECT_EQ("14th Edition", label);
  // Component and major come from the arguments, so the path names StavGraph and the 9th edition
  // while the state stays at the server and the 18th.
  EXPECT_EQ(kRegistryDone, FormatEditionPath(3, &label, 9));
  EXPECT_EQ("Software\\Pendrall\\Stavrel\\9th Edition\\StavGraph", label);
  EXPECT_EQ(kRegistryDone, FormatEditionPath(0, &label, 9));
  EXPECT_EQ("Software\\Pendrall\\Stavrel\\9th Edition", label);
  std::string key;
  EXPECT_EQ(kRegistryDone, CreateProductKey(RegistryRoot::CurrentUser, &key));
  EXPECT_EQ("Software\\Pendrall\\Stavrel\\18th Edition\\Server", key);
  // Creating the product key also creates its parents, found here in lower case.
  EXPECT_TRUE(platform::RegistryStore(RegistryRoot::CurrentUser).KeyExists("software\\pendrall"));
  EXPECT_EQ(kRegistryDone, SetEditionLabelForVersion(10));
  EXPECT_EQ("10th Edition", CurrentRegistryState().label);
  EXPECT_EQ(kRegistryDone, SetDefaultLabel());
  EXPECT_EQ("v1.0", CurrentRegistryState().label);
  EXPECT_EQ(kRegistryDone, CopyDefaultLabel(&label));
  EXPECT_EQ("v1.0", label);
  // The SpecialBuild text is read again at the time of the call: the same request for 14 gave no
  // suffix before this file was written, and no new init takes place in between.
  WriteFile(folder_ / "Stavrel.version", "FileVersion=18.1.0.0\nSpecialBuild=School\n");
  EXPECT_EQ(kRegistryDone, EditionLabelForVersion(14, &label));
  EXPECT_EQ("14th Edition Education", label);
  // The text begins with "School" but is 306 characters long, so the refusal comes from its length
  // and not from its wording.
  WriteFile(folder_ / "Stavrel.version", "FileVersion=18.1.0.0\nSpecialBuild=School" + std::string(300, 'x') + "\n");
  EXPECT_EQ(0, IsSchoolBuild("Stavrel.exe"));  // too long to copy: refused
}

}  // namespace
}  // namespace stav
