// Lua 5.4 embedded as the peer of the benchmarks: a chunk is loaded (not timed), then its
// lua_pcall is timed in this process, the same way the player's side times Code_Execute of
// already compiled code. What the chunk prints is kept (tab-separated, one line per call, as
// Lua's own print writes it) so the runner can compare results.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include <lua.hpp>

class LuaPeer {
 public:
  LuaPeer() : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    lua_pushlightuserdata(L_, &output_);
    lua_pushcclosure(L_, Print, 1);
    lua_setglobal(L_, "print");
  }
  ~LuaPeer() { lua_close(L_); }
  LuaPeer(const LuaPeer&) = delete;
  LuaPeer& operator=(const LuaPeer&) = delete;

  // Loads a file as a chunk and leaves it on the stack; false (with Error()) when it fails.
  bool Load(const std::string& path) {
    if (luaL_loadfile(L_, path.c_str()) == LUA_OK) return true;
    TakeError();
    return false;
  }

  // Calls the function on top of the stack with no arguments, keeping `results` results;
  // returns the seconds the call took, or a negative number (with Error()) when it failed.
  double Call(int results) {
    const auto start = std::chrono::steady_clock::now();
    const int status = lua_pcall(L_, 0, results, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status == LUA_OK) return seconds;
    TakeError();
    return -1.0;
  }

  // Loads a file and runs its chunk once (timed); the printed text stays in Output().
  double RunFile(const std::string& path) { return Load(path) ? Call(0) : -1.0; }

  // Runs the chunk of a file (not timed) that returns a function doing one iteration's work
  // and, optionally, a second one preparing the next iteration (called untimed), and keeps
  // them for CallKept(); false when the file fails or returns no function.
  bool KeepReturnedFunction(const std::string& path) {
    if (!Load(path) || Call(2) < 0) return false;
    if (!lua_isfunction(L_, -2)) {
      error_ = path + " returns no function";
      lua_pop(L_, 2);
      return false;
    }
    if (lua_isfunction(L_, -1)) {
      prepare_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    } else {
      lua_pop(L_, 1);
    }
    kept_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    return true;
  }
  bool HasPrepare() const { return prepare_ != LUA_NOREF; }

  // Calls the kept function (or the preparing one); returns its result as a number (0 if
  // none), or -1 on an error.
  double CallKept(bool prepare = false) {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, prepare ? prepare_ : kept_);
    if (lua_pcall(L_, 0, 1, 0) != LUA_OK) {
      TakeError();
      return -1.0;
    }
    const double result = lua_isnumber(L_, -1) ? lua_tonumber(L_, -1) : 0.0;
    lua_pop(L_, 1);
    return result;
  }

  // The printed text without its last line break, as a shell's $(...) gives it.
  std::string Output() const {
    std::string text = output_;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  const std::string& Error() const { return error_; }
  lua_State* State() { return L_; }

 private:
  static int Print(lua_State* L) {
    auto* out = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
      size_t length = 0;
      const char* text = luaL_tolstring(L, i, &length);
      if (i > 1) *out += '\t';
      out->append(text, length);
      lua_pop(L, 1);
    }
    *out += '\n';
    return 0;
  }

  void TakeError() {
    const char* text = lua_tostring(L_, -1);
    error_ = text != nullptr ? text : "(error without a message)";
    lua_pop(L_, 1);
  }

  lua_State* L_;
  std::string output_;
  std::string error_;
  int kept_ = LUA_NOREF;
  int prepare_ = LUA_NOREF;
};
