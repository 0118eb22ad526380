/*
 * Loads a game data file, a container of tagged chunks that each carry their length, and prepares
 * the game from it. VelmorLoadGame settles the paths, reads options.ini and the debug side file
 * and puts the image in place; LoadGameHeader then reads strings, header, code and variables, and
 * LoadGameData hands the chunks to their readers. PrepareGame and InitGraphics work on what those
 * passes loaded. The side file has to be read before LoadGameHeader, which joins its sources and
 * line tables to the code table. g_Side and g_OptionsIni outlive the load and are dropped by
 * GameLoader_Reset.
 */
#include "app/game_loader.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/background.h"
#include "graphics/d3d_device.h"
#include "graphics/font_table.h"
#include "graphics/graphics_core.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "script/variables/constants.h"
#include "script/code_chunks.h"
#include "app/command_line.h"
#include "base/console.h"
#include "base/files.h"
#include "app/general_header.h"
#include "base/ini_file.h"
#include "base/memory_manager.h"
#include "app/options.h"
#include "script/code.h"
#include "script/script.h"
#include "script/variables/variables.h"
#include "script/vm/vm.h"
#include "audio/audio.h"
#include "audio/sound.h"
#include "extension/extension.h"
#include "graphics/shader.h"
#include "world/path.h"
#include "extension/platform_services.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "input/virtual_keys.h"
#include "world/time_line.h"

namespace {

constexpr uint32_t kForm = GameFile_Tag("FORM");
// The tag with its four bytes reversed is accepted too; sizes and chunk tags are read the same way
// in both cases.
constexpr uint32_t kFormSwapped = GameFile_Tag("MROF");

// The side file keeps its own image and tables for the whole run.
struct DebugSide {
  // Owned here and released with QX_FREE. The pointers in sources and lines lead into this buffer,
  // so they must be dropped whenever it is freed.
  uint8_t* image = nullptr;
  uint32_t size = 0;
  // One slot per list entry of the side file, looked up by code entry index; a null slot means no
  // source.
  std::vector<const char*> sources;
  // The words after the count word, and their number; a null pointer marks an entry without line
  // information.
  std::vector<std::pair<const uint32_t*, uint32_t>> lines;
};
DebugSide g_Side;
std::unique_ptr<IniFile> g_OptionsIni;

// A chunk is a tag word, a length word and the payload. With the header at 8 and a length of 100,
// offset becomes 16 and the next header stands at 116. The name is for logs and messages: low byte
// of the tag first, with a question mark for unprintable bytes.
GameChunk MakeChunk(const GameFileReader& image, uint32_t headerOffset) {
  GameChunk c;
  image.ReadU32(headerOffset, &c.tag);
  image.ReadU32(headerOffset + 4, &c.length);
  for (int i = 0; i < 4; ++i) {
    char ch = static_cast<char>((c.tag >> (8 * i)) & 0xff);
    c.name[i] = ch >= 32 && ch < 127 ? ch : '?';
  }
  c.offset = headerOffset + 8;
  c.image = image;
  c.payload = image.Sub(c.offset, c.length);
  return c;
}

// Calls fn(chunk) for every chunk of a checked image; stops when fn returns false.
template <typename Fn>
bool ForEachChunk(const GameFileReader& image, Fn fn) {
  // Starts behind the container's own tag and size. The lengths are not tested here, so the image
  // must have passed GameFile_CheckContainer first; an unchecked length could wrap the position
  // round and keep the loop from ending.
  for (uint32_t at = 8; at + 8 <= image.End();) {
    GameChunk c = MakeChunk(image, at);
    if (!fn(c)) return false;
    at = c.offset + c.length;
  }
  return true;
}

// "Patch list": the chunk's counted offset list must fit the chunk and every nonzero entry must
// point into the image.
bool CheckList(const GameChunk& chunk) {
  GameFileList list;
  // Readers take offsets counted from the start of the file, so the list is read at chunk.offset
  // and not at 0.
  if (!chunk.payload.ReadList(chunk.offset, &list))
    return GameFile_Error(chunk, "offset list does not fit the chunk (%u bytes)", chunk.length);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t entry = 0;
    chunk.payload.ReadListEntry(list, i, &entry);
    // Zero marks an empty slot and is allowed. Only the start of an entry is tested here; how far
    // its record reaches is left to the chunk's reader.
    if (entry != 0 && entry >= chunk.image.End())
      return GameFile_Error(chunk, "entry %u: offset %u outside the file", i, entry);
  }
  return true;
}

