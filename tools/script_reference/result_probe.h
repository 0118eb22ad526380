// What a registered built-in gives when a script calls it with every argument 0: the check of
// the reference's "nothing" lines. The calls run in child processes.
#pragma once

#include <string>
#include <vector>

struct ProbeResult {
  bool known = false;  // false: the child ended without answering (why says how)
  bool gives = false;  // true: the result is not the real 0 a built-in without one leaves
  std::string value;   // the result's text when it gives one
  std::string why;     // when not known: what the call did, as "the call <why>" reads
};

// Sets up the world a game's code runs in (no objects or rooms) and a scratch directory for the
// children; false when the directory cannot be made.
bool Probe_Prepare();
// Calls each built-in of `ids` in order with its registered number of arguments (none for any
// number); one result per id.
std::vector<ProbeResult> Probe_Calls(const std::vector<int>& ids);
void Probe_Finish();
