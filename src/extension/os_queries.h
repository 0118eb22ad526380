// What a game may ask about the system it runs on: the os_* and browser_* variables and
// constants, the user's language and region, network connectivity, the pause that the system
// may raise, and the interface layer's size.
#pragma once

#include <string>

// The read-only built-in variables os_type, os_device, os_version, os_browser, browser_width and
// browser_height (registered last in the built-in variable table).
void RegisterOSVariables();
// The os_*, browser_*, device_*, achievement_*, asset_* ... constants (declared last).
void DeclareOSConstants();

// The language code and the region of a POSIX locale name ("de_AT.UTF-8@euro"): the language
// when the code table knows it ("C" and "POSIX" are English, "nb" and "nn" Norwegian "no"), else
// "--"; the territory, else "".
std::string OS_LanguageOfLocale(const char* locale);
std::string OS_RegionOfLocale(const char* locale);
// The user's locale name: LC_ALL, else LC_MESSAGES, else LANG (the first one set and not empty);
// "C" when none is.
std::string OS_UserLocale();
// Whether an interface other than the loopback one is up with an address.
bool OS_NetworkConnected();