bool CheckTextures(const GameChunk& chunk) {
  if (!CheckList(chunk)) return false;
  GameFileList list;
  // Cannot fail, since CheckList has just read the same list.
  chunk.payload.ReadList(chunk.offset, &list);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t entry = 0, flags = 0, data = 0;
    chunk.payload.ReadListEntry(list, i, &entry);
    if (entry == 0) continue;
    // An entry holds a flags word and then the offset of the image data. The flags are read only
    // to prove that the word lies inside the file.
    if (!chunk.image.ReadU32(entry, &flags) || !chunk.image.ReadU32(entry + 4, &data))
      return GameFile_Error(chunk, "texture %u: entry outside the file", i);
    // An offset of 0 is no image: the page gets an empty texture.
    if (data >= chunk.image.End())
      return GameFile_Error(chunk, "texture %u: image data offset %u outside the file", i, data);
  }
  return true;
}

// The sound chunk and the wave chunk have to go to the same audio system. The choice is made when
// each chunk is met, so newAudio must have its final value before the first of them is read.
bool ReadSounds(const GameChunk& c) { return g_GameOptions.newAudio ? Audio_Load(c) : Sound_Init(c); }
bool ReadWaves(const GameChunk& c) { return g_GameOptions.newAudio ? Audio_WAVs(c) : Wave_Init(c); }
bool ReadGeneral700(const GameChunk& c) { return GEN8_Load(c); }
// For chunks that need no work in the main pass; VARI and STRG were already read by
// LoadGameHeader. Being in the table keeps them from counting as unknown.
bool Accept(const GameChunk&) { return true; }

// The table is only searched by tag: readers run in the order of the chunks in the file, not in
// table order.
struct MainReader {
  uint32_t tag;
  bool list;          // the payload is a counted offset list, checked before the reader runs
  ChunkReader reader;
};

// The main pass's dispatch: one reader per chunk tag.
const MainReader kMainReaders[] = {
    {GameFile_Tag("GEN8"), false, GEN8_Load},
    {GameFile_Tag("GEN7"), false, ReadGeneral700},
    {GameFile_Tag("GENL"), false, ReadGeneral700},
    {GameFile_Tag("OPTN"), false, Option_Load},
    {GameFile_Tag("EXTN"), true, Extension_Load},
    {GameFile_Tag("SOND"), true, ReadSounds},
    {GameFile_Tag("AUDO"), true, ReadWaves},
    {GameFile_Tag("SPRT"), true, Sprite_Load},
    {GameFile_Tag("BGND"), true, Background_Load},
    {GameFile_Tag("PATH"), true, Path_Load},
    {GameFile_Tag("SCPT"), true, Script_Load},
    {GameFile_Tag("SHDR"), true, Shader_CompileAll},
    {GameFile_Tag("FONT"), true, Font_Load},
    {GameFile_Tag("TMLN"), true, TimeLine_Load},
    {GameFile_Tag("OBJT"), true, Object_Load},
    {GameFile_Tag("ROOM"), true, Room_Load},
    {GameFile_Tag("TPAG"), true, TPAG_Load},
    {GameFile_Tag("DAFL"), true, Accept},
    {GameFile_Tag("CODE"), false, CODE_PatchStrings},
    {GameFile_Tag("FUNC"), false, FUNC_Load},
    {GameFile_Tag("VARI"), false, Accept},
    {GameFile_Tag("STRG"), false, Accept},
    {GameFile_Tag("HELP"), false, Accept},
};

