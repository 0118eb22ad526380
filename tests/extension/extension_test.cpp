// Extension packages: the EXTN reader (good and damaged chunks), preparation, the look-ups the
// function table makes, both call paths, and the initialisation and finalisation functions. The
// library functions are those of the generated signature library, placed in the game directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "app/builtin_families.h"
#include "app/extension_hooks.h"
#include "base/game_file.h"
#include "base/memory_manager.h"
#include "base/random.h"
#include "base/stream.h"
#include "extension/extension.h"
#include "extension/extension_package.h"
#include "extension/external_calls.h"
#include "extension_test_util.h"
#include "extn_builder.h"
#include "script/arguments.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/quiet_errors_fixture.h"
#include "script/script.h"
#include "world/instance.h"
#include "world/script_links.h"

namespace {

using exttest::ExtnImage;
using exttest::FileSpec;
using exttest::FunctionSpec;
using exttest::PackageSpec;
using exttest::Real;
using exttest::Text;
using exttest::TextOf;

constexpr int32_t kReal = EXTENSION_KIND_REAL;
constexpr int32_t kString = EXTENSION_KIND_STRING;
const char* const kLib = "extsiglib.so";

class ExtensionTest : public QuietErrorsTest {
 protected:
  void SetUp() override {
    QuietErrorsTest::SetUp();
    Error_SetLastText("");
    GameFile_ClearError();
    DLL_Reset();
    Extension_Reset();
    Script_Clear();
    App_InstallExtensionHooks();
    // The game directory holds the library under the name the packages give.
    ASSERT_EQ(symlink(exttest::SignatureLibrary().c_str(), (folder_.game + "/" + kLib).c_str()), 0);
  }
  void TearDown() override {
    Extension_Reset();
    DLL_Reset();
    Script_Clear();
    GameFile_ClearError();
    QuietErrorsTest::TearDown();
  }
  bool Load(ExtnImage& image) { return Extension_Load(image.Chunk()); }
  bool LoadAndPrepare(const std::vector<PackageSpec>& packages) {
    ExtnImage image(packages);
    return Load(image) && Extension_Prepare();
  }
  RValue CallDLL(int id, std::vector<RValue> args, bool* called = nullptr) {
    RValue r{};
    const bool ok = Extension_CallDLL(id, static_cast<int>(args.size()), args.data(), &r);
    if (called != nullptr) *called = ok;
    return r;
  }
  double LibraryCounter(const char* name) {
    const int id = DLL_Define(kLib, name, 0, 0, nullptr, 0);
    RValue r{};
    DLL_Call(id, 0, nullptr, &r);
    return r.val;
  }

