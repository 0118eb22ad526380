// Installs the virtual machine's readers into the run-time error report's hooks (the running
// code and line, the script call frames, the variable lists printed after a report).
#pragma once

void VM_InstallErrorHooks();