bool ReadTextures(const GameChunk& c) { return CheckTextures(c) && TXTR_Load(c); }

// Gives the code objects the code table with the side file's sources and line tables.
void HandOverCodeTable() {
  // Cleared before the test, so a game without bytecode leaves an empty table and not the one of
  // an earlier game.
  CodeTable_Clear();
  if (!GameCode_HasBytecode()) return;
  std::vector<CodeTableEntry> entries(GameCode_Count());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    CodeTableEntry& t = entries[i];
    t = CodeTableEntry{};
    GameCodeEntry e;
    if (GameCode_Entry(i, &e)) {
      t.name = e.name;
      t.bytecode = reinterpret_cast<const uint8_t*>(e.words);
      t.size = static_cast<int32_t>(e.length);
    }
    // Code entry i belongs to slot i of the side file. Without a side file the source is null and
    // the line table stays empty.
    t.source = DebugSide_Source(i);
    const uint32_t* words = nullptr;
    uint32_t count = 0;
    if (DebugSide_LineInfo(i, &words, &count)) {
      t.lineInfo = reinterpret_cast<const uint8_t*>(words);
      // The count is in words and the size in bytes: 10 words give 40.
      t.lineInfoSize = static_cast<int32_t>(count * 4);
    }
  }
  CodeTable_Set(entries.data(), static_cast<int>(entries.size()));
}

}  // namespace

// Walks the chunk headers once, so that later passes can step from chunk to chunk without testing
// lengths again. With needTag false the first word is not looked at, which is how the side file is
// checked.
bool GameFile_CheckContainer(const GameFileReader& image, bool needTag) {
  uint32_t tag = 0, size = 0;
  if (!image.ReadU32(0, &tag) || !image.ReadU32(4, &size))
    return GameFile_ErrorText("FORM: file too short (%u bytes)", image.End());
  if (needTag && tag != kForm && tag != kFormSwapped) return GameFile_ErrorText("not a game data file (it does not begin with FORM)");
  // The size word counts what follows the first eight bytes: a file of 1000 bytes must say 992.
  // Both words were read, so the subtraction cannot go below zero.
  if (size != image.End() - 8)
    return GameFile_ErrorText("FORM: size word %u does not match the file size %u - 8", size, image.End());
  uint32_t at = 8;
  while (at < image.End()) {
    uint32_t length = 0;
    if (!image.ReadU32(at + 4, &length))
      return GameFile_ErrorText("FORM: %u stray bytes after the last chunk", image.End() - at);
    // This test also keeps the step below from passing the end of the image or wrapping: a chunk
    // at 8 with length 20 leads to 36.
    if (!image.Contains(at + 8, length)) {
      GameChunk c = MakeChunk(image, at);
      return GameFile_Error(c, "length %u runs past the end of the file", length);
    }
    at += 8 + length;
  }
  return true;
}