  exttest::GameFolder folder_;
};

TEST_F(ExtensionTest, AChunkWithoutPackagesFindsNothing) {
  ASSERT_TRUE(LoadAndPrepare({}));
  EXPECT_EQ(Extension_MaxId(), 0);
  EXPECT_EQ(Extension_FunctionFind("anything"), -1);
  EXPECT_EQ(Extension_FunctionGetArgCount(0), -100);
  std::string name;
  EXPECT_FALSE(Extension_FunctionGetName(0, &name));
  bool called = true;
  CallDLL(1, {}, &called);
  EXPECT_FALSE(called);
  EXPECT_TRUE(Extension_CallInitFunctions());
  EXPECT_TRUE(Extension_CallFinalFunctions());
}

TEST_F(ExtensionTest, TheReaderKeepsEveryFieldAndDrawsOncePerPackage) {
  std::vector<int32_t> twenty(20, kString);
  twenty[0] = kReal;
  ExtnImage image({{"pkg", "folder",
                    {{"file.so", 1, {{"f", 5, "f_ext", twenty, 1, 11}, {"gone", 9, nullptr, {}, 2, 12, -1, true}}, "in", "out"}}},
                   {"second", nullptr, {}}});
  Random_SetSeed(1234);
  Random_IntMod(999);
  Random_IntMod(999);
  const uint32_t afterTwo = Random_Next();
  Random_SetSeed(1234);
  ASSERT_TRUE(Load(image)) << GameFile_LastError();
  EXPECT_EQ(Random_Next(), afterTwo);
  ASSERT_EQ(Extension_PackageCount(), 2);
  const CExtensionPackage* p = Extension_Package(0);
  EXPECT_EQ(p->name, "pkg");
  EXPECT_EQ(p->folderName, "folder");
  EXPECT_EQ(Extension_Package(1)->folderName, "");
  const CExtensionFile* file = p->GetFile(0);
  EXPECT_EQ(file->fileName, "file.so");
  EXPECT_EQ(file->initFunction, "in");
  EXPECT_EQ(file->finalFunction, "out");
  EXPECT_EQ(file->kind, 1);
  const CExtensionFunction* f = file->GetFunction(0);
  EXPECT_EQ(f->externalName, "f_ext");
  EXPECT_EQ(f->id, 5);
  EXPECT_EQ(f->callConvention, 11);
  EXPECT_EQ(f->returnKind, 1);
  // Twenty kinds: the count stays, the first sixteen are kept, a slot past them reads as real.
  EXPECT_EQ(f->argumentCount, 20);
  EXPECT_EQ(f->GetArgKind(0), kReal);
  EXPECT_EQ(f->GetArgKind(15), kString);
  EXPECT_EQ(f->GetArgKind(16), kReal);
  // A missing record leaves its function out of every look-up.
  EXPECT_FALSE(file->GetFunction(1)->idSet);
  EXPECT_EQ(Extension_FunctionFind("gone"), -1);
  EXPECT_EQ(Extension_FunctionFind("f"), 5);
  EXPECT_EQ(Extension_FunctionGetArgCount(5), 20);
}

// Library functions bind by their external names and are called through both paths; a binding
// that fails (more than 16 arguments) yields real 0; a function of a "nothing" file runs nothing.
TEST_F(ExtensionTest, LibraryFunctionsAreBoundAndCalled) {
  ASSERT_TRUE(LoadAndPrepare({{"pkg", "folder",
                               {{kLib, 1,
                                 {{"add", 1, "ext_add", {kReal, kReal}},
                                  {"join", 2, "ext_join", {kString, kString}, kString, 11},
                                  {"wide", 3, "sig_r16_r", std::vector<int32_t>(20, kReal)}}},
                                {"none.txt", 4, {{"abs", 4}}}}}}));
  EXPECT_EQ(Extension_MaxId(), 4);
  RValue r = CallDLL(1, {Real(2), Real(3)});
  EXPECT_EQ(r.val, 5);
  std::vector<RValue> args = {Text("ab"), Text("cd")};
  r = RValue{};
  ASSERT_TRUE(Extension_CallFunction(2, nullptr, nullptr, 2, args.data(), &r));
  EXPECT_EQ(TextOf(r), "abcd");
  RValue_Free(&r);
  r = CallDLL(3, std::vector<RValue>(20, Real(1)));
  EXPECT_EQ(r.val, 0);
  bool called = false;
  r = Real(42);
  ASSERT_TRUE(Extension_CallDLL(4, 1, args.data(), &r));
  EXPECT_EQ(r.val, 42);  // nothing ran: the result stays as the caller set it
  EXPECT_EQ(Extension_FunctionGetKind(4), EXTENSION_STATE_NOTHING);
  CallDLL(5, {}, &called);
  EXPECT_FALSE(called);
}

// The function table: scripts hide extension functions, which hide built-in functions.
TEST_F(ExtensionTest, TheFunctionTableFindsScriptsThenExtensionsThenBuiltins) {
  if (Function_Count() == 0) Builtins_RegisterAll();
  ASSERT_TRUE(LoadAndPrepare({{"pkg", "folder", {{kLib, 1, {{"abs", 3, "ext_add", {kReal, kReal}}, {"shadowed", 4, "ext_add", {kReal, kReal}}}}}}}));
  Script_Add("shadowed", "return 1", -1);
  int id = -1;
  ASSERT_TRUE(Function_Find("abs", &id));
  EXPECT_EQ(id, 500003);
  EXPECT_EQ(Function_GetArgCount(id), 2);
  ASSERT_TRUE(Function_Find("shadowed", &id));
  EXPECT_EQ(id, 100000);
}

TEST_F(ExtensionTest, TheMakersOwnPackageIsDropped) {
  ASSERT_TRUE(LoadAndPrepare({{"tools", "BrindleGames", {{kLib, 1, {{"hidden", 50, "ext_init"}}, "ext_init", "ext_final"}}},
                              {"pkg", "folder", {{kLib, 1, {{"seen", 2, "ext_add", {kReal, kReal}}}}}}}));
  EXPECT_EQ(Extension_FunctionFind("hidden"), -1);
  EXPECT_EQ(Extension_FunctionFind("seen"), 2);
  EXPECT_EQ(Extension_MaxId(), 2);
  EXPECT_EQ(Extension_Package(0), nullptr);
  const double before = LibraryCounter("ext_inits");
  EXPECT_TRUE(Extension_CallInitFunctions());
  EXPECT_EQ(LibraryCounter("ext_inits"), before);
}

TEST_F(ExtensionTest, TheLaterFunctionOfAnIdOwnsIt) {
  ASSERT_TRUE(LoadAndPrepare({{"pkg", "folder", {{"none.txt", 4, {{"first", 7}}}, {kLib, 1, {{"second", 7, "ext_add", {kReal, kReal}}}}}}}));
  EXPECT_EQ(Extension_FunctionGetKind(7), EXTENSION_STATE_LIBRARY);
  EXPECT_EQ(CallDLL(7, {Real(1), Real(2)}).val, 3);
}

// Ids come from the file: a negative id or one whose script id would overflow is left out, and a
// large valid id sizes nothing.
TEST_F(ExtensionTest, IdsOutsideTheScriptRangeAreLeftOutAndLargeIdsSizeNothing) {
  const int32_t largest = INT32_MAX - 500000;
  ASSERT_TRUE(LoadAndPrepare({{"pkg", "folder",
                               {{kLib, 1,
                                 {{"negative", -3, "ext_add", {kReal, kReal}},
                                  {"overflow", largest + 1, "ext_add", {kReal, kReal}},
                                  {"large", largest, "ext_add", {kReal, kReal}}}}}}}));
  EXPECT_EQ(Extension_FunctionFind("negative"), -1);
  EXPECT_EQ(Extension_FunctionFind("overflow"), -1);
  EXPECT_EQ(Extension_FunctionFind("large"), largest);
  EXPECT_EQ(Extension_MaxId(), largest);
  EXPECT_EQ(CallDLL(largest, {Real(4), Real(5)}).val, 9);
}

TEST_F(ExtensionTest, InitialisationAndFinalisationFunctions) {
  Script_Add("script_init", "x = 1", -1);
  ASSERT_TRUE(LoadAndPrepare({{"pkg", "folder",
                               {{kLib, 1, {{"ext_init", 1}, {"one_arg", 2, "sig_r_r", {kReal}}, {"ext_final", 3}}, "ext_init", "ext_final"},
                                {kLib, 1, {}, "one_arg", ""}}}}));
  ASSERT_TRUE(Script_Compile());
  const double before = LibraryCounter("ext_inits");
  const double calls = LibraryCounter("sig_calls");
  EXPECT_TRUE(Extension_CallInitFunctions());
  EXPECT_EQ(LibraryCounter("ext_inits"), before + 1);
  // The function bound with an argument is found and not called, and nothing is shown.
  EXPECT_EQ(LibraryCounter("sig_calls"), calls);
  EXPECT_STREQ(Error_LastText(), "");
  EXPECT_TRUE(Extension_CallFinalFunctions());
}

TEST_F(ExtensionTest, AMissingInitialisationFunctionStopsTheWalk) {
  ASSERT_TRUE(LoadAndPrepare({{"pkg", "folder", {{kLib, 1, {}, "nowhere", "nothing_here"}, {kLib, 1, {{"ext_init", 1}}, "ext_init"}}}}));
  const double before = LibraryCounter("ext_inits");
  EXPECT_FALSE(Extension_CallInitFunctions());
  EXPECT_STREQ(Error_LastText(), "Could not locate initialization function nowhere");
  EXPECT_EQ(LibraryCounter("ext_inits"), before);
  g_ErrorAborting = false;
  EXPECT_FALSE(Extension_CallFinalFunctions());
  EXPECT_STREQ(Error_LastText(), "Could not locate finalization function nothing_here");
}

// What the probe built-in saw of the argument slots while the code ran.
std::vector<std::string> g_Seen;
void Probe(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) {
  g_Seen.clear();
  for (const RValue& v : g_Arguments) {
    char* text = RValue_ToText(&v);
    g_Seen.emplace_back(text);
    MemoryManager::Free(text);
  }
  g_Seen.push_back(std::to_string(g_ArgumentCount));
  result.kind = VALUE_REAL;
  result.val = 7;
}

// A function of a script file: compiled at preparation, run by the tree interpreter's path with
// the call's arguments, and every argument value put back afterwards, also after a failure.
TEST_F(ExtensionTest, ScriptFileFunctionsRunWithTheirArgumentsAndRestoreTheCallers) {
  World_InstallScriptLinks();
  if (Function_Count() == 0) Builtins_RegisterAll();
  Function_Add("probe_ext", Probe, 0);
  auto* package = new CExtensionPackage();
  package->name = "pkg";
  package->SetFileCount(1);
  CExtensionFile* file = package->GetFile(0);
  file->kind = EXTENSION_FILE_SCRIPT;
  file->SetFunctionCount(3);
  const char* texts[] = {"return probe_ext()", "x = 1", nullptr};
  for (int i = 0; i < 3; ++i) {
    CExtensionFunction* f = file->GetFunction(i);
    f->name = "code" + std::to_string(i + 1);
    f->id = i + 1;
    f->idSet = true;
    if (texts[i] != nullptr) f->scriptText = texts[i];
  }
  Extension_AddPackage(package);
  ASSERT_TRUE(Extension_Prepare()) << Error_LastText();
  EXPECT_EQ(Extension_FunctionGetKind(1), EXTENSION_STATE_CODE);
  EXPECT_EQ(Extension_FunctionGetKind(3), EXTENSION_STATE_LIBRARY);  // no text: nothing compiled

  RValue_Free(&g_Arguments[0]);
  g_Arguments[0] = exttest::Real(11);
  g_Arguments[5] = exttest::Real(55);
  Arguments_Recount();
  g_ArgumentCount = 6;
  std::vector<RValue> args = {Real(1), Text("two"), Real(3)};
  RValue r{};
  bool called = true;
  CallDLL(1, args, &called);
  EXPECT_FALSE(called);  // the virtual machine's path runs no compiled code
  CInstance self(0, 0, 100001, -1, false);
  ASSERT_TRUE(Extension_CallFunction(1, &self, &self, 3, args.data(), &r)) << Code_Error_LastText();
  EXPECT_EQ(r.val, 7);
  std::vector<std::string> expected = {"1", "two", "3"};
  for (int i = 3; i < 16; ++i) expected.push_back("0");
  expected.push_back("3");
  EXPECT_EQ(g_Seen, expected);
  auto restored = [] {
    EXPECT_EQ(g_Arguments[0].val, 11);
    EXPECT_EQ(g_Arguments[5].val, 55);
    EXPECT_EQ(g_Arguments[1].val, 0);
    EXPECT_EQ(g_ArgumentCount, 6);
  };
  restored();
  // Without an instance the tree interpreter refuses to run the assignment.
  const bool vm = g_fUseVM;
  g_fUseVM = false;
  r = RValue{};
  EXPECT_FALSE(Extension_CallFunction(2, nullptr, nullptr, 1, args.data(), &r));
  g_fUseVM = vm;
  EXPECT_EQ(std::string(Code_Error_LastText()).rfind("In extension function code2: \n", 0), 0u) << Code_Error_LastText();
  RValue_Free(&r);
  restored();
  // A script-file function without text calls nothing and yields real 0.
  r = Real(5);
  EXPECT_TRUE(Extension_CallFunction(3, nullptr, nullptr, 0, nullptr, &r));
  EXPECT_EQ(r.val, 0);
  g_ArgumentCount = 0;
  RValue_Free(&g_Arguments[0]);
  g_Arguments[0] = RValue{};
  g_Arguments[5] = RValue{};
  Arguments_Recount();
}

TEST_F(ExtensionTest, ACompilationFailureStopsPreparation) {
  auto* package = new CExtensionPackage();
  package->name = "broken_pkg";
  package->SetFileCount(1);
  package->GetFile(0)->kind = EXTENSION_FILE_SCRIPT;
  package->GetFile(0)->SetFunctionCount(1);
  CExtensionFunction* f = package->GetFile(0)->GetFunction(0);
  f->name = "bad";
  f->id = 1;
  f->idSet = true;
  f->scriptText = "x = = 1";
  Extension_AddPackage(package);
  EXPECT_FALSE(Extension_Prepare());
  EXPECT_EQ(std::string(Error_LastText()).rfind("COMPILATION ERROR in extension package broken_pkg\n", 0), 0u) << Error_LastText();
  EXPECT_TRUE(g_ErrorAborting);
}

// A damaged chunk fails loading with a message naming it, and never reads outside the image.
TEST_F(ExtensionTest, DamagedChunksAreRefused) {
  const std::vector<PackageSpec> good = {{"pkg", "folder", {{"a.so", 1, {{"f", 1, "f", {kReal, kString}}}, "i", "o"}}}};
  // Offsets of the records in the image that ExtnImage lays out: the package list at 8, the
  // package record after it, then the file record, then the function record.
  const uint32_t package = 16, file = package + 16, function = file + 24;
  struct Case {
    const char* what;
    uint32_t at;
    uint32_t value;
  } const cases[] = {
      {"package count past the chunk", 8, 1000},
      {"package record outside the chunk", 12, 0x7fffff00},
      {"folder name outside the image", package, 0xfffffff0},
      {"file count past the chunk", package + 8, 0x40000000},
      {"file record outside the chunk", package + 12, 0xfffffff8},
      {"init name outside the image", file + 8, 0x7ffffff0},
      {"function count past the chunk", file + 16, 0x3fffffff},
      {"argument count past the chunk", function + 20, 0x10000000},
      {"external name outside the image", function + 16, 0xfffffffc},
  };
  for (const Case& c : cases) {
    ExtnImage image(good);
    ASSERT_EQ(image.Word(12), package);
    ASSERT_EQ(image.Word(package + 12), file);
    ASSERT_EQ(image.Word(file + 20), function);
    image.Put(c.at, c.value);
    GameFile_ClearError();
    EXPECT_FALSE(Load(image)) << c.what;
    EXPECT_NE(std::string(GameFile_LastError()).find("EXTN"), std::string::npos) << c.what << ": " << GameFile_LastError();
  }
}

// Lists that point at one record many times would make more objects than the chunk has
// records: 200 package entries at one package of 30 functions is refused, while the same chunk
// with one entry loads.
TEST_F(ExtensionTest, RecordsSharedBetweenListsAreRefused) {
  std::vector<FunctionSpec> functions;
  for (int k = 0; k < 30; ++k) functions.push_back({"f", k + 1});
  std::vector<PackageSpec> packages(200, PackageSpec{"p", "f", {}, true});
  packages[0] = {"pkg", "folder", {{"a.so", 1, functions}}};
  ExtnImage image(packages);
  ASSERT_TRUE(Load(image)) << GameFile_LastError();
  const uint32_t first = image.Word(12);
  for (uint32_t i = 1; i < 200; ++i) image.Put(12 + 4 * i, first);
  GameFile_ClearError();
  EXPECT_FALSE(Load(image));
  EXPECT_NE(std::string(GameFile_LastError()).find("EXTN: more records than the chunk holds"), std::string::npos)
      << GameFile_LastError();
}

// Random damage to a good chunk: the reader answers true or false, never crashes or reads out of
// bounds (the sanitizer build checks the latter).
TEST_F(ExtensionTest, RandomDamageIsAnsweredCleanly) {
  const std::vector<PackageSpec> good = {
      {"pkg", "folder", {{"a.so", 1, {{"f", 1, "f", {kReal, kString}}, {"g", 2}}, "i", "o"}, {"b.so", 4, {{"h", 3}}}}},
      {"two", "other", {{"c.so", 2, {{"k", 4, "k", {kReal}}}}}}};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    ExtnImage image(good);
    const uint32_t words = (image.PayloadEnd() - 8) / 4;
    for (int n = 0; n < 3; ++n) {
      const uint32_t at = 8 + 4 * static_cast<uint32_t>(rng() % words);
      const uint32_t kinds[] = {0, 1, 0xffffffffu, 0x7fffffffu, static_cast<uint32_t>(rng()),
                                image.Word(8 + 4 * static_cast<uint32_t>(rng() % words))};
      image.Put(at, kinds[rng() % 6]);
    }
    GameFile_ClearError();
    if (Load(image)) Extension_Prepare();
  }
}