bool VelmorLoadGame() {
  g_pDebugConsole->Output("VelmorLoadGame: %s\n", g_GameFileName.c_str());
  if (g_GameFileName.empty()) return false;
  // Made absolute first, so the game directory and everything derived from it are absolute.
  g_GameFileName = File_FullPath(g_GameFileName.c_str());
  Files_ResetDirectories();
  SetProgramDirectory(GetGameDirectory());
  Variable_LogWorkingDirectory();
  g_pDebugConsole->Output("VelmorLoadGame() - %s\n", g_GameFileName.c_str());

  // options.ini: from the game directory only.
  std::string ini = std::string(GetGameDirectory()) + "options.ini";
  g_pDebugConsole->Output("Checking if INIFile %s Exists\n", ini.c_str());
  uint32_t iniSize = 0;
  if (uint8_t* text = LoadSave_ReadFileWhole(ini.c_str(), &iniSize)) {
    // The copy is made with the size from the read and supplies the terminator that the log and
    // SetText rely on.
    std::string copy(reinterpret_cast<const char*>(text), iniSize);
    QX_FREE(text);
    g_pDebugConsole->Output("%s file contents: %s\n", ini.c_str(), copy.c_str());
    // Held for the run: the input layer reads its button sections from it.
    g_OptionsIni = std::make_unique<IniFile>();
    g_OptionsIni->SetText(copy.c_str());
    IO_ReadIniOptions(g_OptionsIni.get());
    ReadIniOptions(g_OptionsIni.get());
  } else {
    g_pDebugConsole->Output("!!!!No INI File %s\n", ini.c_str());
  }

  // The debug side file: the name with its extension replaced by ".xjdebug".
  std::string side = g_GameFileName;
  size_t dot = side.find_last_of('.');
  size_t slash = side.find_last_of('/');
  // A dot counts only after the last slash: /games/data.win becomes /games/data.xjdebug, while
  // /games/v1.2/data keeps its directory and becomes /games/v1.2/data.xjdebug.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) side.erase(dot);
  side += ".xjdebug";
  uint32_t sideSize = 0;
  if (uint8_t* sideImage = LoadSave_ReadFileWhole(side.c_str(), &sideSize)) {
    // On success g_Side keeps the buffer; on failure it still belongs to this function and is
    // freed here.
    if (!ProcessDebugChunks(sideImage, sideSize)) QX_FREE(sideImage);
  }

  g_pDebugConsole->Output("Reading File %s\n", g_GameFileName.c_str());
  // Mapped where the system allows it, so large parts the loader never touches are never read.
  if (!GameFile_MapFile(g_GameFileName.c_str())) {
    uint32_t size = 0;
    uint8_t* image = LoadSave_ReadFileWhole(g_GameFileName.c_str(), &size);
    if (image == nullptr) {
      g_pDebugConsole->Output("FAILED to load File %s\n", g_GameFileName.c_str());
      return GameFile_ErrorText("cannot read the game data file %s: %s", g_GameFileName.c_str(),
                                LoadSave_ReadFailureReason(g_GameFileName.c_str()).c_str());
    }
    GameFile_SetImage(image, size);
  }
  g_pDebugConsole->Output("Loaded File %s\n", g_GameFileName.c_str());
  uint32_t tag = 0;
  // Only decides on a log line. A file without the tag still returns true here and is refused by
  // LoadGameHeader.
  if (GameFile_Image().ReadU32(0, &tag) && (tag == kForm || tag == kFormSwapped))
    g_pDebugConsole->Output("IFF wad found\n");
  return true;
}

void ReadIniOptions(IniFile* ini) {
  // A missing key means allowed; only an entry that reads as 0 forbids the orientation.
  auto allowed = [ini](const char* key) { return ini->GetEntry("DEFAULT", key) == nullptr || ini->ReadReal("DEFAULT", key, 1) != 0; };
  bool landscape = allowed("OrientLandscape");
  bool landscapeFlipped = allowed("OrientLandscapeFlipped");
  bool portrait = allowed("OrientPortrait");
  bool portraitFlipped = allowed("OrientPortraitFlipped");
  // The two upright forms come first and the two flipped ones last, unlike the order in which they
  // are read above.
  Platform_SetAllowedOrientations(landscape, portrait, landscapeFlipped, portraitFlipped);
  // The file can only switch debug and trace on; a 0 or a missing key leaves what the command line
  // chose.
  if (ini->ReadReal("DEFAULT", "Debug", 0) != 0) CommandLine_EnableDebug();
  if (ini->ReadReal("DEFAULT", "Trace", 0) != 0) {
    g_CommandLineFlags.trace = 1;
    // ParseCommandLine copies the trace flag to the script engine only while it runs, so a later
    // change has to set both.
    g_VMCallTrace = true;
  }
}

bool LoadGameHeader() {
  if (!GameFile_CheckContainer(GameFile_Image(), true)) return false;
  // Reference chains must stay inside the code chunk: find it first.
  GameCode_Reset();
  uint32_t codeBegin = 0, codeEnd = 0;
  // The callback never stops the walk, so the result needs no test. Without a CODE chunk both
  // bounds stay 0.
  ForEachChunk(GameFile_Image(), [&](const GameChunk& c) {
    if (c.tag == GameFile_Tag("CODE")) {
      GameCode_SetChunkBounds(c.offset, c.offset + c.length);
      codeBegin = c.offset;
      codeEnd = c.offset + c.length;
    }
    return true;
  });
  // The passes patch operands all over the code: give it pages of its own in one read rather
  // than have each first write to a page copy it. The image may move, so no pointer into it is
  // kept before this.
  GameFile_MakePrivate(codeBegin, codeEnd);
  const GameFileReader image = GameFile_Image();
  // Handles just the chunks named here, in file order, and stops at the first that fails; the
  // others wait for ProcessChunks.
  bool ok = ForEachChunk(image, [](const GameChunk& c) {
    if (c.length == 0) return true;
    switch (c.tag) {
      case GameFile_Tag("STRG"):
        g_pDebugConsole->Output("ID_STRG\n");
        return STRG_Load(c);
      case GameFile_Tag("GEN7"):
      case GameFile_Tag("GEN8"):
      case GameFile_Tag("GENL"):
        return GeneralHeader_LoadHeaderPass(c);
      case GameFile_Tag("CODE"):
        g_pDebugConsole->Output("Code_Load()\n");
        return Code_Load(c);
      case GameFile_Tag("VARI"):
        g_pDebugConsole->Output("VARI_Load()\n");
        return VARI_Load(c);
      default:
        return true;
    }
  });
  // Done after the whole pass, because the table is built from the code entries that the pass has
  // read.
  if (ok) HandOverCodeTable();
  return ok;
}

bool LoadGameData() {
  g_pDebugConsole->Output("LoadGameData()\n");
  return ProcessChunks();
}

// Runs the main pass. The tables are set up before the first reader, since chunks come in file
// order and a chunk missing from the file is not an error here.
bool ProcessChunks() {
  g_pDebugConsole->Output("initialise everything!\n");
  Sound_Clear();
  Sprite_Init();
  Background_Init();
  Path_Init();
  Script_Clear();
  FreeType_Init();
  TimeLine_Init();
  Object_Init();
  Room_Init();
  Option_Init();
  const GameFileReader image = GameFile_Image();
  // ForEachChunk needs a checked image, so this pass makes the check itself and does not lean on
  // LoadGameHeader.
  if (!GameFile_CheckContainer(image, true)) return false;
  // An unknown chunk does not stop the pass, so the log names each one met, but the result is
  // still false at the end.
  bool known = true;
  bool ok = ForEachChunk(image, [&known](const GameChunk& c) {
    g_pDebugConsole->Output("Process Chunk: %s   %d\n", c.name, static_cast<int>(c.length));
    // Tested before the tag, so an empty chunk passes even when its tag is unknown.
    if (c.length == 0) return true;
    // Kept out of the table because textures need a deeper check: the image data offset inside
    // each entry as well as the list.
    if (c.tag == GameFile_Tag("TXTR")) return ReadTextures(c);
    for (const MainReader& r : kMainReaders) {
      if (c.tag != r.tag) continue;
      if (r.list && !CheckList(c)) return false;
      if (r.reader(c)) return true;
      // A reader that refuses without saying why still names its chunk.
      if (!GameFile_HasError()) GameFile_Error(c, "the chunk could not be read");
      return false;
    }
    g_pDebugConsole->Output("unknown Chunk %s:%d\n", c.name, static_cast<int>(c.tag));
    known = false;
    return true;
  });
  if (ok && !known && !GameFile_HasError()) GameFile_ErrorText("the file holds an unknown chunk");
  return ok && known;
}