// The stream form: names trimmed, external names taken from them (or the package's name), and
// functions of more than four arguments made all-real.
TEST_F(ExtensionTest, TheStreamFormReadsAPackage) {
  CStream s;
  s.WriteInteger(700);
  s.WriteString("streamed");
  s.WriteString("folder7");
  s.WriteString("t3");
  s.WriteString("t4");
  s.WriteInteger(1);  // files
  s.WriteInteger(700);
  s.WriteString("nothing.dat");
  s.WriteInteger(EXTENSION_FILE_NO_CONTENT);
  s.WriteString("init_f");
  s.WriteString("final_f");
  s.WriteInteger(2);  // functions
  for (const char* name : {"  spaced\t", " "}) {
    s.WriteInteger(700);
    s.WriteString(name);
    s.WriteString("ignored_external");
    s.WriteInteger(12);
    s.WriteInteger(3);
    s.WriteInteger(6);  // arguments
    for (int k = 0; k < 17; ++k) s.WriteInteger(1);
    s.WriteInteger(9);  // outside 1..2: real
  }
  s.WriteInteger(1);  // constants
  s.WriteInteger(700);
  s.WriteString("CONST");
  s.WriteString("12");
  // The embedded content: only the key word (no file has content).
  s.WriteInteger(4);
  s.WriteInteger(0x1234);
  s.SetPosition(0);
  CExtensionPackage p;
  ASSERT_TRUE(p.LoadFromStream(&s));
  EXPECT_EQ(p.name, "streamed");
  EXPECT_EQ(p.text4, "t4");
  const CExtensionFunction* f = p.GetFile(0)->GetFunction(0);
  EXPECT_EQ(f->name, "spaced");
  EXPECT_EQ(f->externalName, "spaced");
  EXPECT_EQ(p.GetFile(0)->GetFunction(1)->externalName, "streamed");
  EXPECT_EQ(f->GetArgKind(0), kReal);
  EXPECT_EQ(f->returnKind, kReal);
  EXPECT_EQ(p.FindConstant("CONST")->value, "12");
  // A wrong version or a stream cut short is refused.
  CStream bad;
  bad.WriteInteger(699);
  bad.SetPosition(0);
  EXPECT_FALSE(p.LoadFromStream(&bad));
}

TEST_F(ExtensionTest, AScriptFileIsSplitByItsDefineSections) {
  CExtensionFile file;
  file.SetFunctionCount(3);
  file.GetFunction(0)->externalName = "one";
  file.GetFunction(1)->externalName = "two";
  file.GetFunction(2)->externalName = "empty";
  Extension_SplitScriptFile(&file, "ignored\r\n#define one\r\na = 1;\r\nb = 2;\r\n#define  two \r\nreturn 3;\r\n#define empty\r\ntail");
  EXPECT_EQ(file.GetFunction(0)->scriptText.value_or("<none>"), "a = 1;\nb = 2;");
  EXPECT_EQ(file.GetFunction(1)->scriptText.value_or("<none>"), "return 3;");
  EXPECT_FALSE(file.GetFunction(2)->scriptText.has_value());
}

}  // namespace