// Takes over data only when it returns true; after false the caller still has to free it.
bool ProcessDebugChunks(uint8_t* data, uint32_t size) {
  GameFileReader image(data, size, 0, size);
  QX_FREE(g_Side.image);  // a side file read before this one
  g_Side = DebugSide();
  uint32_t word1 = 0;
  if (!image.ReadU32(4, &word1) || word1 != size - 8) return false;
  // A bad side file only loses the debug information; it does not stop the game.
  bool saved = GameFile_HasError();
  bool ok = GameFile_CheckContainer(image, false) && ForEachChunk(image, [](const GameChunk& c) {
    g_pDebugConsole->Output("Process Chunk: %s   %d\n", c.name, static_cast<int>(c.length));
    GameFileList list;
    if (c.tag != GameFile_Tag("DBGI") && c.tag != GameFile_Tag("SCPT")) return true;
    if (!c.payload.ReadList(c.offset, &list)) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
      uint32_t entry = 0;
      c.payload.ReadListEntry(list, i, &entry);
      if (c.tag == GameFile_Tag("SCPT")) {
        uint32_t textOffset = 0;
        const char* text = nullptr;
        // A source is reached in two steps: the list entry points to a word, and that word holds
        // the offset of the text. An entry of 0 still adds a null slot, so that later indices keep
        // matching the code entries.
        if (entry != 0 && (!c.image.ReadU32(entry, &textOffset) || !c.image.ReadText(textOffset, &text))) return false;
        g_Side.sources.push_back(text);
      } else {
        uint32_t count = 0;
        // The words are used in place through a uint32_t pointer, so an entry must be a multiple
        // of 4. One that is not gets an empty slot, which keeps the numbering.
        if (entry == 0 || entry % 4 != 0) {
          g_Side.lines.emplace_back(nullptr, 0);
          continue;
        }
        // Multiplied in 64 bits: a count of 0x40000001 would wrap to 4 bytes in 32 bits and pass
        // the test.
        if (!c.image.ReadU32(entry, &count) || !c.image.Contains(entry + 4, static_cast<uint64_t>(count) * 4)) return false;
        g_Side.lines.emplace_back(reinterpret_cast<const uint32_t*>(c.image.Bytes(entry + 4, count * 4)), count);
      }
    }
    return true;
  });
  if (!ok) {
    // Drops what was collected so far, since those pointers lead into the buffer that the caller
    // is about to free.
    g_Side = DebugSide();
    if (!saved) GameFile_ClearError();
    g_pDebugConsole->Output("the debug side file is damaged; debug information is not used\n");
    return false;
  }
  g_Side.image = data;
  g_Side.size = size;
  return true;
}

// Null both for an index past the list and for a slot without text. The text lives in the side
// file's buffer and is gone after GameLoader_Reset.
const char* DebugSide_Source(uint32_t index) {
  return index < g_Side.sources.size() ? g_Side.sources[index] : nullptr;
}

bool DebugSide_LineInfo(uint32_t index, const uint32_t** words, uint32_t* count) {
  // On false the two outputs are left untouched.
  if (index >= g_Side.lines.size() || g_Side.lines[index].first == nullptr) return false;
  *words = g_Side.lines[index].first;
  *count = g_Side.lines[index].second;
  return true;
}

bool InitGraphics() {
  const GameOptions& o = g_GameOptions;
  if (o.setDisplayMode) {
    // The options hold indices into these tables; 0 or an index out of range gives -1. A
    // resolution index of 3 means 800 by 600, a depth index of 2 means 32 and a frequency index of
    // 2 means 70.
    static const int kDepth[] = {-1, 16, 32};
    static const int kWidth[] = {-1, 320, 640, 800, 1024, 1280, 1600};
    static const int kHeight[] = {-1, 240, 480, 600, 768, 1024, 1200};
    static const int kFrequency[] = {-1, 60, 70, 85, 100, 120};
    int depth = o.colourDepthIndex >= 1 && o.colourDepthIndex <= 2 ? kDepth[o.colourDepthIndex] : -1;
    // Width and height share one index, so they come from the same pair.
    int r = o.resolutionIndex >= 1 && o.resolutionIndex <= 6 ? o.resolutionIndex : 0;
    int freq = o.frequencyIndex >= 1 && o.frequencyIndex <= 5 ? kFrequency[o.frequencyIndex] : -1;
    Display_SetMode(kWidth[r], kHeight[r], freq, depth);
  }
  g_pDebugConsole->Output("GR_D3D_Init()\n");
  // Has to succeed before the texture steps below, which are not reached without a device.
  if (!GR_D3D_Init(g_GeneralHeader.width, g_GeneralHeader.height, g_GeneralHeader.flags)) return false;
  g_pDebugConsole->Output("Background_InitTextures()\n");
  Background_InitTextures();
  g_pDebugConsole->Output("Sprite_InitTextures()\n");
  Sprite_InitTextures();
  g_pDebugConsole->Output("Font_InitTextures()\n");
  Font_InitTextures();
  return true;
}

// Reports on the console, on standard error and in a message box. The constant false lets callers
// return the call directly.
static bool Failed(const char* failure) {
  g_pDebugConsole->Output("%s\n", failure);
  std::fprintf(stderr, "%s\n", failure);
  ShowMessage(failure);
  return false;
}

// Logs before it runs the step, so that the last line of a log names the step that was under way.
// Failed is called only when the step returns false.
static bool Step(const char* line, bool (*step)(), const char* failure) {
  g_pDebugConsole->Output("%s", line);
  return step() || Failed(failure);
}

// Runs the preparations in a fixed order and stops at the first failure, which has then already
// been reported.
bool PrepareGame() {
  if (!Step("Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages.")) return false;
  // The message box says which name is wrong; standard error says it too, with the file, since
  // a headless run shows no box.
  g_pDebugConsole->Output("Code_Constant_Prepare() \n");
  // The joined text is a temporary that lives until the whole return expression is done, so its
  // pointer stays valid throughout Failed.
  if (!Code_Constant_Prepare())
    return Failed((g_GameFileName + ": Failed to define the constants. The constant name '" + Code_Constant_InvalidName() +
                   "' is not valid: a name starts with a letter or \"_\" and holds only letters, digits and \"_\".")
                      .c_str());
  if (!Step("Script_Prepare() \n", Script_Compile, "Failed to compile the scripts.")) return false;
  if (!Step("TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines.")) return false;
  if (!Step("Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects.")) return false;
  if (!Step("Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects.")) return false;
  g_pDebugConsole->Output("Sound_Prepare() \n");
  // The hardware is set up before the sounds are prepared. Of the three sound calls only
  // Sound_Prepare can end the start here.
  Sound_InitHardware();
  if (!Sound_Prepare()) return Failed("Failed to prepare the sounds.");
  Audio_Prepare();
  g_pDebugConsole->Output("InitGraphics() \n");
  g_pDebugConsole->Output("Finished PrepareGame() \n");
  return true;
}

// A borrowed pointer, null when no options.ini was read. It ends with GameLoader_Reset or when a
// later load reads another options.ini.
IniFile* GameLoader_OptionsIni() { return g_OptionsIni.get(); }

void GameLoader_Reset() {
  g_OptionsIni.reset();
  GameCode_Reset();
  // Cleared before the side file's buffer is freed, because the table was filled with pointers to
  // sources and line words inside that buffer.
  CodeTable_Clear();
  GeneralHeader_Reset();
  QX_FREE(g_Side.image);
  g_Side = DebugSide();
  GameFile_ClearError();
}
